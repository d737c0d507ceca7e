// The built demo started on a pseudo-terminal, as on a terminal with no display around it.
#pragma once

#include <sys/types.h>

namespace demo_test {

// Starts the demo on a new pseudo-terminal of `columns` x `rows` cells, with neither an X nor a
// Wayland display and the environment of a true-colour xterm (or, without `trueColour`, a
// 256-colour one); gives the terminal's end in `master`. Returns the demo's process id, or -1
// when no pseudo-terminal can be had.
pid_t StartDemoOnPty(int columns, int rows, int& master, bool trueColour = true);

} // namespace demo_test
