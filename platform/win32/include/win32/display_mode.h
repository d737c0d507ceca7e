// The display mode as Direct3D learns of it from the window system: every change of the
// screen's size is a change of display mode (the screen's format is always X8R8G8B8), and a
// device made before one is lost by it.
#pragma once

#include <cstdint>

namespace standin::win32 {

// How many changes of the display mode the window system has seen, counted as it takes the
// screen's reports of them, before it sends WM_DISPLAYCHANGE.
std::uint64_t displayModeChanges();

} // namespace standin::win32
