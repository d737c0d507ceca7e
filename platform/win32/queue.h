// The thread's message queue as the window system's own parts fill it.
#pragma once

#include <windows.h>

namespace standin::win32 {

// The next message for `filter` (null: any window of the thread) within the message range
// (0, 0: every message), in the queue's order, as PeekMessageA finds it.
bool takeMessage(MSG& out, HWND filter, UINT first, UINT last, bool remove);
void postToQueue(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void queueInput(MSG message);
// Turns the screen's pending input events into messages; returns how many it took.
int takeInputEvents();

} // namespace standin::win32
