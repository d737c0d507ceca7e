// The screen's input events as the message queue sees them: key messages to the focus window,
// WM_ACTIVATEAPP and WM_ACTIVATE on a change of activation, the user's close, minimise, restore and
// resize of a window, WM_DISPLAYCHANGE when the screen's resolution changes, and the user's answer
// to a message box.
#include "screen/screen.h"
#include "activation.h"
#include "changes.h"
#include "keyboard.h"
#include "placement.h"
#include "queue.h"
#include "state.h"

namespace standin::win32 {

namespace {

// The top-level window an event names, or the foreground window for an event that names none.
HWND windowOf(const InputEvent& event) {
    if (event.window == 0) {
        return foregroundOrFirstWindow();
    }
    Window* window = findWindow(reinterpret_cast<HWND>(event.window));
    return window && isTopLevel(*window) ? window->handle : nullptr;
}

void handleKey(const InputEvent& event) {
    HWND target = GetFocus();
    if (!target) {
        target = foregroundOrFirstWindow();
    }
    MSG message = keyMessage(event, target);
    if (target) {
        queueInput(message);
    }
}

void handleEvent(const InputEvent& event) {
    switch (event.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp:
        handleKey(event);
        return;
    case InputKind::Activate:
    case InputKind::Deactivate:
        screenReportsActivation(event.kind == InputKind::Activate,
                                event.click ? WA_CLICKACTIVE : WA_ACTIVE);
        return;
    case InputKind::BoxDismissed:
        if (!windowSystem().boxesAnswered.empty()) {
            windowSystem().boxesAnswered.back() = true;
        }
        return;
    case InputKind::ScreenResized:
        // A new display mode: Direct3D's devices made before it are lost from now on.
        ++windowSystem().displayModeChanges;
        // Whether a window covers the screen depends on the screen's size.
        for (HWND window : liveTopLevelWindows()) {
            showOnScreen(*findWindow(window));
        }
        for (HWND window : liveTopLevelWindows()) {
            sendMessage(window, WM_DISPLAYCHANGE, 32,
                        MAKELPARAM(WORD(event.width), WORD(event.height)));
        }
        return;
    default:
        break;
    }
    HWND window = windowOf(event);
    if (!window) {
        return;
    }
    switch (event.kind) {
    case InputKind::Close:
        queueInput({window, WM_SYSCOMMAND, SC_CLOSE, 0, 0, {}});
        return;
    case InputKind::Minimize:
        showWindow(window, SW_MINIMIZE, false);
        return;
    case InputKind::Restore:
        showWindow(window, SW_RESTORE, false);
        userActivates(window);
        return;
    case InputKind::Resize:
        setClientOnScreen(window, event.rect);
        return;
    default:
        return;
    }
}

} // namespace

int takeInputEvents() {
    int taken = 0;
    InputEvent event;
    while (screen().pollEvent(event)) {
        handleEvent(event);
        ++taken;
    }
    return taken;
}

} // namespace standin::win32
