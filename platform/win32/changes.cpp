// WM_MOVE and WM_SIZE after a window changes, and the screen's copy of each top-level window.
#include "changes.h"

#include "screen/screen.h"
#include "rect.h"
#include "geometry.h"

namespace standin::win32 {

namespace {

// Compares a window before and after a change and passes on what differs. The caller takes an
// Appearance, alters the window and calls windowChanged, which takes a second one and from the two
// decides whether to update the screen, send WM_MOVE and send WM_SIZE, in that order. Both
// messages pack their pair of numbers into 16-bit halves, so an x of -1 travels as 0xFFFF.
LPARAM pointParam(LONG x, LONG y) {
    return MAKELPARAM(WORD(x), WORD(y));
}

// Minimised is tested first, so a window with both styles reports SIZE_MINIMIZED.
WPARAM sizeKind(const Window& window) {
    if (isMinimized(window)) {
        return SIZE_MINIMIZED;
    }
    return isMaximized(window) ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// A pop-up window whose client area covers the screen is the program's full-screen form; any
// other window without a caption or a sizing frame is simply borderless.
WindowForm formOf(const Window& window, const RECT& client) {
    // Overhang counts as covering: on a 640 by 480 screen a client area from (-4, -4) to (644,
    // 484) passes, one whose right edge is 639 does not.
    const bool coversScreen = client.left <= 0 && client.top <= 0 &&
                              client.right >= screen().width() &&
                              client.bottom >= screen().height();
    if ((window.style & WS_POPUP) && coversScreen) {
        return WindowForm::CoversScreen;
    }
    return (window.style & (WS_CAPTION | WS_THICKFRAME)) ? WindowForm::Framed
                                                         : WindowForm::Borderless;
}

} // namespace

Appearance appearanceOf(const Window& window) {
    return {outerOnScreen(window), clientOnScreen(window), clientOrigin(window), window.style};
}

void showOnScreen(const Window& window) {
    WindowState state;
    state.id = idOf(window.handle);
    state.title = window.title;
    state.outer = outerOnScreen(window);
    state.client = clientOnScreen(window);
    state.form = formOf(window, state.client);
    // Depends on the form set above: a full-screen pop-up is not resizable even with a sizing
    // frame.
    state.resizable = state.form == WindowForm::Framed && (window.style & WS_THICKFRAME);
    state.visible = window.style & WS_VISIBLE;
    state.minimized = window.style & WS_MINIMIZE;
    state.blackBackground = window.blackBackground;
    screen().updateWindow(state);
}

void sendMove(const Window& window) {
    POINT origin = clientOrigin(window);
    sendMessage(window.handle, WM_MOVE, 0, pointParam(origin.x, origin.y));
}

void sendSize(const Window& window) {
    Size size = clientSize(window);
    sendMessage(window.handle, WM_SIZE, sizeKind(window), pointParam(size.width, size.height));
}

void windowChanged(HWND handle, const Appearance& before) {
    Window* window = findWindow(handle);
    if (!window) {
        return;
    }
    Appearance after = appearanceOf(*window);
    const DWORD states = WS_MINIMIZE | WS_MAXIMIZE;
    bool moved = after.clientOrigin.x != before.clientOrigin.x ||
                 after.clientOrigin.y != before.clientOrigin.y;
    // Minimising or maximising counts as a new size even at equal dimensions, because WM_SIZE also
    // carries the kind.
    bool sized = rectWidth(after.client) != rectWidth(before.client) ||
                 rectHeight(after.client) != rectHeight(before.client) ||
                 (after.style & states) != (before.style & states);
    bool looksDifferent = !sameRect(after.outer, before.outer) ||
                          !sameRect(after.client, before.client) || after.style != before.style;
    // The screen is told before the window, since handlers of the messages below may change the
    // window again and that newer state must reach the screen last.
    if (looksDifferent && isTopLevel(*window)) {
        showOnScreen(*window);
    }
    if (moved) {
        sendMove(*window);
    }
    if (sized) {
        sendSize(*window);
    }
}

} // namespace standin::win32
