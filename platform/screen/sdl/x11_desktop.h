// The X11 display beneath SDL's x11 driver, asked through Xlib.
#pragma once

#include <memory>

#include "display_link.h"

namespace standin::sdl::x11 {

// The link to the X display that `window` is on; null when it is not on one.
std::unique_ptr<DisplayLink> linkTo(SDL_Window* window);

} // namespace standin::sdl::x11
