// The application's activation, the foreground window and the keyboard focus.
#pragma once

#include <windows.h>

#include "state.h"

namespace standin::win32 {

// When the application's activation changes: WM_ACTIVATEAPP to every top-level window, then
// WM_ACTIVATE to the foreground window, with `how` (WA_ACTIVE or WA_CLICKACTIVE) when it gains
// the activation and WA_INACTIVE when it loses it. The default procedure gives an activated
// window the focus.
void setApplicationActive(bool active, WORD how = WA_ACTIVE);
// A top-level window shown by a call that activates becomes the foreground window: the first
// such show activates the application, a later one moves the activation (WM_ACTIVATE with
// WA_INACTIVE to the window losing it, then WA_ACTIVE to this one).
void activateShownWindow(HWND window);
void forgetDestroyedWindow(const Window& window);
// The window that input without a window of its own goes to: the foreground window, else the
// first visible top-level window; null when there is none.
HWND foregroundOrFirstWindow();

} // namespace standin::win32
