// The thread's message queue: PostMessageA, SendMessageA, PostQuitMessage, PeekMessageA,
// GetMessageA, WaitMessage and DispatchMessageA. Posted messages come first, then the quit
// request, then the messages made from input, as on Windows.
#include <windows.h>

#include "screen/screen.h"
#include "keyboard.h"
#include "queue.h"
#include "state.h"

namespace standin::win32 {

namespace {

bool matches(const MSG& message, HWND filter, UINT first, UINT last) {
    if (filter && !isWithin(message.hwnd, filter)) {
        return false;
    }
    return (first == 0 && last == 0) || (message.message >= first && message.message <= last);
}

bool takeFrom(std::deque<MSG>& queue, MSG& out, HWND filter, UINT first, UINT last, bool remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (matches(*it, filter, first, last)) {
            out = *it;
            if (remove) {
                queue.erase(it);
            }
            return true;
        }
    }
    return false;
}

bool takeQuit(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
    WindowSystem& system = windowSystem();
    MSG quit{nullptr, WM_QUIT, WPARAM(system.quitCode), 0, system.clock.lastRead(), {}};
    // A quit request belongs to no window, so a window filter never sees it.
    if (!system.quitRequested || filter || !matches(quit, nullptr, first, last)) {
        return false;
    }
    out = quit;
    if (remove) {
        system.quitRequested = false;
    }
    return true;
}

bool hasMessage() {
    WindowSystem& system = windowSystem();
    return !system.posted.empty() || system.quitRequested || !system.input.empty();
}

} // namespace

bool takeMessage(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
    WindowSystem& system = windowSystem();
    if (takeFrom(system.posted, out, filter, first, last, remove) ||
        takeQuit(out, filter, first, last, remove)) {
        return true;
    }
    if (takeFrom(system.input, out, filter, first, last, remove)) {
        if (remove) {
            keyMessageTaken(out);
        }
        return true;
    }
    return false;
}

void postToQueue(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    windowSystem().posted.push_back(
        {hWnd, message, wParam, lParam, windowSystem().clock.lastRead(), {}});
}

void queueInput(MSG message) {
    message.time = windowSystem().clock.lastRead();
    windowSystem().input.push_back(message);
}

} // namespace standin::win32

using namespace standin::win32;

BOOL WINAPI PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hWnd && !findWindow(hWnd)) {
        return FALSE;
    }
    postToQueue(hWnd, message, wParam, lParam);
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return sendMessage(hWnd, message, wParam, lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    windowSystem().quitRequested = true;
    windowSystem().quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT remove) {
    windowSystem().clock.programTurnedToMessages();
    takeInputEvents();
    if (!msg || (hWnd && !findWindow(hWnd))) {
        return FALSE;
    }
    return takeMessage(*msg, hWnd, filterMin, filterMax, remove & PM_REMOVE);
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax) {
    if (!msg || (hWnd && !findWindow(hWnd))) {
        return -1;
    }
    while (!PeekMessageA(msg, hWnd, filterMin, filterMax, PM_REMOVE)) {
        standin::screen().waitEvent();
    }
    return msg->message != WM_QUIT;
}

// Returns once a message is queued, or once input has arrived that was handled without one
// (an activation, say), so that a caller waiting for input never sleeps through it.
BOOL WINAPI WaitMessage(void) {
    int taken = takeInputEvents();
    while (taken == 0 && !hasMessage()) {
        standin::screen().waitEvent();
        taken = takeInputEvents();
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg) {
        return 0;
    }
    return sendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
