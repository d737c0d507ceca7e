/*
 * Creates the main window and turns its messages into global state that a main loop can poll. The
 * constructor registers the class, then creates and shows the window. After that, each
 * HandleMessages call passes at most one queued message to WindowProc, which records held keys and
 * activation and runs the full-screen toggle. The toggle arrives as an accelerator command, not
 * through the key table.
 */
#include "app/window.h"

BYTE g_keys[256];
bool g_active;
bool g_fullscreen;
RECT g_windowRect;
HACCEL g_accel;

namespace {

const char kClassName[] = "CWindow";

// The flag flips first, so each branch sets up the state just entered. The outer rectangle must be
// read before the style and size change, since it is what the way back restores.
void ToggleFullscreen(HWND hWnd) {
    g_fullscreen = !g_fullscreen;
    if (g_fullscreen) {
        ShowCursor(FALSE);
        GetWindowRect(hWnd, &g_windowRect);
        SetWindowLongA(hWnd, GWL_STYLE, WS_POPUP);
        ShowWindow(hWnd, SW_SHOWMAXIMIZED);
        SetWindowPos(hWnd, HWND_TOP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                     GetSystemMetrics(SM_CYSCREEN), SWP_SHOWWINDOW);
    } else {
        ShowCursor(TRUE);
        SetWindowLongA(hWnd, GWL_STYLE, WS_OVERLAPPEDWINDOW);
        ShowWindow(hWnd, SW_SHOW);
        // SetWindowPos takes a size, not a far corner: left 188 and right 836 give a width of 648.
        SetWindowPos(hWnd, HWND_TOP, g_windowRect.left, g_windowRect.top,
                     g_windowRect.right - g_windowRect.left, g_windowRect.bottom - g_windowRect.top,
                     SWP_SHOWWINDOW);
    }
}

void SetKey(WPARAM wParam, BYTE down) {
    // Any program can post a key message; codes past the table are not keys.
    WORD key = LOWORD(wParam);
    if (key < sizeof g_keys) {
        g_keys[key] = down;
    }
}

} // namespace

LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        PostMessageA(hWnd, WM_QUIT, 0, 0);
        return 0;
    case WM_ACTIVATEAPP:
        g_active = wParam != 0;
        return 0;
    case WM_KEYDOWN:
        // Auto-repeat only writes 1 again. Keys pressed with Alt held arrive as WM_SYSKEYDOWN and
        // take the default path, leaving the table unchanged.
        SetKey(wParam, 1);
        return 0;
    case WM_KEYUP:
        SetKey(wParam, 0);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kToggleFullscreenCommand && g_active) {
            ToggleFullscreen(hWnd);
        }
        return 0;
    default:
        return DefWindowProcA(hWnd, message, wParam, lParam);
    }
}

CWindow::CWindow(const char* title, int clientWidth, int clientHeight) {
    hInstance = GetModuleHandleA(nullptr);

    WNDCLASSA windowClass;
    if (!GetClassInfoA(hInstance, kClassName, &windowClass)) {
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 0;
        windowClass.hInstance = hInstance;
        windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kClassName;
    }
    if (!RegisterClassA(&windowClass)) {
        Error("Couldn`t register windows class");
    }

    g_accel = LoadAcceleratorsA(hInstance, MAKEINTRESOURCEA(kAcceleratorTable));

    // CreateWindowExA expects the outer size, so the borders count twice and the caption once:
    // with 4-pixel borders, 640 becomes 648.
    int outerWidth = clientWidth + 2 * GetSystemMetrics(SM_CXFRAME);
    int outerHeight =
        clientHeight + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    // An arithmetic shift: a window larger than the screen is placed half off it, rounding
    // toward minus infinity.
    int x = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) >> 1;
    // For example, an outer height of 507 on a 480-line screen gives -27 >> 1 = -14.
    int y = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) >> 1;

    hWnd = CreateWindowExA(0, kClassName, title, WS_OVERLAPPEDWINDOW, x, y, outerWidth, outerHeight,
                           nullptr, nullptr, hInstance, nullptr);
    if (!hWnd) {
        Error("Couldn`t create window");
    }

    ShowWindow(hWnd, SW_SHOW);
    SetFocus(hWnd);
}

CWindow::~CWindow() {
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    DestroyWindow(hWnd);
    UnregisterClassA(kClassName, hInstance);
}

bool CWindow::HandleMessages() {
    MSG message;
    // The message is only peeked at, so that GetMessageA removes it and returns 0 for WM_QUIT.
    if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        // On a match the command reaches WindowProc before the keystroke itself is taken.
        TranslateAcceleratorA(hWnd, g_accel, &message);
        if (!GetMessageA(&message, nullptr, 0, 0)) {
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
        return true;
    }
    if (!g_active) {
        // Sleeps until a new message arrives, so an inactive program does not spin through its
        // loop.
        WaitMessage();
    }
    return true;
}

void CWindow::Error(const char* message) {
    MessageBoxA(nullptr, message, "Error", MB_OK);
    PostQuitMessage(0);
}
