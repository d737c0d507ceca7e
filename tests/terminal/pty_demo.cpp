/*
 * Opens a pseudo-terminal of the given size and forks; the child makes the slave end its
 * controlling terminal and standard streams, sets its own environment and becomes the demo. The
 * parent keeps the master end, which the caller has to close. A failed exec is not seen as -1 but
 * as the child's exit code 127.
 */
#include "terminal/pty_demo.h"

#include <pty.h>
#include <utmp.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

namespace demo_test {

pid_t StartDemoOnPty(int columns, int rows, int& master, bool trueColour, termios* modesBefore,
                     const char* argument) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        return -1;
    }
    // Read before the demo runs: once it has started it may have taken the terminal already.
    if (modesBefore && tcgetattr(slave, modesBefore) != 0) {
        close(master);
        close(slave);
        return -1;
    }
    const pid_t demo = fork();
    if (demo == 0) {
        close(master);
        if (login_tty(slave) != 0) {
            _exit(126);
        }
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "TMUX", "STY",
                                 "DEMO_TERMINAL_COLOURS", "DEMO_TERMINAL_PICTURE"}) {
            unsetenv(name);
        }
        setenv("TERM", "xterm-256color", 1);
        if (trueColour) {
            setenv("COLORTERM", "truecolor", 1);
        } else {
            unsetenv("COLORTERM");
        }
        execl(DEMO_PROGRAM, DEMO_PROGRAM, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this copy left open, the master would not report a hang-up once the demo has gone.
    close(slave);
    if (demo < 0) {
        close(master);
    }
    return demo;
}

} // namespace demo_test
