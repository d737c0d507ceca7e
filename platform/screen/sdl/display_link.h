// What the SDL screen asks of the display beneath SDL's windows, where SDL does not know or tell.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace standin::sdl {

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
