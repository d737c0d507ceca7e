// post-messages: another program's messages for the demo. Finds the demo's window by its title
// and its render child by class, and posts them messages:
//
//   post-messages random COUNT SEED   random messages (those of the reliability tests' message
//                                     source, which leaves out the ones that rightly end the
//                                     program), a few at a time, more slowly than the demo takes
//                                     them; prints how many were posted and how many Windows
//                                     refused (messages that carry pointers cannot be posted),
//                                     and whether the main window is left minimised
//   post-messages activate-child      WM_ACTIVATE to the render child, as any program may post it
//   post-messages restore             what the taskbar does when the user clicks the button of
//                                     a minimised window: restores it and brings it to the front
//   post-messages focus               prints which of the demo's windows has the keyboard focus:
//                                     "main", "child" or "none"
//
// Exit code 0 when it did what it was asked, 1 when no demo window was found, 2 on a wrong
// command line or when a window went away or a post failed otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "reliability/hostile_messages.h"

namespace {

const char kTitle[] = "DirectX Demo (Alt+Enter=Fullscreen)";

HWND FindDemoWindow() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (HWND window = FindWindowA(nullptr, kTitle)) {
            return window;
        }
        Sleep(100);
    }
    return nullptr;
}

int PostRandom(HWND main, HWND child, long count, unsigned long long seed) {
    hostile::MessageSource source(seed);
    long posted = 0, refused = 0, full = 0;
    while (posted + refused < count) {
        for (HWND window : {main, child, main, child}) {
            hostile::Message m = source.Next();
            if (PostMessageA(window, m.message, WPARAM(m.wParam), LPARAM(m.lParam))) {
                ++posted;
                continue;
            }
            const DWORD error = GetLastError();
            if (error == ERROR_MESSAGE_SYNC_ONLY) {
                ++refused;
            } else if (error == ERROR_NOT_ENOUGH_QUOTA) {
                ++full; // the queue is full: give the demo time
                Sleep(200);
            } else {
                std::fprintf(stderr,
                             "post-messages: message 0x%04x to %p failed with error %lu after "
                             "%ld posts\n",
                             m.message, (void*)window, error, posted);
                return 2;
            }
        }
        // Four messages every 100 ms, fewer than the demo takes: it takes one a frame, and draws
        // 100 frames a second when active, fewer when inactive and under a Direct3D trace. A
        // faster poster leaves a backlog that keys typed afterwards wait behind.
        Sleep(100);
    }
    std::printf("posted %ld, refused %ld, queue full %ld times%s\n", posted, refused, full,
                IsIconic(main) ? ", the window left minimised" : "");
    return 0;
}

// The taskbar's click on a minimised window's button.
void Restore(HWND main) {
    if (IsIconic(main)) {
        PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    SetForegroundWindow(main);
}

const char* FocusName(HWND main, HWND child) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) || !info.hwndFocus) {
        return "none";
    }
    return info.hwndFocus == main ? "main" : info.hwndFocus == child ? "child" : "other";
}

} // namespace

int main(int argc, char** argv) {
    const bool random = argc == 4 && std::strcmp(argv[1], "random") == 0;
    const bool single =
        argc == 2 && (std::strcmp(argv[1], "activate-child") == 0 ||
                      std::strcmp(argv[1], "restore") == 0 || std::strcmp(argv[1], "focus") == 0);
    if (!random && !single) {
        std::fputs("usage: post-messages random COUNT SEED | activate-child | restore | focus\n",
                   stderr);
        return 2;
    }
    HWND main = FindDemoWindow();
    HWND child = main ? FindWindowExA(main, nullptr, "MDIClient", nullptr) : nullptr;
    if (!main || !child) {
        std::fprintf(stderr, "post-messages: no demo window (%p, %p)\n", (void*)main, (void*)child);
        return 1;
    }
    if (random) {
        return PostRandom(main, child, std::strtol(argv[2], nullptr, 10),
                          std::strtoull(argv[3], nullptr, 10));
    }
    if (std::strcmp(argv[1], "activate-child") == 0) {
        return PostMessageA(child, WM_ACTIVATE, WA_ACTIVE, 0) ? 0 : 2;
    }
    if (std::strcmp(argv[1], "restore") == 0) {
        Restore(main);
        return 0;
    }
    std::printf("%s\n", FocusName(main, child));
    return 0;
}
