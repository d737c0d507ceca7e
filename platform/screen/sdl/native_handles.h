// The native handles beneath an SDL window (the X display and window, or the Wayland display and
// surface), as SDL's x11 or wayland driver has them.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>

namespace standin::sdl {

// SDL's description of `window` when it is on the window system `subsystem`; none otherwise.
std::optional<SDL_SysWMinfo> nativeHandles(SDL_Window* window, SDL_SYSWM_TYPE subsystem);

} // namespace standin::sdl
