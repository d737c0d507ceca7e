// Pictures for a window on an X server that has the MIT-SHM and RENDER extensions, scaled by the
// server or stretched here, whichever picks exactly the stretch's pixels for the present's sizes.
// The bands around the picture are painted black only when the destination or the window's size
// changed or the window was uncovered; an uncovered window is repainted from what the presenter
// last showed.
#include "x11_presenter.h"

#include <optional>

#include "native_handles.h"
#include "rect.h"
#include "x11_put_presenter.h"
#include "x11_render_presenter.h"
#include "x11_window_target.h"

namespace standin::sdl::x11 {
namespace {

class X11Presenter final : public WindowPresenter {
  public:
    X11Presenter(SDL_Window* window, Display* display, Window xWindow)
        : window_(window), target_(display, xWindow), scaled_(target_), put_(target_) {}

    bool setUp(std::string& whyNot) {
        // A remote server refuses to attach our memory: find that out now, not while presenting.
        return target_.setUp(whyNot) && scaled_.prepare(1, 1, whyNot);
    }

    bool present(const PictureView& picture, const RECT& destination,
                 std::string& whyNot) override {
        int width = 0, height = 0;
        windowSize(width, height);
        const raster::Rect where = toRasterRect(destination);
        if (width != windowWidth_ || height != windowHeight_ ||
            !sameRect(destination, destination_)) {
            backgroundValid_ = false;
        }
        windowWidth_ = width;
        windowHeight_ = height;
        destination_ = destination;
        const raster::Rect visible = raster::intersect(where, {0, 0, width, height});
        if (picture.width <= 0 || picture.height <= 0 || visible.empty()) {
            last_.reset();
            backgroundValid_ = false;
            paintBackground({});
            XFlush(target_.display());
            return true;
        }
        const bool scaled = scaled_.scales(picture.width, picture.height, where);
        if (scaled) {
            put_.drop();
        } else {
            scaled_.drop();
        }
        const bool shown = scaled ? scaled_.present(picture, where, visible, whyNot)
                                  : put_.present(picture, where, visible, whyNot);
        if (!shown) {
            return false;
        }
        last_ = scaled ? Shown::Scaled : Shown::Put;
        lastVisible_ = visible;
        paintBackground(visible);
        XFlush(target_.display());
        return true;
    }

    void invalidate() override { backgroundValid_ = false; }

    void repaint() override {
        int width = 0, height = 0;
        windowSize(width, height);
        backgroundValid_ = false;
        if (width != windowWidth_ || height != windowHeight_) {
            // The last picture was placed for another size: black until the next present.
            last_.reset();
        }
        windowWidth_ = width;
        windowHeight_ = height;
        paintBackground(last_ ? lastVisible_ : raster::Rect{});
        if (last_ == Shown::Scaled) {
            scaled_.showLast();
        } else if (last_ == Shown::Put) {
            put_.showLast();
        }
        XFlush(target_.display());
    }

    void setSize(int width, int height) override {
        knownWidth_ = width;
        knownHeight_ = height;
    }

  private:
    void windowSize(int& width, int& height) const {
        width = knownWidth_;
        height = knownHeight_;
        if (width <= 0 || height <= 0) {
            SDL_GetWindowSize(window_, &width, &height);
        }
    }

    // Fills the window outside `picture` black, unless it is black already.
    void paintBackground(const raster::Rect& picture) {
        if (!backgroundValid_) {
            target_.fillAround(picture, windowWidth_, windowHeight_);
            backgroundValid_ = true;
        }
    }

    enum class Shown { Scaled, Put };

    SDL_Window* window_;
    WindowTarget target_;
    RenderPresenter scaled_;
    PutPresenter put_;
    int knownWidth_ = 0;
    int knownHeight_ = 0;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    RECT destination_{};
    bool backgroundValid_ = false;
    std::optional<Shown> last_;
    raster::Rect lastVisible_;
};

} // namespace

std::unique_ptr<WindowPresenter> makePresenter(SDL_Window* window, std::string& whyNot) {
    const std::optional<SDL_SysWMinfo> info = nativeHandles(window, SDL_SYSWM_X11);
    if (!info) {
        whyNot = "the window is not on an X server";
        return nullptr;
    }
    const char* name = DisplayString(info->info.x11.display);
    Display* display = XOpenDisplay(name);
    if (!display) {
        whyNot = std::string("cannot open a second connection to the X display ") + name;
        return nullptr;
    }
    auto presenter = std::make_unique<X11Presenter>(window, display, info->info.x11.window);
    if (!presenter->setUp(whyNot)) {
        return nullptr;
    }
    return presenter;
}

} // namespace standin::sdl::x11
