// The X11 display beneath SDL's x11 driver: the X screen's size as the server has it now.
#include "x11_desktop.h"

#include "native_handles.h"

namespace standin::sdl::x11 {
namespace {

class X11Link final : public DisplayLink {
  public:
    explicit X11Link(Display* display) : display_(display) {}

    // SDL 2.26 keeps the size it found when it started, so without asking the server a change
    // of resolution would go unseen.
    bool screenSize(int& width, int& height) override {
        Window root = 0;
        int x = 0, y = 0;
        unsigned rootWidth = 0, rootHeight = 0, border = 0, depth = 0;
        if (!XGetGeometry(display_, DefaultRootWindow(display_), &root, &x, &y, &rootWidth,
                          &rootHeight, &border, &depth)) {
            return false;
        }
        width = static_cast<int>(rootWidth);
        height = static_cast<int>(rootHeight);
        return true;
    }

    // The screen's error handler ends the program, with a line on standard error, when the
    // server goes away.
    std::string lost() override { return {}; }

  private:
    Display* display_;
};

} // namespace

std::unique_ptr<DisplayLink> linkTo(SDL_Window* window) {
    const std::optional<SDL_SysWMinfo> info = nativeHandles(window, SDL_SYSWM_X11);
    if (!info) {
        return nullptr;
    }
    return std::make_unique<X11Link>(info->info.x11.display);
}

} // namespace standin::sdl::x11
