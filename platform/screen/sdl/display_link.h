// What the SDL screen asks of the display beneath SDL's windows, where SDL does not know or tell,
// and what it has the display do where SDL does it otherwise or not at all.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace standin::sdl {

// A rectangle on the display, in the display's own coordinates.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Area&) const = default;
};

class DisplayLink {
  public:
    virtual ~DisplayLink() = default;
    // Writes the part of the display that the program sees as its screen, as the display has
    // it now: the primary monitor; false when it cannot say.
    virtual bool screen(Area& monitor) = 0;
    // Empty while the connection to the display holds; otherwise what broke it.
    virtual std::string lost() = 0;
    // How many of the display's real pixels across one of the screen's is (a Wayland output
    // scaled by 1.5 or 2); 1 where the screen's pixels are the display's.
    virtual double pixelScale() { return 1; }

    // Whether a window manager runs that carries out requests for full screen.
    virtual bool fullScreenManager() { return false; }
    // Asks the window manager to make `window` cover its monitor, or to give it back its frame.
    virtual void requestFullScreen(SDL_Window* /*window*/, bool /*on*/) {}
    // Writes where `window`'s client area is on the display now, as the display (not SDL's
    // record of its own requests) has it; false when it cannot say.
    virtual bool clientArea(SDL_Window* /*window*/, Area& /*area*/) { return false; }
    // Maps `window` and waits until it is mapped: a window manager starting meanwhile may miss
    // the first request, which is then made again. False when nobody maps it.
    virtual bool map(SDL_Window* /*window*/) { return true; }
    // Takes back for `window` what a window manager that has gone away did for it: the frame it
    // described, the keyboard it gave.
    virtual void managerGone(SDL_Window* /*window*/) {}
};

// The link to the display that `window` is on (x11_desktop.cpp, wayland_desktop.cpp); null
// where the build has no such part for SDL's driver, and SDL alone is asked.
std::unique_ptr<DisplayLink> linkTo(SDL_Window* window);

} // namespace standin::sdl
