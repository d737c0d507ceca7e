// Window geometry: the non-client frame that a style implies, and a window's outer and client
// rectangles in its parent's and in screen coordinates.
#pragma once

#include <windows.h>

#include "state.h"

namespace standin::win32 {

constexpr int frameWidth = 4;     // SM_CXFRAME
constexpr int frameHeight = 4;    // SM_CYFRAME
constexpr int captionHeight = 19; // SM_CYCAPTION

// How far the client area lies inside the outer rectangle on each side.
struct Frame {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

Frame frameOf(DWORD style);
RECT grow(const RECT& rect, const Frame& frame);

struct Size {
    LONG width = 0;
    LONG height = 0;
};

inline bool isMinimized(const Window& window) {
    return window.style & WS_MINIMIZE;
}
inline bool isMaximized(const Window& window) {
    return window.style & WS_MAXIMIZE;
}

// The client area's width and height; empty while minimised.
Size clientSize(const Window& window);
// The client area's top-left corner in the parent's client coordinates.
POINT clientOrigin(const Window& window);
POINT clientOriginOnScreen(const Window& window);
RECT outerOnScreen(const Window& window);
RECT clientOnScreen(const Window& window);
// The outer rectangle of a maximised window: the screen (or the parent's client area), with a
// frame lying just outside it.
RECT maximizedRect(const Window& window);

} // namespace standin::win32
