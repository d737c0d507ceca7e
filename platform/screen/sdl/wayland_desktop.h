// The Wayland compositor beneath SDL's wayland driver, asked through libwayland-client on SDL's
// own connection: its outputs' sizes and whether the connection holds.
#pragma once

#include <memory>

#include "display_link.h"

namespace standin::sdl::wayland {

// The link to the compositor that `window` is on; null when it is not on one.
std::unique_ptr<DisplayLink> linkTo(SDL_Window* window);

} // namespace standin::sdl::wayland
