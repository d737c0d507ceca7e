// The SDL screen: a real window on an X11 or Wayland desktop, through SDL2.
#pragma once

#include <memory>
#include <string>

#include "screen/screen.h"

namespace standin::sdl {

// How a window's pictures reach it; tests and benchmarks choose one, start-up takes Automatic.
enum class PresentPath {
    Automatic,     // the renderer where a GPU renders, otherwise ServerScaled, otherwise the
                   // window surface
    ServerScaled,  // the X server scales the picture (X11 with MIT-SHM and RENDER only)
    WindowSurface, // our own stretch into SDL's window surface (X11) or shared memory (Wayland)
    Renderer,      // SDL's accelerated renderer, even when its OpenGL is software
};

// False where no display can be there at all, before SDL is started.
bool mayRunHere(std::string& whyNot);
// Starts SDL's video on a display that shows real pictures; null, with the reason in `whyNot`,
// when there is none (no X or Wayland display that SDL can open, only SDL's invisible offscreen
// and dummy drivers, or no way to show a picture in a window).
std::unique_ptr<Screen> open(std::string& whyNot, PresentPath path = PresentPath::Automatic);

} // namespace standin::sdl
