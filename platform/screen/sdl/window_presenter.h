// How a window's pictures reach the screen through SDL: scaled by the X server (RENDER, from
// shared memory), stretched in software straight into the window's surface (or, on Wayland,
// into shared memory for the compositor), or scaled by SDL's accelerated renderer where a GPU
// draws.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "screen/screen.h"
#include "screen/sdl.h"

namespace standin::sdl {

class WindowPresenter {
  public:
    virtual ~WindowPresenter() = default;
    // Shows `picture` stretched (nearest neighbour) over `destination`, in window coordinates,
    // on the window's black background. False, with SDL's reason in `whyNot`, when the window
    // can no longer show anything.
    virtual bool present(const PictureView& picture, const RECT& destination,
                         std::string& whyNot) = 0;
    // The window's contents are gone (uncovered, resized): repaint the background next time.
    virtual void invalidate() = 0;
    // Shows the last picture again, from what the presenter holds anyway, for a window that
    // was uncovered while the program does not present. After a change of the window's size
    // the window may show black instead until the next present.
    virtual void repaint() = 0;
    // The size of the window's client area as the display has it, where SDL's own idea of it
    // may be stale (SDL 2.26 keeps the output's first mode for a full-screen window on Wayland,
    // and on X11 the size it asked for when a window manager keeps the window at another one
    // without a word); 0 by 0 to go by SDL's.
    virtual void setSize(int /*width*/, int /*height*/) {}
    // How many of the display's real pixels across one of the window's is, as the display link
    // has it for the window's output: the presenter's buffers are made at the real pixels.
    virtual void setPixelScale(double /*scale*/) {}
};

// Makes the presenter for `window`, following `path`; `gpuMayRender` says whether the machine
// has a GPU render device at all. Null, with the reason in `whyNot`, when no way to show a
// picture in the window works.
std::unique_ptr<WindowPresenter> makePresenter(SDL_Window* window, PresentPath path,
                                               bool gpuMayRender, std::string& whyNot);

} // namespace standin::sdl
