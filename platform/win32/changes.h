// What follows a change of a window's rectangle, style or visibility: WM_MOVE and WM_SIZE to the
// window, and for a top-level window its new state to the screen.
#pragma once

#include <windows.h>

#include "state.h"

namespace standin::win32 {

struct Appearance {
    RECT outer{};
    RECT client{};
    POINT clientOrigin{}; // in the parent's client coordinates
    DWORD style = 0;
};

Appearance appearanceOf(const Window& window);
void showOnScreen(const Window& window);
// WM_MOVE with the client area's corner in the parent's client coordinates; WM_SIZE with the
// client area's size and whether the window is minimised or maximised.
void sendMove(const Window& window);
void sendSize(const Window& window);
void windowChanged(HWND handle, const Appearance& before);

template <class Change> void changeWindow(Window& window, Change change) {
    Appearance before = appearanceOf(window);
    change(window);
    windowChanged(window.handle, before);
}

} // namespace standin::win32
