// The thread's message queue as the window system's own parts fill it.
#pragma once

#include <windows.h>

namespace standin::win32 {

void postToQueue(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void queueInput(MSG message);
// Turns the screen's pending input events into messages; returns how many it took.
int takeInputEvents();

} // namespace standin::win32
