// The keyboard's virtual-key codes (the wParam of WM_KEYDOWN and WM_KEYUP) for the keys a browser
// reports, by their KeyboardEvent `code` (the physical key) and `key` (what the layout makes it).
#pragma once

#include <string_view>

namespace standin::web {

// 0 for a key that has no code here.
int virtualKeyFor(std::string_view code, std::string_view key);

} // namespace standin::web
