// Showing, minimising, maximising and restoring windows, shared by ShowWindow, the default
// window procedure and the screen's input events.
#pragma once

#include <windows.h>

namespace standin::win32 {

// ShowWindow's work; `activate` false leaves activation alone whatever the command.
// Returns whether the window was visible before.
bool showWindow(HWND handle, int command, bool activate);
// Gives a window the outer rectangle whose client area is `client` (screen coordinates).
void setClientOnScreen(HWND handle, const RECT& client);

} // namespace standin::win32
