// What the window system shows the test controls: every window ever created, the cursor's show
// counter, and the z-order of siblings.
#pragma once

#include <cstdint>
#include <vector>

#include "testing.h"

namespace standin::win32 {

std::vector<testing::WindowRecord> allWindows();
int cursorCount();
// The children of `parent` (0: the top-level windows), top of the z-order first.
std::vector<std::uintptr_t> siblingsTopFirst(std::uintptr_t parent);

} // namespace standin::win32
