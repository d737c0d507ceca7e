// Activation and focus: WM_ACTIVATEAPP, SetFocus, GetFocus and GetForegroundWindow.
#include "win32/activation.h"

namespace standin::win32 {

void setApplicationActive(bool active) {
    WindowSystem& system = windowSystem();
    if (system.active == active) {
        return;
    }
    system.active = active;
    system.everActivated = system.everActivated || active;
    if (active && !findWindow(system.foreground)) {
        system.foreground = foregroundOrFirstWindow();
    }
    for (HWND window : liveTopLevelWindows()) {
        sendMessage(window, WM_ACTIVATEAPP, active, 0);
    }
}

void activateShownWindow(HWND window) {
    WindowSystem& system = windowSystem();
    if (system.everActivated && !system.active) {
        return; // another application is in front; the screen reports when that changes
    }
    system.foreground = window;
    setApplicationActive(true);
    if (!isWithin(system.focus, window)) {
        SetFocus(window);
    }
}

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
