// The application's activation, the foreground window and the keyboard focus.
#pragma once

#include <windows.h>

#include "win32/state.h"

namespace standin::win32 {

// Sends WM_ACTIVATEAPP to every top-level window when the application's activation changes.
void setApplicationActive(bool active);
// A top-level window shown by a call that activates: the first such show activates the
// application, and the window becomes the foreground window and takes the focus.
void activateShownWindow(HWND window);
void forgetDestroyedWindow(const Window& window);
// The window that input without a window of its own goes to: the foreground window, else the
// first visible top-level window; null when there is none.
HWND foregroundOrFirstWindow();

} // namespace standin::win32
