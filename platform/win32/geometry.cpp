// Window geometry, GetSystemMetrics and AdjustWindowRect: the frame follows the style alone, so
// an outer size computed from the metrics gives exactly the client size asked for.
#include "geometry.h"

#include <algorithm>

#include "screen/screen.h"

namespace standin::win32 {

Frame frameOf(DWORD style) {
    Frame frame;
    if (style & WS_CHILD) {
        return frame;
    }
    if (style & WS_THICKFRAME) {
        frame = {frameWidth, frameHeight, frameWidth, frameHeight};
    }
    if ((style & WS_CAPTION) == WS_CAPTION) {
        frame.top += captionHeight;
    }
    return frame;
}

RECT grow(const RECT& rect, const Frame& frame) {
    return {rect.left - frame.left, rect.top - frame.top, rect.right + frame.right,
            rect.bottom + frame.bottom};
}

Size clientSize(const Window& window) {
    if (isMinimized(window)) {
        return {0, 0};
    }
    Frame frame = frameOf(window.style);
    LONG width = window.rect.right - window.rect.left - frame.left - frame.right;
    LONG height = window.rect.bottom - window.rect.top - frame.top - frame.bottom;
    return {std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

POINT clientOrigin(const Window& window) {
    Frame frame = frameOf(window.style);
    return {window.rect.left + frame.left, window.rect.top + frame.top};
}

namespace {

// Where the parent's client area starts on the screen: (0, 0) for a top-level window.
POINT parentOriginOnScreen(const Window& window) {
    if (Window* parent = findAnyWindow(window.parent)) {
        return clientOriginOnScreen(*parent);
    }
    return {0, 0};
}

} // namespace

POINT clientOriginOnScreen(const Window& window) {
    POINT parent = parentOriginOnScreen(window);
    POINT origin = clientOrigin(window);
    return {parent.x + origin.x, parent.y + origin.y};
}

RECT outerOnScreen(const Window& window) {
    POINT parent = parentOriginOnScreen(window);
    const RECT& r = window.rect;
    return {r.left + parent.x, r.top + parent.y, r.right + parent.x, r.bottom + parent.y};
}

RECT clientOnScreen(const Window& window) {
    POINT origin = clientOriginOnScreen(window);
    Size size = clientSize(window);
    return {origin.x, origin.y, origin.x + size.width, origin.y + size.height};
}

RECT maximizedRect(const Window& window) {
    RECT area{0, 0, screen().width(), screen().height()};
    if (Window* parent = findWindow(window.parent)) {
        Size size = clientSize(*parent);
        area = {0, 0, size.width, size.height};
    }
    // A maximised window's frame lies just off the area; its caption stays on it.
    return grow(area, frameOf(window.style & ~WS_CAPTION));
}

} // namespace standin::win32

using namespace standin::win32;

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return standin::screen().width();
    case SM_CYSCREEN:
        return standin::screen().height();
    case SM_CXFRAME:
        return frameWidth;
    case SM_CYFRAME:
        return frameHeight;
    case SM_CYCAPTION:
        return captionHeight;
    default:
        return 0;
    }
}

// The stand-in's windows have no menus, so `menu` adds nothing.
BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL /*menu*/) {
    if (!rect) {
        return FALSE;
    }
    *rect = grow(*rect, frameOf(style));
    return TRUE;
}
