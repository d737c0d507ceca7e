// A window's place, size, style and visibility: ShowWindow, SetWindowPos, SetWindowLongA and
// GetWindowLongA, GetWindowRect, GetClientRect, ClientToScreen, IsWindowVisible and IsIconic.
#include "placement.h"

#include <algorithm>

#include "activation.h"
#include "changes.h"
#include "geometry.h"
#include "state.h"

namespace standin::win32 {

namespace {

// Only the state bit changes. WS_MAXIMIZE and both rectangles stay as they are, so a maximised
// window that is minimised can come back maximised.
void minimize(Window& window) {
    window.style |= WS_MINIMIZE;
}

void maximize(Window& window) {
    window.style &= ~WS_MINIMIZE;
    // The rectangle is saved only on the way into the maximised state; saving it again on a
    // repeated call would overwrite it with the maximised rectangle, and restore could no longer
    // bring back the former place.
    if (!isMaximized(window)) {
        window.restoreRect = window.rect;
        window.style |= WS_MAXIMIZE;
    }
    window.rect = maximizedRect(window);
}

// A minimised window keeps its rectangle, so restoring it only clears the state; a maximised
// one gets back the rectangle it had before.
void restore(Window& window) {
    // One step for each call: a window both minimised and maximised first loses WS_MINIMIZE and is
    // maximised again, and only a second call brings back restoreRect.
    if (isMinimized(window)) {
        window.style &= ~WS_MINIMIZE;
    } else if (isMaximized(window)) {
        window.style &= ~WS_MAXIMIZE;
        window.rect = window.restoreRect;
    }
}

bool commandActivates(int command) {
    switch (command) {
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
        return true;
    default:
        return false;
    }
}

void placeInZOrder(Window& window, HWND insertAfter) {
    auto& siblings = siblingsOf(window);
    // A window placed after itself keeps its position. Without this check it would be erased
    // first, then not be found, and so land at the top.
    if (insertAfter == window.handle) {
        return;
    }
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window.handle), siblings.end());
    auto place = siblings.begin();
    if (insertAfter == HWND_BOTTOM) {
        place = siblings.end();
    } else if (insertAfter != HWND_TOP) {
        place = std::find(siblings.begin(), siblings.end(), insertAfter);
        // The order is topmost first, so "after" means one position further down: with A, B, C,
        // placing C after A first leaves A, B and then gives A, C, B. A handle that is not among
        // the siblings puts the window on top.
        place = place == siblings.end() ? siblings.begin() : place + 1;
    }
    siblings.insert(place, window.handle);
}

} // namespace

bool showWindow(HWND handle, int command, bool activate) {
    Window* window = findWindow(handle);
    if (!window) {
        return false;
    }
    bool wasVisible = window->style & WS_VISIBLE;
    changeWindow(*window, [command](Window& w) {
        switch (command) {
        case SW_HIDE:
            w.style &= ~WS_VISIBLE;
            // Returns before WS_VISIBLE is set below; a hidden window keeps its minimised or
            // maximised state for the next show.
            return;
        case SW_SHOWNORMAL:
        case SW_SHOWNOACTIVATE:
        case SW_RESTORE:
            restore(w);
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            minimize(w);
            break;
        case SW_SHOWMAXIMIZED:
            maximize(w);
            break;
        default: // SW_SHOW, SW_SHOWNA
            break;
        }
        w.style |= WS_VISIBLE;
    });
    // Looked up again because the window may have been destroyed during changeWindow. Children
    // stop here too, without touching activation.
    window = findWindow(handle);
    if (!window || !isTopLevel(*window)) {
        return wasVisible;
    }
    if (activate && commandActivates(command) && (window->style & WS_VISIBLE)) {
        activateShownWindow(handle);
    } else if (command == SW_MINIMIZE) {
        // Runs even when activate is false, so a minimise from the screen's input events also
        // comes here. SW_SHOWMINNOACTIVE reaches neither branch.
        minimizedWindowLeavesActivation(handle);
    }
    return wasVisible;
}

void setClientOnScreen(HWND handle, const RECT& client) {
    Window* window = findWindow(handle);
    if (!window) {
        return;
    }
    changeWindow(*window, [&client](Window& w) {
        RECT outer = grow(client, frameOf(w.style));
        // Where the parent's client area starts on the screen.
        POINT onScreen = clientOriginOnScreen(w);
        POINT local = clientOrigin(w);
        // The offset turns screen coordinates into the parent's client coordinates, which rect is
        // kept in: if x is 130 on the screen and 30 locally, dx is 100, and an outer left of 222
        // is stored as 122.
        LONG dx = onScreen.x - local.x;
        LONG dy = onScreen.y - local.y;
        w.rect = {outer.left - dx, outer.top - dy, outer.right - dx, outer.bottom - dy};
    });
}

} // namespace standin::win32

using namespace standin::win32;

BOOL WINAPI ShowWindow(HWND hWnd, int command) {
    return showWindow(hWnd, command, true);
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* window = findWindow(hWnd);
    if (!window) {
        return FALSE;
    }
    if (!(flags & SWP_NOZORDER)) {
        placeInZOrder(*window, insertAfter);
    }
    changeWindow(*window, [=](Window& w) {
        if (!(flags & SWP_NOMOVE)) {
            // A move carries the present width and height along; the size step below then measures
            // from the new left and top. Negative sizes become zero there: x 10 with cx -5 gives
            // left 10 and right 10.
            w.rect = {x, y, x + (w.rect.right - w.rect.left), y + (w.rect.bottom - w.rect.top)};
        }
        if (!(flags & SWP_NOSIZE)) {
            w.rect.right = w.rect.left + std::max(cx, 0);
            w.rect.bottom = w.rect.top + std::max(cy, 0);
        }
        if (flags & SWP_SHOWWINDOW) {
            w.style |= WS_VISIBLE;
        }
        if (flags & SWP_HIDEWINDOW) {
            w.style &= ~WS_VISIBLE;
        }
    });
    window = findWindow(hWnd);
    if (window && (flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE) && isTopLevel(*window)) {
        activateShownWindow(hWnd);
    }
    return TRUE;
}

LONG WINAPI SetWindowLongA(HWND hWnd, int index, LONG value) {
    Window* window = findWindow(hWnd);
    // Other indexes change nothing and return 0, which can also be a real previous value.
    if (!window || (index != GWL_STYLE && index != GWL_EXSTYLE)) {
        return 0;
    }
    LONG previous = LONG(index == GWL_STYLE ? window->style : window->exStyle);
    changeWindow(*window, [=](Window& w) { (index == GWL_STYLE ? w.style : w.exStyle) = value; });
    return previous;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int index) {
    Window* window = findWindow(hWnd);
    if (!window) {
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        return LONG(window->style);
    case GWL_EXSTYLE:
        return LONG(window->exStyle);
    default:
        return 0;
    }
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT rect) {
    Window* window = findWindow(hWnd);
    if (!window || !rect) {
        return FALSE;
    }
    *rect = outerOnScreen(*window);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT rect) {
    Window* window = findWindow(hWnd);
    if (!window || !rect) {
        return FALSE;
    }
    Size size = clientSize(*window);
    *rect = {0, 0, size.width, size.height};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT point) {
    Window* window = findWindow(hWnd);
    if (!window || !point) {
        return FALSE;
    }
    POINT origin = clientOriginOnScreen(*window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    Window* window = findWindow(hWnd);
    // Every window up to the top-level one needs WS_VISIBLE. A destroyed window on the way ends
    // the loop with null and gives FALSE.
    for (; window; window = findWindow(window->parent)) {
        if (!(window->style & WS_VISIBLE)) {
            return FALSE;
        }
        if (!window->parent) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
    Window* window = findWindow(hWnd);
    return window && isMinimized(*window);
}
