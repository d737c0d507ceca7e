// The keyboard's virtual-key codes (the wParam of WM_KEYDOWN and WM_KEYUP) for the keys SDL
// reports.
#pragma once

#include <SDL.h>

namespace standin::sdl {

// The virtual-key code of `key`, or 0 when the key has none.
int virtualKeyFor(const SDL_Keysym& key);

} // namespace standin::sdl
