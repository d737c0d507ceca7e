// The X screen's size as the X server has it now. SDL 2.26 keeps the size it found when it
// started, so without this a change of resolution would go unseen.
#pragma once

#include <SDL.h>

namespace standin::sdl {

// Writes the current size of the X screen that `window` is on; false when the window is not
// an X11 window or the server cannot be asked.
bool currentX11ScreenSize(SDL_Window* window, int& width, int& height);

} // namespace standin::sdl
