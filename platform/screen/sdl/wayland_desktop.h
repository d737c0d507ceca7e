// The Wayland compositor beneath SDL's wayland driver, asked through libwayland-client on SDL's
// own connection: its outputs' sizes, whether the connection holds, and pictures in shared
// memory (wl_shm), which SDL 2.26's driver cannot give a window without OpenGL.
#pragma once

#include <string>

#include "desktop.h"
#include "window_presenter.h"

namespace standin::sdl::wayland {

// The link to the compositor that `window` is on; null when it is not on one.
std::unique_ptr<DisplayLink> linkTo(SDL_Window* window);

// Whether the compositor that SDL's wayland driver talks to (WAYLAND_DISPLAY) takes pictures
// in shared memory, asked on a connection of its own: false, with the reason, when not.
bool compositorTakesSharedMemory(std::string& whyNot);

// A presenter that hands the window's pictures to the compositor in shared memory; null, with
// the reason in `whyNot`, when `window` is on no compositor or the compositor has no wl_shm.
std::unique_ptr<WindowPresenter> makeShmPresenter(SDL_Window* window, std::string& whyNot);

} // namespace standin::sdl::wayland
