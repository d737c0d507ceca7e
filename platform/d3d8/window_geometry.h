// Where a device window's client area is on the screen, found through the public window calls.
#pragma once

#include <windows.h>

#include <cstdint>

namespace standin::d3d8 {

// The client area in screen coordinates, cut to the client areas of the window's parents; an
// empty rectangle when nothing of it shows.
RECT visibleClientOnScreen(HWND window);

// The handle value of the window's top-level ancestor (the window itself if it is top-level).
std::uintptr_t topLevelWindowId(HWND window);

} // namespace standin::d3d8
