// MessageBoxA with its modal loop: while the box is up the loop hands the thread's messages to
// their windows, and a quit request ends the box, as on Windows.
#include <windows.h>

#include <string>

#include "screen/screen.h"
#include "queue.h"
#include "state.h"

namespace standin::win32 {

namespace {

bool isKeyboardMessage(const MSG& message) {
    return message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST;
}

// Runs the loop of the box the screen has up, the innermost of `system.boxesAnswered`, until the
// user answers it or a quit request ends it.
void runModalLoop(WindowSystem& system) {
    const std::size_t box = system.boxesAnswered.size() - 1;
    for (;;) {
        takeInputEvents();
        if (system.boxesAnswered[box]) {
            return; // what came after the answer waits for the caller's loop
        }
        MSG message;
        if (!takeMessage(message, nullptr, 0, 0, true)) {
            screen().waitEvent();
            continue;
        }
        if (message.message == WM_QUIT) {
            // The box ends, and the quit request is left for the caller's loop.
            screen().closeMessageBox();
            PostQuitMessage(int(message.wParam));
            return;
        }
        // The keyboard belongs to the box while it is up.
        if (!isKeyboardMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

} // namespace

} // namespace standin::win32

using namespace standin::win32;

// A quit request already pending ends the box as soon as it opens, and one that arrives while the
// box is up ends it then; either way the box's one button, OK, is the result, and the request
// stays pending.
int WINAPI MessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string shownCaption = caption ? caption : "Error";
    const std::string shownText = text ? text : "";
    standin::Screen& screen = standin::screen();
    WindowSystem& system = windowSystem();
    if (system.quitRequested) {
        if (screen.openMessageBox(shownCaption, shownText, type)) {
            screen.closeMessageBox();
        }
        return IDOK;
    }
    if (!screen.openMessageBox(shownCaption, shownText, type)) {
        // A screen whose boxes wait for the user by themselves: nothing else runs meanwhile.
        screen.messageBox(shownCaption, shownText, type);
        return IDOK;
    }
    system.boxesAnswered.push_back(false);
    runModalLoop(system);
    system.boxesAnswered.pop_back();
    return IDOK;
}
