// Pictures for a window through SDL's accelerated renderer: the GPU scales the small picture.
#pragma once

#include <memory>

#include "window_presenter.h"

namespace standin::sdl {

// The presenter for `window` when SDL's accelerated renderer works there, and, unless
// `evenInSoftware`, does not render in software; null otherwise, with SDL's reason in `whyNot`
// when there is no accelerated renderer at all.
std::unique_ptr<WindowPresenter> makeRendererPresenter(SDL_Window* window, bool evenInSoftware,
                                                       std::string& whyNot);

} // namespace standin::sdl
