// WM_MOVE and WM_SIZE after a window changes, and the screen's copy of each top-level window.
#include "win32/changes.h"

#include "screen/screen.h"
#include "win32/geometry.h"

namespace standin::win32 {

namespace {

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

LPARAM pointParam(LONG x, LONG y) {
    return MAKELPARAM(WORD(x), WORD(y));
}

LONG width(const RECT& rect) {
    return rect.right - rect.left;
}
LONG height(const RECT& rect) {
    return rect.bottom - rect.top;
}

WPARAM sizeKind(const Window& window) {
    if (isMinimized(window)) {
        return SIZE_MINIMIZED;
    }
    return isMaximized(window) ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

} // namespace

Appearance appearanceOf(const Window& window) {
    return {outerOnScreen(window), clientOnScreen(window), clientOrigin(window), window.style};
}

void showOnScreen(const Window& window) {
    WindowState state;
    state.id = idOf(window.handle);
    state.title = window.title;
    state.outer = outerOnScreen(window);
    state.client = clientOnScreen(window);
    state.style = window.style;
    state.visible = window.style & WS_VISIBLE;
    state.minimized = window.style & WS_MINIMIZE;
    state.blackBackground = window.blackBackground;
    screen().updateWindow(state);
}

void sendMove(const Window& window) {
    POINT origin = clientOrigin(window);
    sendMessage(window.handle, WM_MOVE, 0, pointParam(origin.x, origin.y));
}

void sendSize(const Window& window) {
    Size size = clientSize(window);
    sendMessage(window.handle, WM_SIZE, sizeKind(window), pointParam(size.width, size.height));
}

void windowChanged(HWND handle, const Appearance& before) {
    Window* window = findWindow(handle);
    if (!window) {
        return;
    }
    Appearance after = appearanceOf(*window);
    const DWORD states = WS_MINIMIZE | WS_MAXIMIZE;
    bool moved = after.clientOrigin.x != before.clientOrigin.x ||
                 after.clientOrigin.y != before.clientOrigin.y;
    bool sized = width(after.client) != width(before.client) ||
                 height(after.client) != height(before.client) ||
                 (after.style & states) != (before.style & states);
    bool looksDifferent = !sameRect(after.outer, before.outer) ||
                          !sameRect(after.client, before.client) || after.style != before.style;
    if (looksDifferent && isTopLevel(*window)) {
        showOnScreen(*window);
    }
    if (moved) {
        sendMove(*window);
    }
    if (sized) {
        sendSize(*window);
    }
}

} // namespace standin::win32
