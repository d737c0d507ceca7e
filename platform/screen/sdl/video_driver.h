// Which of SDL's video drivers the screen starts, with the settings each one needs, and what the
// machine tells about the display before and after SDL has started.
#pragma once

#include <string>

namespace standin::sdl {

// A cheap test before SDL starts: false when no display can be there at all.
bool displayMayExist();

// Starts SDL's video on the user's choice of driver (SDL_VIDEODRIVER), if any, otherwise on the
// first of SDL's drivers, in SDL's own order, for which a display is named, with the start-up
// settings of that driver alone. False, with SDL's reasons in `whyNot`, when none starts.
bool startVideo(std::string& whyNot);

// Whether the driver SDL runs shows real pictures (SDL's offscreen and dummy drivers accept
// everything and show nothing).
bool driverShowsPictures();
// Whether the driver SDL runs is `name` ("x11", "wayland").
bool runningDriver(const char* name);

// True when a GPU render device exists (without one, OpenGL can only be software).
bool gpuRenderDeviceExists();

} // namespace standin::sdl
