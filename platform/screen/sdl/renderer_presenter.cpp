// Pictures for a window through SDL's accelerated renderer: the GPU scales the small picture.
#include "renderer_presenter.h"

#include <cstring>

namespace standin::sdl {
namespace {

// SDL's accelerated renderer: the GPU scales the small picture.
class RendererPresenter final : public WindowPresenter {
  public:
    // Takes ownership of the renderer, which the destructor destroys.
    explicit RendererPresenter(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~RendererPresenter() override {
        if (texture_) {
            // The texture goes first, because destroying the renderer also frees its textures and
            // would leave this pointer dangling.
            SDL_DestroyTexture(texture_);
        }
        SDL_DestroyRenderer(renderer_);
    }

    bool present(const PictureView& picture, const RECT& destination, std::string&) override {
        // An empty picture or a failed upload clears the flag, so draw() shows plain black and
        // present() still returns true.
        showTexture_ = picture.width > 0 && picture.height > 0 && updateTexture(picture);
        // RECT holds edges, SDL_Rect a corner and a size: {10, 20, 330, 260} becomes {10, 20, 320,
        // 240}.
        target_ = {destination.left, destination.top, destination.right - destination.left,
                   destination.bottom - destination.top};
        draw();
        return true;
    }

    void invalidate() override {}

    // The texture holds the last picture.
    void repaint() override { draw(); }

  private:
    void draw() {
        // The whole window is cleared each time, since SDL does not keep the back buffer's
        // contents after a present; what lies outside target_ stays black.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (showTexture_) {
            SDL_RenderCopy(renderer_, texture_, nullptr, &target_);
        }
        SDL_RenderPresent(renderer_);
    }

    bool updateTexture(const PictureView& picture) {
        // The texture is kept while the picture's size stays the same. After a failed creation it
        // is null, so the next picture tries again whatever the stored size says.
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
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            textureWidth_ = picture.width;
            textureHeight_ = picture.height;
        }
        // The pitch counts pixels and SDL wants bytes, at four per pixel: a pitch of 640 gives
        // 2560.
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
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) {
        return true;
    }
    // The prefix also matches SDL's "opengles" and "opengles2"; other drivers count as hardware
    // without a closer look.
    if (std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned glRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = getString ? reinterpret_cast<const char*>(getString(glRenderer)) : nullptr;
    // Without a name from OpenGL, hardware cannot be confirmed, so it counts as software.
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

std::unique_ptr<WindowPresenter> makeRendererPresenter(SDL_Window* window, bool evenInSoftware,
                                                       std::string& whyNot) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) {
        whyNot = std::string("SDL has no accelerated renderer for the window: ") + SDL_GetError();
        return nullptr;
    }
    if (!evenInSoftware && rendersInSoftware(renderer)) {
        // A window can have only one SDL renderer, so this one must go before another way of
        // presenting is tried. whyNot stays untouched here.
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    return std::make_unique<RendererPresenter>(renderer);
}

} // namespace standin::sdl
