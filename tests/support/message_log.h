// A window procedure that logs every message it gets before passing it to DefWindowProcA, for
// tests that check which messages the window system sends and in what order.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

namespace test_support {

struct LoggedMessage {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<LoggedMessage>& messageLog() {
    static std::vector<LoggedMessage> log;
    return log;
}

inline LRESULT CALLBACK loggingProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    messageLog().push_back({hWnd, message, wParam, lParam});
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// The logged messages of one kind, in order.
inline std::vector<LoggedMessage> logged(UINT message) {
    std::vector<LoggedMessage> found;
    std::copy_if(messageLog().begin(), messageLog().end(), std::back_inserter(found),
                 [message](const LoggedMessage& m) { return m.message == message; });
    return found;
}

// Registers a class of that name whose windows log their messages.
inline ATOM registerLoggingClass(const char* name, HBRUSH background = nullptr) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = loggingProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return RegisterClassA(&windowClass);
}

} // namespace test_support
