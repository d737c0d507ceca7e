// DefWindowProcA: closing (WM_CLOSE, SC_CLOSE, Alt+F4), minimising and restoring from the system
// commands, the focus for an activated window; every other message is answered with 0.
#include <windows.h>

#include "state.h"

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    standin::win32::messageHandedOn(standin::win32::Delivery::DefaultProcedure, hWnd, message,
                                    wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
        return TRUE; // creation goes on
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_ACTIVATE:
        // An activated window that is not minimised takes the keyboard focus.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hWnd)) {
            SetFocus(hWnd);
        }
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hWnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hWnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hWnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (DWORD(lParam) & (1u << 29))) {
            SendMessageA(standin::win32::rootOf(hWnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    default:
        return 0;
    }
}
