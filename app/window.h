// The main window: its class, the message pump, the keyboard table and the full-screen toggle.
#pragma once

#include <windows.h>

// Written by WindowProc, read by the main loop.
extern BYTE g_keys[256]; // 1 from a key's WM_KEYDOWN until its WM_KEYUP
extern bool g_active;    // the application is the active one
extern bool g_fullscreen;
extern RECT g_windowRect; // the framed window's outer rectangle, kept while full screen
extern HACCEL g_accel;

// The accelerator table of the executable's resources and the command it sends.
const int kAcceleratorTable = 100;
const int kToggleFullscreenCommand = 101;

class CWindow {
  public:
    CWindow(const char* title, int clientWidth, int clientHeight);
    ~CWindow();

    // One pump step: false once it has taken WM_QUIT.
    bool HandleMessages();
    // Shows a modal error box and requests quit; usable before the window exists.
    static void Error(const char* message);

    HWND hWnd;
    HINSTANCE hInstance;
};

LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
