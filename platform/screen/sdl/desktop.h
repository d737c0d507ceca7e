// What the SDL screen needs to know of the desktop beneath SDL. Builds with X11 ask the X server
// (x11_desktop.cpp); others rely on SDL alone (plain_desktop.cpp).
#pragma once

#include <SDL.h>

namespace standin::sdl {

// A cheap test before SDL starts: false when no display can be there at all.
bool displayMayExist();

// Settings that spare SDL start-up work this program does not need. Each one only fills in what
// the user has not set.
void trimStartup();

// Writes the current size of the screen that `window` is on; false when it cannot be asked
// beyond what SDL already knows.
bool currentScreenSize(SDL_Window* window, int& width, int& height);

// True when a GPU render device exists (without one, OpenGL can only be software).
bool gpuRenderDeviceExists();

} // namespace standin::sdl
