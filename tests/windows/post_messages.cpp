// post-messages: another program's messages for the demo. Finds the demo's window by its title
// and its render child by class, and posts them random messages (those of the reliability tests'
// message source, which leaves out the ones that rightly end the program), a few at a time,
// more slowly than the demo takes them.
//
//   post-messages COUNT SEED
//
// Prints how many were posted and how many Windows refused (messages that carry pointers cannot
// be posted). A main window left minimised is restored at the end, as the taskbar would. Exit code
// 0 when all were posted or refused, 1 when no demo window was found, 2 when a window went away or
// a post failed otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: post-messages COUNT SEED\n", stderr);
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    hostile::MessageSource source(std::strtoull(argv[2], nullptr, 10));

    HWND main = FindDemoWindow();
    HWND child = main ? FindWindowExA(main, nullptr, "MDIClient", nullptr) : nullptr;
    if (!main || !child) {
        std::fprintf(stderr, "post-messages: no demo window (%p, %p)\n", (void*)main, (void*)child);
        return 1;
    }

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
    // A window that the messages minimised takes no keys until it is restored: the taskbar
    // restores it so when the user clicks its button.
    const bool minimized = IsIconic(main);
    if (minimized) {
        PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    std::printf("posted %ld, refused %ld, queue full %ld times%s\n", posted, refused, full,
                minimized ? ", then restored the minimised window" : "");
    return 0;
}
