// The application's icon, which start-up gives the screens that show one beside their windows
// (a window manager's title bar and task list): the icon its package installs.
#pragma once

#include <cstdint>

namespace standin {

struct IconView {
    const std::uint32_t* pixels = nullptr; // 0xAARRGGBB, row by row
    int width = 0;
    int height = 0;
};

void setApplicationIcon(const IconView& icon);
// The icon start-up gave; no pixels when it gave none.
const IconView& applicationIcon();

} // namespace standin
