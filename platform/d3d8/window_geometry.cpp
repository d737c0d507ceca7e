// Client rectangles on the screen and top-level ancestors, walking up through child windows.
#include "window_geometry.h"

#include <algorithm>

namespace standin::d3d8 {
namespace {

// Finds where a window shows by following GetParent upwards, for as long as the window in hand has
// the WS_CHILD style. The style is tested first because GetParent returns the owner of an owned
// top-level window, which neither clips it nor contains it.
bool isChild(HWND window) {
    return (DWORD(GetWindowLongA(window, GWL_STYLE)) & WS_CHILD) != 0;
}

RECT clientOnScreen(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return {origin.x, origin.y, origin.x + (client.right - client.left),
            origin.y + (client.bottom - client.top)};
}

} // namespace

RECT visibleClientOnScreen(HWND window) {
    RECT visible = clientOnScreen(window);
    for (HWND child = window; isChild(child);) {
        const HWND parent = GetParent(child);
        if (!parent) {
            break;
        }
        // Both rectangles are in screen coordinates, so they can be intersected edge by edge.
        const RECT area = clientOnScreen(parent);
        visible.left = std::max(visible.left, area.left);
        visible.top = std::max(visible.top, area.top);
        visible.right = std::min(visible.right, area.right);
        visible.bottom = std::min(visible.bottom, area.bottom);
        child = parent;
    }
    // A child at 300..400 under a parent ending at 200 comes out as 300..200; it's collapsed to
    // 300..300, so the width is never negative.
    if (visible.right < visible.left) {
        visible.right = visible.left;
    }
    if (visible.bottom < visible.top) {
        visible.bottom = visible.top;
    }
    return visible;
}

std::uintptr_t topLevelWindowId(HWND window) {
    while (isChild(window)) {
        const HWND parent = GetParent(window);
        if (!parent) {
            break;
        }
        window = parent;
    }
    return reinterpret_cast<std::uintptr_t>(window);
}

} // namespace standin::d3d8
