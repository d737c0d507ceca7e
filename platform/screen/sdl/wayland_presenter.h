// Pictures for a window on a Wayland compositor in shared memory (wl_shm), which SDL 2.26's
// wayland driver cannot give a window without OpenGL.
#pragma once

#include <memory>
#include <string>

#include "window_presenter.h"

namespace standin::sdl::wayland {

// Whether the compositor that SDL's wayland driver talks to (WAYLAND_DISPLAY) takes pictures
// in shared memory, asked on a connection of its own: false, with the reason, when not.
bool compositorTakesSharedMemory(std::string& whyNot);

// A presenter that hands the window's pictures to the compositor in shared memory; null, with
// the reason in `whyNot`, when `window` is on no compositor or the compositor has no wl_shm.
std::unique_ptr<WindowPresenter> makePresenter(SDL_Window* window, std::string& whyNot);

} // namespace standin::sdl::wayland
