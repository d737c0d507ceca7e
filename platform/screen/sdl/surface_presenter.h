// Pictures for a window through SDL's window surface: our own stretch straight into it, which SDL
// then hands to the display (on X11 through shared memory).
#pragma once

#include <memory>

#include "window_presenter.h"

namespace standin::sdl {

// The presenter for `window`; null, with SDL's reason in `whyNot`, when SDL gives the window no
// surface.
std::unique_ptr<WindowPresenter> makeSurfacePresenter(SDL_Window* window, std::string& whyNot);

} // namespace standin::sdl
