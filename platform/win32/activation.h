// The application's activation, the foreground window and the keyboard focus.
#pragma once

#include <windows.h>

#include "state.h"

namespace standin::win32 {

// When the application's activation changes. Gaining it: WM_ACTIVATEAPP to every top-level
// window, then WM_ACTIVATE with `how` (WA_ACTIVE or WA_CLICKACTIVE) to the foreground window,
// whose default procedure takes the focus. Losing it: WM_ACTIVATE with WA_INACTIVE to the
// foreground window, then WM_ACTIVATEAPP to every top-level window.
void setApplicationActive(bool active, WORD how = WA_ACTIVE);
// What the screen reports of the user: another application became active, or this one did.
void screenReportsActivation(bool active, WORD how);
// The user brings `window` back (restores it from the taskbar, say): it becomes the foreground
// window of an active application, whatever was in front.
void userActivates(HWND window);
// A top-level window shown by a call that activates becomes the foreground window: the first
// such show activates the application, a later one moves the activation (WM_ACTIVATE with
// WA_INACTIVE to the window losing it, then WA_ACTIVE to this one).
void activateShownWindow(HWND window);
// The foreground window has just been minimised: the next top-level window in the z-order that
// is shown and not minimised takes the activation, and when there is none the application loses
// it, as Windows then activates another application's window. The focus leaves the window.
void minimizedWindowLeavesActivation(HWND window);
void forgetDestroyedWindow(const Window& window);
// The window that input without a window of its own goes to: the foreground window, else the
// first visible top-level window; null when there is none.
HWND foregroundOrFirstWindow();

} // namespace standin::win32
