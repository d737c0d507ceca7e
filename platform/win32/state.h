// The window system's shared state: window classes, windows, the message queues and the
// application's activation, all on the program's one thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tick_clock.h"
#include "win32/inspection.h"

namespace standin::win32 {

struct WindowClass {
    ATOM atom = 0;
    std::string name;
    HINSTANCE instance = nullptr;
    WNDCLASSA description{}; // the name and menu pointers are not kept: they may not outlive us
    bool system = false;     // provided by the system, not the application
    bool needsClientCreateStruct = false; // "MDIClient"
};

// Windows are never freed, so a handle always names the same window and a stale one is only
// marked dead; this also keeps references valid while a window procedure destroys windows.
struct Window {
    HWND handle = nullptr;
    ATOM classAtom = 0;
    std::string className;
    WNDPROC procedure = nullptr;
    bool blackBackground = false;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;      // set for child windows only
    std::vector<HWND> children; // top of the z-order first
    RECT rect{};                // outer rectangle in the parent's client coordinates
    RECT restoreRect{};         // the outer rectangle before the window was maximised
    bool alive = true;
    bool destroying = false;
};

struct WindowSystem {
    std::vector<WindowClass> classes;
    ATOM nextAtom = 0xC000;
    std::vector<std::unique_ptr<Window>> windows; // in creation order
    std::vector<HWND> topLevel;                   // top of the z-order first
    HWND focus = nullptr;
    HWND foreground = nullptr; // remembered while the application is inactive too
    bool active = false;
    // The screen reported that the user activated another application: a window the program
    // shows then takes no activation, until the screen reports the application active again.
    bool anotherApplicationActive = false;
    std::deque<MSG> posted; // posted messages come before the quit flag and input
    std::deque<MSG> input;  // messages made from the screen's input events
    bool quitRequested = false;
    int quitCode = 0;
    std::vector<bool> boxesAnswered; // the message boxes up, innermost last: answered yet?
    std::uint64_t displayModeChanges = 0;
    TickClock clock;
    int cursorCount = 0;
    MessageWatch messageWatch;
};

WindowSystem& windowSystem();

// The live window with that handle, or null for null, stale and foreign handles.
Window* findWindow(HWND handle);
// Any window ever created with that handle, dead ones included.
Window* findAnyWindow(HWND handle);
Window& addWindow();

inline bool isTopLevel(const Window& window) {
    return window.parent == nullptr;
}
inline std::uintptr_t idOf(HWND handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}
std::vector<HWND>& siblingsOf(const Window& window);
// True when `window` is `ancestor` or lies inside it.
bool isWithin(HWND window, HWND ancestor);
HWND rootOf(HWND window);
std::vector<HWND> liveTopLevelWindows();

LRESULT sendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
// Tells the test controls' message watch, if there is one.
void messageHandedOn(Delivery delivery, HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace standin::win32
