// What every window of the SDL screen needs to know about the desktop it is shown on.
#pragma once

#include "screen/sdl.h"

namespace standin::sdl {

struct Desktop {
    int width = 0;
    int height = 0;
    bool windowManager = false; // a window manager frames our windows
    bool placesWindows = true;  // a window goes where it asks to be (not so on Wayland)
    PresentPath presentPath = PresentPath::Automatic;
    bool gpuMayRender = false;

    // Whether the window that covers the screen is the window manager's (or compositor's) full
    // screen, rather than a borderless window we place over the screen ourselves.
    bool fullScreenOnRequest() const { return windowManager || !placesWindows; }
};

} // namespace standin::sdl
