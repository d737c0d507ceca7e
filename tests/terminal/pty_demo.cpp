/*
 * Forks a child on a new pseudo-terminal of the given size and replaces it there with the demo,
 * while the parent gets the child's id.
 */
#include "terminal/pty_demo.h"

#include <pty.h>
#include <unistd.h>

#include <cstdlib>

namespace demo_test {

pid_t StartDemoOnPty(int columns, int rows, int& master) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    const pid_t demo = forkpty(&master, nullptr, nullptr, &size);
    if (demo == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        execl(DEMO_PROGRAM, DEMO_PROGRAM, static_cast<char*>(nullptr));
        // Reached only when execl fails.
        _exit(127);
    }
    return demo;
}

} // namespace demo_test
