// What the SDL screen needs to know of the desktop beneath SDL: which of SDL's video drivers
// can run, the start-up settings for each, and what only the display itself can tell (its
// current size, whether the connection to it holds).
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace standin::sdl {

// A cheap test before SDL starts: false when no display can be there at all.
bool displayMayExist();
// True when the environment names a display for SDL's video driver `driver`.
bool displayNamedFor(const std::string& driver);

// Settings that spare SDL start-up work this program does not need, for `driver`. Each one only
// fills in what the user has not set. undoStartupTrims() takes back those of a driver that then
// failed to start.
void trimStartup(const std::string& driver);
void undoStartupTrims();

// True when a GPU render device exists (without one, OpenGL can only be software).
bool gpuRenderDeviceExists();

// What the screen asks of the display beneath SDL's windows, where SDL does not know or tell.
class DisplayLink {
  public:
    virtual ~DisplayLink() = default;
    // Writes the screen's size as the display has it now; false when it cannot say.
    virtual bool screenSize(int& width, int& height) = 0;
    // Empty while the connection to the display holds; otherwise what broke it.
    virtual std::string lost() = 0;
};

// The link to the display that `window` is on (x11_desktop.cpp, wayland_desktop.cpp); null
// where the build has no such part for SDL's driver, and SDL alone is asked.
std::unique_ptr<DisplayLink> linkTo(SDL_Window* window);

} // namespace standin::sdl
