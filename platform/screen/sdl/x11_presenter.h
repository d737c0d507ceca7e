// Pictures for a window on an X server that has the MIT-SHM and RENDER extensions: the small
// picture goes to the server through shared memory and the server scales it into the window.
#pragma once

#include <memory>
#include <string>

#include "window_presenter.h"

namespace standin::sdl::x11 {

// The presenter for `window` on SDL's x11 driver; null, with what failed and why in `whyNot`,
// when the window is not on X11, the server lacks shared memory or RENDER (a remote display),
// or setting them up fails.
std::unique_ptr<WindowPresenter> makeRenderPresenter(SDL_Window* window, std::string& whyNot);

} // namespace standin::sdl::x11
