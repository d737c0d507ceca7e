// How a window's pictures reach the screen through SDL: stretched in software straight into the
// window's surface, or scaled by SDL's accelerated renderer where a GPU draws.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <memory>

#include "screen/screen.h"

namespace standin::sdl {

enum class PresentPath {
    Automatic,     // the renderer where a GPU renders, otherwise the window surface
    WindowSurface, // our own stretch into SDL's window surface (X11 shared memory)
    Renderer,      // SDL's accelerated renderer, even when its OpenGL is software
};

class WindowPresenter {
  public:
    virtual ~WindowPresenter() = default;
    // Shows `picture` stretched (nearest neighbour) over `destination`, in window coordinates,
    // on the window's black background.
    virtual void present(const PictureView& picture, const RECT& destination) = 0;
    // The window's contents are gone (uncovered, resized): repaint the background next time.
    virtual void invalidate() = 0;
};

// Makes the presenter for `window`, following `path`; `gpuMayRender` says whether the machine
// has a GPU render device at all.
std::unique_ptr<WindowPresenter> makePresenter(SDL_Window* window, PresentPath path,
                                               bool gpuMayRender);

} // namespace standin::sdl
