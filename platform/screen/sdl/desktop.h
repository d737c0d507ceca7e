// What every window of the SDL screen needs to know about the desktop it is shown on.
#pragma once

#include "display_link.h"
#include "screen/sdl.h"
#include "window_manager.h"

namespace standin::sdl {

struct Desktop {
    // The program's screen (the primary monitor) and its place on the display: the window
    // system's (0, 0) is the display's (x, y).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool windowManager = false; // a window manager runs that carries out full-screen requests
    bool placesWindows = true;  // a window goes where it asks to be (not so on Wayland)
    PresentPath presentPath = PresentPath::Automatic;
    bool gpuMayRender = false;
    // What the display tells and does beyond SDL; null where SDL alone is asked.
    DisplayLink* link = nullptr;
    // The stand-in's window-manager policy, told what the outside decided.
    wm::WindowManager* manager = nullptr;

    // Whether the window that covers the screen is the window manager's (or compositor's) full
    // screen, rather than a borderless window we place over the screen ourselves.
    bool fullScreenOnRequest() const { return windowManager || !placesWindows; }
};

} // namespace standin::sdl
