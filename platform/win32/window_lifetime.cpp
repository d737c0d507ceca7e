// Creating and destroying windows: CreateWindowExA, DestroyWindow, IsWindow, GetParent and
// GetWindowTextA.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "faults.h"
#include "screen/screen.h"
#include "activation.h"
#include "changes.h"
#include "classes.h"
#include "geometry.h"
#include "placement.h"
#include "state.h"

namespace standin::win32 {

namespace {

// Drops the handle from the list CreateWindowExA put it in; a handle that is not there changes
// nothing.
void unlinkFromSiblings(Window& window) {
    auto& siblings = siblingsOf(window);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window.handle), siblings.end());
}

// Marks the window and its descendants before the first destroy message goes out. DestroyWindow
// refuses a marked window, so a handler that calls it again, on this window or a child, can't
// start a second teardown.
void markDestroying(Window& window) {
    window.destroying = true;
    for (HWND child : window.children) {
        if (Window* w = findWindow(child)) {
            markDestroying(*w);
        }
    }
}

// WM_DESTROY goes to a window before its children, and WM_NCDESTROY to the children first.
void sendDestroy(HWND handle) {
    sendMessage(handle, WM_DESTROY, 0, 0);
    if (Window* window = findWindow(handle)) {
        // The handlers run by the recursion may change the children, so the loop walks a copy of
        // the list.
        for (HWND child : std::vector<HWND>(window->children)) {
            sendDestroy(child);
        }
    }
}

// Takes the subtree apart from the leaves up. It can also be called alone, as CreateWindowExA
// does, and then no WM_DESTROY is sent.
void release(HWND handle) {
    Window* window = findWindow(handle);
    if (!window) {
        return;
    }
    for (HWND child : std::vector<HWND>(window->children)) {
        release(child);
    }
    // Sent while the window is still alive and linked; the record is marked dead only after the
    // handler returns.
    sendMessage(handle, WM_NCDESTROY, 0, 0);
    window->alive = false;
    window->style &= ~WS_VISIBLE;
    unlinkFromSiblings(*window);
    forgetDestroyedWindow(*window);
    if (isTopLevel(*window)) {
        screen().removeWindow(idOf(handle));
    }
}

// Checked before a window record exists, so a refusal needs no cleanup and sends no message.
bool createParametersFit(const WindowClass& windowClass, DWORD style, Window* parent,
                         LPVOID param) {
    if ((style & WS_CHILD) && !parent) {
        return false;
    }
    if (windowClass.needsClientCreateStruct && (!param || !parent)) {
        return false;
    }
    return true;
}

// Minimised wins when both bits are set: WS_MINIMIZE | WS_MAXIMIZE gives SW_SHOWMINIMIZED.
int showCommandFor(DWORD style) {
    if (style & WS_MINIMIZE) {
        return SW_SHOWMINIMIZED;
    }
    return style & WS_MAXIMIZE ? SW_SHOWMAXIMIZED : SW_SHOW;
}

} // namespace

} // namespace standin::win32

using namespace standin::win32;

// Adds and links the window first, then tells its procedure. Each message can run code that
// destroys the window, so from WM_NCCREATE on it is reached through its handle and looked up
// again.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    const WindowClass* windowClass = findClassForWindow(className, instance);
    Window* parentWindow = findWindow(parent);
    // A null parent is allowed; a parent handle that finds no window is not.
    if (!windowClass || (parent && !parentWindow)) {
        return nullptr;
    }
    if (!createParametersFit(*windowClass, style, parentWindow, param)) {
        return nullptr;
    }
    bool child = style & WS_CHILD;
    if (!child && standin::faultInjected(standin::Fault::CreateWindow)) {
        return nullptr;
    }

    Window& window = addWindow();
    HWND handle = window.handle;
    window.classAtom = windowClass->atom;
    window.className = windowClass->name;
    window.procedure = windowClass->description.lpfnWndProc;
    window.blackBackground =
        windowClass->description.hbrBackground == static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window.title = windowName ? windowName : "";
    // Visibility and the minimised or maximised state come from showing the window below.
    window.style = style & ~DWORD(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    window.exStyle = exStyle;
    // A window without WS_CHILD drops its parent here, so GetParent gives null for it, though the
    // create structure still carries the argument.
    window.parent = child ? parent : nullptr;
    // A negative size counts as zero: x = 10 with width = -5 gives left and right both 10.
    window.rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    window.restoreRect = window.rect;
    siblingsOf(window).insert(siblingsOf(window).begin(), handle);
    if (!child) {
        showOnScreen(window);
    }

    // Carries the caller's own arguments, not the adjusted record: the style still has WS_VISIBLE
    // and a negative size stays negative.
    CREATESTRUCTA create{param, instance, menu,        parent,     height,    width,
                         y,     x,        LONG(style), windowName, className, exStyle};
    LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    if (!sendMessage(handle, WM_NCCREATE, 0, createParam)) {
        // Refused at WM_NCCREATE, the window gets WM_NCDESTROY alone. A refusal at WM_CREATE goes
        // through DestroyWindow and sends WM_DESTROY as well.
        release(handle);
        return nullptr;
    }
    if (sendMessage(handle, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    Window* created = findWindow(handle);
    if (!created) {
        return nullptr; // destroyed while it was being created
    }
    sendMove(*created);
    sendSize(*created);
    if (style & WS_VISIBLE) {
        showWindow(handle, showCommandFor(style), true);
    }
    // Showing the window sends messages too, so it may be gone by now.
    return findWindow(handle) ? handle : nullptr;
}

// Works in two passes, so that the whole tree has heard WM_DESTROY before any window in it is
// released. Fails for an unknown handle and for a window already being destroyed.
BOOL WINAPI DestroyWindow(HWND hWnd) {
    Window* window = findWindow(hWnd);
    if (!window || window->destroying) {
        return FALSE;
    }
    markDestroying(*window);
    sendDestroy(hWnd);
    release(hWnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
    return findWindow(hWnd) != nullptr;
}

HWND WINAPI GetParent(HWND hWnd) {
    Window* window = findWindow(hWnd);
    return window ? window->parent : nullptr;
}

// maxCount includes the terminator: the title "Torus" with maxCount 4 gives "Tor" and returns 3.
// An unknown window gives an empty string and 0.
int WINAPI GetWindowTextA(HWND hWnd, LPSTR text, int maxCount) {
    if (!text || maxCount <= 0) {
        return 0;
    }
    Window* window = findWindow(hWnd);
    std::size_t length =
        window ? std::min(window->title.size(), std::size_t(maxCount - 1)) : std::size_t(0);
    if (window) {
        std::memcpy(text, window->title.data(), length);
    }
    text[length] = '\0';
    return int(length);
}
