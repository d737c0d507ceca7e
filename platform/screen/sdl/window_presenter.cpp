// How a window's pictures reach the screen through SDL: scaled by the X server (RENDER, from
// shared memory), stretched in software straight into the window's surface (or, on Wayland,
// into shared memory for the compositor), or scaled by SDL's accelerated renderer where a GPU
// draws.
#include "window_presenter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "raster/stretch.h"
#include "rect.h"
#ifdef STANDIN_SDL_WAYLAND
#include "wayland_desktop.h"
#endif
#ifdef STANDIN_SDL_X11_RENDER
#include "x11_presenter.h"
#endif

namespace standin::sdl {
namespace {

// Our stretch straight into the window surface: on a software OpenGL this is the cheapest way
// to the screen, since SDL then hands the surface to the X server through shared memory.
class SurfacePresenter final : public WindowPresenter {
  public:
    // The window stays the caller's: SDL owns the surface too, so nothing is freed here, and each
    // call asks SDL for the surface afresh.
    explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

    // Draws in three steps: black everywhere if the background is not known to be good, then the
    // picture clipped to the window, then the transfer to the screen, of the picture's rectangle
    // alone when the rest has not changed.
    bool present(const PictureView& picture, const RECT& destination,
                 std::string& whyNot) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) {
            whyNot = std::string("SDL gives the window no surface to draw in: ") + SDL_GetError();
            return false;
        }
        // A new surface can come at the old address, so its size is compared as well as the
        // pointer. A moved destination counts too, since the last picture would otherwise stay
        // visible beside the new one.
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
        // Both formats keep red, green and blue in the same bits of a 32-bit pixel and differ only
        // in the top byte, so the stretch can write them without a conversion.
        const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
        raster::MutableImageView target;
        if (direct) {
            // SDL counts the pitch in bytes and the view in pixels: 2560 bytes a row are 640
            // pixels.
            target = {static_cast<std::uint32_t*>(surface->pixels), width_, height_,
                      surface->pitch / 4};
        } else {
            // At an unchanged size this keeps the pixels, so black painted by an earlier present
            // is still around the picture.
            staging_.resize(static_cast<std::size_t>(width_) * height_);
            target = {staging_.data(), width_, height_, width_};
        }
        if (!backgroundValid_) {
            // Row by row, because a surface's pitch may be larger than its width.
            for (int y = 0; y < height_; ++y) {
                std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch, width_,
                            0u);
            }
        }
        const raster::Rect where = toRasterRect(destination);
        // The full rectangle sets the scale and the visible one limits the writing: in a window
        // 800 wide, a destination from -100 to 900 is still scaled to 1000 pixels, of which 0 to
        // 800 are drawn.
        const raster::Rect visible = raster::intersect(where, {0, 0, width_, height_});
        raster::stretch(picture, target, where, visible);
        if (!direct) {
            // The whole surface is converted, background included, even when only the picture's
            // rectangle is sent afterwards.
            SDL_ConvertPixels(width_, height_, SDL_PIXELFORMAT_RGB888, staging_.data(), width_ * 4,
                              format, surface->pixels, surface->pitch);
        }
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }

        // The flag still tells how this present began: if the background was painted above, the
        // whole window has to be sent.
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
            // Black rather than the last picture, of which no copy in the picture's own size is
            // kept. destination_ stays as it was, so a present to another rectangle clears again.
            SDL_FillRect(surface, nullptr, 0);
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

// SDL's accelerated renderer: the GPU scales the small picture.
class RendererPresenter final : public WindowPresenter {
  public:
    // Takes over the renderer, which the destructor destroys.
    explicit RendererPresenter(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~RendererPresenter() override {
        // The texture goes first, since destroying a renderer frees its textures with it.
        if (texture_) {
            SDL_DestroyTexture(texture_);
        }
        SDL_DestroyRenderer(renderer_);
    }

    bool present(const PictureView& picture, const RECT& destination, std::string&) override {
        // An empty picture or a failed upload leaves only the black background, and present still
        // returns true. The size is tested first, so no texture of zero size is asked for.
        showTexture_ = picture.width > 0 && picture.height > 0 && updateTexture(picture);
        target_ = {destination.left, destination.top, destination.right - destination.left,
                   destination.bottom - destination.top};
        draw();
        return true;
    }

    // Nothing to note, as draw clears the whole window each time.
    void invalidate() override {}

    // The texture holds the last picture.
    void repaint() override { draw(); }

  private:
    void draw() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        // What the back buffer holds after a present is undefined, so each frame is drawn whole.
        SDL_RenderClear(renderer_);
        if (showTexture_) {
            SDL_RenderCopy(renderer_, texture_, nullptr, &target_);
        }
        SDL_RenderPresent(renderer_);
    }

    bool updateTexture(const PictureView& picture) {
        // The texture is kept while the picture's size stays the same. After a failed creation
        // texture_ is null, so the next present tries again.
        if (!texture_ || picture.width != textureWidth_ || picture.height != textureHeight_) {
            if (texture_) {
                SDL_DestroyTexture(texture_);
            }
            texture_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  picture.width, picture.height);
            if (!texture_) {
                return false;
            }
            // The scale mode belongs to the texture, so each new one needs it set again.
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            textureWidth_ = picture.width;
            textureHeight_ = picture.height;
        }
        return SDL_UpdateTexture(texture_, nullptr, picture.pixels, picture.pitch * 4) == 0;
    }

    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    bool showTexture_ = false; // it holds the last picture
    SDL_Rect target_{};
};

// Mesa's software OpenGL (llvmpipe, softpipe) counts as accelerated to SDL; every path through
// it is slower than our own stretch.
bool rendersInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    // A renderer that cannot be queried counts as software, which leads makePresenter on to the
    // other ways.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) {
        return true;
    }
    // Six characters are compared, so "opengles2" matches as well. Other drivers are taken to draw
    // on a GPU.
    if (std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned glRenderer = 0x1F01;
    // glGetString answers for the context current on this thread, so this has to run right after
    // the renderer is made.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = getString ? reinterpret_cast<const char*>(getString(glRenderer)) : nullptr;
    if (!name) {
        return true;
    }
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software"}) {
        if (std::strstr(name, software)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<WindowPresenter> makePresenter(SDL_Window* window, PresentPath path,
                                               bool gpuMayRender, std::string& whyNot) {
    // WindowSurface skips both the renderer and the X server's scaling. Automatic falls through to
    // the next way when one fails, while Renderer and ServerScaled end with null and a reason.
    const bool tryRenderer =
        path == PresentPath::Renderer || (path == PresentPath::Automatic && gpuMayRender);
    if (tryRenderer) {
        if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) {
            if (path == PresentPath::Renderer || !rendersInSoftware(renderer)) {
                return std::make_unique<RendererPresenter>(renderer);
            }
            // SDL does not combine a renderer with a window surface on one window, so it must be
            // gone before the ways below are tried.
            SDL_DestroyRenderer(renderer);
        } else if (path == PresentPath::Renderer) {
            whyNot =
                std::string("SDL has no accelerated renderer for the window: ") + SDL_GetError();
            return nullptr;
        }
    }
#ifdef STANDIN_SDL_X11_RENDER
    if (path == PresentPath::Automatic || path == PresentPath::ServerScaled) {
        std::string noServerScaling;
        if (auto presenter = x11::makeRenderPresenter(window, noServerScaling)) {
            return presenter;
        }
        if (path == PresentPath::ServerScaled) {
            whyNot = "the X server cannot scale the pictures: " + noServerScaling;
            return nullptr;
        }
    }
#else
    if (path == PresentPath::ServerScaled) {
        whyNot = "the X server cannot scale the pictures: built without libXext and libXrender";
        return nullptr;
    }
#endif
#ifdef STANDIN_SDL_WAYLAND
    std::string noSharedMemory;
    // Reached by Automatic and WindowSurface. The reason for a failure is dropped, because the
    // window surface is still to be tried.
    if (auto presenter = wayland::makeShmPresenter(window, noSharedMemory)) {
        return presenter;
    }
#endif
    // Asked for here so that a window without a surface fails now, with a reason, and not at the
    // first present.
    if (!SDL_GetWindowSurface(window)) {
        whyNot = std::string("SDL gives the window no surface to draw in: ") + SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SurfacePresenter>(window);
}

} // namespace standin::sdl
