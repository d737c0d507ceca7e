// The window system's state as the test controls read it.
#include "win32/inspection.h"

#include "geometry.h"
#include "state.h"

namespace standin::win32 {

// Destroyed windows are listed too, since their records stay in the window list; visible is false
// for them. For a live one it is IsWindowVisible's answer, so a child that has WS_VISIBLE under a
// hidden parent is reported as not visible.
std::vector<WindowRecord> allWindows() {
    std::vector<WindowRecord> records;
    for (const auto& window : windowSystem().windows) {
        records.push_back({
            .id = idOf(window->handle),
            .parent = idOf(window->parent),
            .className = window->className,
            .title = window->title,
            .style = window->style,
            .outer = outerOnScreen(*window),
            .client = clientOnScreen(*window),
            .placement = window->rect,
            .visible = window->alive && IsWindowVisible(window->handle),
            .alive = window->alive,
        });
    }
    return records;
}

// Both lists are kept topmost first, so the ids are copied in order without sorting. A destroyed
// or unknown parent gives an empty result, not the top-level list.
std::vector<std::uintptr_t> siblingsTopFirst(std::uintptr_t parent) {
    const std::vector<HWND>* siblings = &windowSystem().topLevel;
    if (parent) {
        Window* window = findWindow(reinterpret_cast<HWND>(parent));
        if (!window) {
            return {};
        }
        siblings = &window->children;
    }
    std::vector<std::uintptr_t> ids;
    for (HWND handle : *siblings) {
        ids.push_back(idOf(handle));
    }
    return ids;
}

int cursorCount() {
    return windowSystem().cursorCount;
}

} // namespace standin::win32
