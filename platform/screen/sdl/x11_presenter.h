// Pictures for a window on an X server that has the MIT-SHM and RENDER extensions: the X server
// scales the picture where its sampling can pick exactly the stretch's pixels
// (x11_render_presenter.h), and the picture is stretched here and put into the window where it
// cannot (x11_put_presenter.h). Either way a present writes the picture into shared memory and
// never waits on the server.
#pragma once

#include <memory>
#include <string>

#include "window_presenter.h"

namespace standin::sdl::x11 {

// The presenter for `window` on SDL's x11 driver; null, with what failed and why in `whyNot`,
// when the window is not on X11, the server lacks shared memory or RENDER (a remote display),
// or setting them up fails.
std::unique_ptr<WindowPresenter> makePresenter(SDL_Window* window, std::string& whyNot);

} // namespace standin::sdl::x11
