// Pictures for a window through SDL's window surface: our own stretch straight into it, which SDL
// then hands to the display (on X11 through shared memory).
#include "surface_presenter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/stretch.h"
#include "rect.h"

namespace standin::sdl {
namespace {

// Our stretch straight into the window surface: on a software OpenGL this is the cheapest way
// to the screen, since SDL then hands the surface to the X server through shared memory.
class SurfacePresenter final : public WindowPresenter {
  public:
    explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

    bool present(const PictureView& picture, const RECT& destination,
                 std::string& whyNot) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) {
            whyNot = std::string("SDL gives the window no surface to draw in: ") + SDL_GetError();
            return false;
        }
        if (surface != surface_ || surface->w != width_ || surface->h != height_ ||
            !sameRect(destination, destination_)) {
            backgroundValid_ = false;
            surface_ = surface;
            width_ = surface->w;
            height_ = surface->h;
            destination_ = destination;
        }
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            whyNot = std::string("SDL cannot lock the window's surface: ") + SDL_GetError();
            return false;
        }
        const Uint32 format = surface->format->format;
        const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
        raster::MutableImageView target;
        if (direct) {
            target = {static_cast<std::uint32_t*>(surface->pixels), width_, height_,
                      surface->pitch / 4};
        } else {
            staging_.resize(static_cast<std::size_t>(width_) * height_);
            target = {staging_.data(), width_, height_, width_};
        }
        // The picture's pixels have no alpha (0x00RRGGBB): a surface that has one (a window of a
        // 32-bit visual, which a compositor blends) gets them opaque.
        const std::uint32_t opaque = format == SDL_PIXELFORMAT_ARGB8888 ? 0xff000000u : 0u;
        if (!backgroundValid_) {
            for (int y = 0; y < height_; ++y) {
                std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch, width_,
                            opaque);
            }
        }
        const raster::Rect where = toRasterRect(destination);
        const raster::Rect visible = raster::intersect(where, {0, 0, width_, height_});
        raster::stretch(picture, target, where, visible);
        if (opaque) {
            for (int y = visible.top; y < visible.bottom; ++y) {
                std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
                for (int x = visible.left; x < visible.right; ++x) {
                    row[x] |= opaque;
                }
            }
        }
        if (!direct) {
            SDL_ConvertPixels(width_, height_, SDL_PIXELFORMAT_RGB888, staging_.data(), width_ * 4,
                              format, surface->pixels, surface->pitch);
        }
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }

        if (backgroundValid_) {
            // Only the picture changed: send just its rectangle to the server.
            if (!visible.empty()) {
                const SDL_Rect changed{visible.left, visible.top, visible.width(),
                                       visible.height()};
                SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
            }
        } else {
            SDL_UpdateWindowSurface(window_);
            backgroundValid_ = true;
        }
        return true;
    }

    void invalidate() override { backgroundValid_ = false; }

    // The surface still holds the last picture, unless SDL made it anew for a new size.
    void repaint() override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) {
            return;
        }
        if (surface != surface_ || surface->w != width_ || surface->h != height_) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)); // opaque black
            surface_ = surface;
            width_ = surface->w;
            height_ = surface->h;
            backgroundValid_ = true;
        }
        SDL_UpdateWindowSurface(window_);
    }

  private:
    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    RECT destination_{};
    bool backgroundValid_ = false;
    std::vector<std::uint32_t> staging_; // for surfaces in another pixel format
};

} // namespace

std::unique_ptr<WindowPresenter> makeSurfacePresenter(SDL_Window* window, std::string& whyNot) {
    if (!SDL_GetWindowSurface(window)) {
        whyNot = std::string("SDL gives the window no surface to draw in: ") + SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SurfacePresenter>(window);
}

} // namespace standin::sdl
