// The built demo started on a pseudo-terminal, as on a terminal with no display around it.
#pragma once

#include <sys/types.h>
#include <termios.h>

namespace demo_test {

// Starts the demo on a new pseudo-terminal of `columns` x `rows` cells, with neither an X nor a
// Wayland display and the environment of a true-colour xterm (or, without `trueColour`, a
// 256-colour one); gives the terminal's end in `master`, and in `modesBefore`, where given, the
// terminal's modes as they were before the demo started; `argument`, where given, is the demo's
// one argument. Returns the demo's process id, or -1 when no pseudo-terminal can be had.
pid_t StartDemoOnPty(int columns, int rows, int& master, bool trueColour = true,
                     termios* modesBefore = nullptr, const char* argument = nullptr);

} // namespace demo_test
