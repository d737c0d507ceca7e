#include "terminal/pty_demo.h"

#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

namespace demo_test {

pid_t StartDemoOnPty(int columns, int rows, int& master, bool trueColour) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    const pid_t demo = forkpty(&master, nullptr, nullptr, &size);
    if (demo == 0) {
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "TMUX", "STY", "DEMO_TERMINAL_COLOURS"}) {
            unsetenv(name);
        }
        setenv("TERM", "xterm-256color", 1);
        if (trueColour) {
            setenv("COLORTERM", "truecolor", 1);
        } else {
            unsetenv("COLORTERM");
        }
        execl(DEMO_PROGRAM, DEMO_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    return demo;
}

} // namespace demo_test
