// The picture a headless screen would show: the desktop, the visible windows' black
// backgrounds and each window's latest presented picture.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/screen.h"
#include "testing.h"

namespace standin::headless {

constexpr std::uint32_t desktopColour = 0x00404040;

struct ComposedWindow {
    WindowState state;
    const testing::PresentRecord* picture = nullptr; // null: nothing presented yet
};

std::vector<std::uint32_t> composeScreen(int width, int height,
                                         const std::vector<ComposedWindow>& windows);

} // namespace standin::headless
