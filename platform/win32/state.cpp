// The window system's shared state and the lookups every USER32 call starts with.
#include "state.h"

#include "win32/display_mode.h"

namespace standin::win32 {

namespace {

// Handles are spaced values above the range of integer resource names and HWND_BOTTOM.
constexpr std::uintptr_t firstHandle = 0x10000;
constexpr std::uintptr_t handleStep = 4;

} // namespace

WindowSystem& windowSystem() {
    static WindowSystem system;
    return system;
}

std::uint64_t displayModeChanges() {
    return windowSystem().displayModeChanges;
}

Window* findAnyWindow(HWND handle) {
    std::uintptr_t value = idOf(handle);
    auto& windows = windowSystem().windows;
    // The lower bound is tested first because the subtraction is unsigned and would wrap for null
    // or HWND_BOTTOM. The index follows from the distance: 0x10008 is 8 above the first handle,
    // and 8 / 4 gives index 2.
    if (value < firstHandle || (value - firstHandle) % handleStep != 0) {
        return nullptr;
    }
    std::uintptr_t index = (value - firstHandle) / handleStep;
    return index < windows.size() ? windows[index].get() : nullptr;
}

Window* findWindow(HWND handle) {
    Window* window = findAnyWindow(handle);
    return window && window->alive ? window : nullptr;
}

Window& addWindow() {
    auto& windows = windowSystem().windows;
    auto window = std::make_unique<Window>();
    // The handle is derived from the count before the push, so it matches the new element's index;
    // removing or reordering entries would make findAnyWindow return the wrong window. The
    // returned reference survives growth of the vector, which moves only the pointers.
    window->handle = reinterpret_cast<HWND>(firstHandle + windows.size() * handleStep);
    windows.push_back(std::move(window));
    return *windows.back();
}

std::vector<HWND>& siblingsOf(const Window& window) {
    if (Window* parent = findAnyWindow(window.parent)) {
        return parent->children;
    }
    return windowSystem().topLevel;
}

bool isWithin(HWND window, HWND ancestor) {
    // The lookup includes destroyed windows, so one on the way up does not end the climb. A null
    // ancestor never matches.
    for (Window* w = findAnyWindow(window); w; w = findAnyWindow(w->parent)) {
        if (w->handle == ancestor) {
            return true;
        }
    }
    return false;
}

HWND rootOf(HWND window) {
    Window* w = findAnyWindow(window);
    while (w && w->parent) {
        w = findAnyWindow(w->parent);
    }
    return w ? w->handle : nullptr;
}

std::vector<HWND> liveTopLevelWindows() {
    // In creation order, not z-order. Being a copy, the list stays valid for a caller that sends
    // messages while windows are created or destroyed.
    std::vector<HWND> handles;
    for (const auto& window : windowSystem().windows) {
        if (window->alive && isTopLevel(*window)) {
            handles.push_back(window->handle);
        }
    }
    return handles;
}

LRESULT sendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = findWindow(handle);
    // For a destroyed window, or one without a procedure, the watch is not told and the result is
    // 0.
    if (!window || !window->procedure) {
        return 0;
    }
    messageHandedOn(Delivery::Procedure, handle, message, wParam, lParam);
    return window->procedure(handle, message, wParam, lParam);
}

void watchMessages(MessageWatch watch) {
    windowSystem().messageWatch = std::move(watch);
}

void messageHandedOn(Delivery delivery, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const MessageWatch& watch = windowSystem().messageWatch) {
        watch(delivery, handle, message, wParam, lParam);
    }
}

} // namespace standin::win32
