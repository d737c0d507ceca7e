// Activation and focus: WM_ACTIVATEAPP, WM_ACTIVATE, SetFocus, GetFocus and GetForegroundWindow.
#include "activation.h"

#include "geometry.h"

namespace standin::win32 {

namespace {

// WM_ACTIVATE to `window`, which gains or loses the activation; `other` is the window that loses
// or gains it in turn (null when that is another application's).
void sendActivate(HWND window, WORD state, HWND other) {
    // Goes into the high word of wParam, where WM_ACTIVATE carries the minimised state.
    const WORD minimized = IsIconic(window) ? 1 : 0;
    sendMessage(window, WM_ACTIVATE, MAKEWPARAM(state, minimized), reinterpret_cast<LPARAM>(other));
}

void sendActivateApp(bool active) {
    for (HWND window : liveTopLevelWindows()) {
        sendMessage(window, WM_ACTIVATEAPP, active, 0);
    }
}

} // namespace

void setApplicationActive(bool active, WORD how) {
    WindowSystem& system = windowSystem();
    if (system.active == active) {
        return;
    }
    // Set before any message goes out, so a handler that asks for the same state again returns at
    // the check above instead of repeating the messages.
    system.active = active;
    if (active) {
        system.anotherApplicationActive = false;
        if (!findWindow(system.foreground)) {
            system.foreground = foregroundOrFirstWindow();
        }
        // Handlers run inside this call and may destroy the foreground window or end the
        // activation, hence the fresh test before WM_ACTIVATE.
        sendActivateApp(true);
        // The foreground window gains the activation with the application.
        if (findWindow(system.foreground) && system.active) {
            sendActivate(system.foreground, how, nullptr);
        }
        return;
    }
    if (findWindow(system.foreground)) {
        sendActivate(system.foreground, WA_INACTIVE, nullptr);
    }
    // The WM_ACTIVATE handler may have made the application active again; the loss is then not
    // announced.
    if (!system.active) {
        sendActivateApp(false);
    }
}

void screenReportsActivation(bool active, WORD how) {
    // Recorded even when the activation itself does not change, because activateShownWindow reads
    // it to decide whether a shown window may come to the front.
    windowSystem().anotherApplicationActive = !active;
    setApplicationActive(active, how);
}

void userActivates(HWND window) {
    // Must come first: with the flag still set, the call below would return without doing
    // anything.
    windowSystem().anotherApplicationActive = false;
    activateShownWindow(window);
}

void minimizedWindowLeavesActivation(HWND window) {
    WindowSystem& system = windowSystem();
    if (!system.active || system.foreground != window) {
        return;
    }
    if (isWithin(GetFocus(), window)) {
        // The focus is given up before the activation moves, so WM_KILLFOCUS names no successor
        // and precedes the WM_ACTIVATE messages.
        SetFocus(nullptr);
    }
    for (HWND other : system.topLevel) {
        const Window* next = findWindow(other);
        if (other != window && next && (next->style & WS_VISIBLE) && !isMinimized(*next)) {
            activateShownWindow(other);
            // Handlers run by the call above may change the list being walked, so the loop ends
            // here.
            return;
        }
    }
    setApplicationActive(false);
}

void activateShownWindow(HWND window) {
    WindowSystem& system = windowSystem();
    if (system.anotherApplicationActive) {
        return; // the screen reports when the user comes back
    }
    // A destroyed window counts as none, so it is neither sent a message nor named in one.
    const HWND previous = findWindow(system.foreground) ? system.foreground : nullptr;
    system.foreground = window;
    if (!system.active) {
        // This sends WM_ACTIVATE to the foreground window stored just above, so nothing is left to
        // send here.
        setApplicationActive(true, WA_ACTIVE);
        return;
    }
    if (previous == window) {
        return; // the active window already
    }
    if (previous) {
        sendActivate(previous, WA_INACTIVE, window);
    }
    // The handler of the window losing the activation may have destroyed this one or activated
    // another, and then WA_ACTIVE is not sent.
    if (findWindow(window) && system.foreground == window) {
        sendActivate(window, WA_ACTIVE, previous);
    }
}

// Only the stored handles change here and no message is sent: the focus passes to a live parent,
// while the foreground is left empty.
void forgetDestroyedWindow(const Window& window) {
    WindowSystem& system = windowSystem();
    if (system.focus == window.handle) {
        system.focus = findWindow(window.parent) ? window.parent : nullptr;
    }
    if (system.foreground == window.handle) {
        system.foreground = nullptr;
    }
}

HWND foregroundOrFirstWindow() {
    WindowSystem& system = windowSystem();
    if (findWindow(system.foreground)) {
        return system.foreground;
    }
    for (HWND handle : liveTopLevelWindows()) {
        if (findWindow(handle)->style & WS_VISIBLE) {
            return handle;
        }
    }
    return nullptr;
}

} // namespace standin::win32

using namespace standin::win32;

HWND WINAPI SetFocus(HWND hWnd) {
    WindowSystem& system = windowSystem();
    if (hWnd && !findWindow(hWnd)) {
        return nullptr;
    }
    HWND previous = findWindow(system.focus) ? system.focus : nullptr;
    if (previous == hWnd) {
        return previous;
    }
    // Stored before the messages, so GetFocus inside the WM_KILLFOCUS handler already gives the
    // new window.
    system.focus = hWnd;
    if (previous) {
        sendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    }
    if (hWnd) {
        sendMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND WINAPI GetFocus(void) {
    HWND focus = windowSystem().focus;
    return findWindow(focus) ? focus : nullptr;
}

HWND WINAPI GetForegroundWindow(void) {
    WindowSystem& system = windowSystem();
    return system.active && findWindow(system.foreground) ? system.foreground : nullptr;
}
