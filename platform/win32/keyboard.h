// The keyboard: key messages made from the screen's key events, and the key state that
// GetKeyState reports.
#pragma once

#include <windows.h>

#include "screen/screen.h"

namespace standin::win32 {

// The message for a key going down or up, as Windows makes it: WM_SYSKEYDOWN and WM_SYSKEYUP
// while Alt is held and for Alt and F10 themselves; lParam with a repeat count of 1, the context
// code (bit 29) while Alt is held, the previous state (bit 30) and the transition (bit 31).
MSG keyMessage(const InputEvent& event, HWND target);
// The key state follows the key messages as the program takes them off the queue.
void keyMessageTaken(const MSG& message);
bool keyHeld(int virtualKey);

} // namespace standin::win32
