// Start-up's reading of the command line: which screen to open, or a reason to end at once.
#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "screen/screen.h"
#include "screen_table.h"

namespace standin {

struct Startup {
    std::unique_ptr<Screen> screen; // null when the program ends without running
    int exitCode = 0;               // the exit code when it does
};

// `arguments` are the command line's words after the program's name. Without --screen=NAME the
// first screen that can run here is opened. --help prints the usage and the screens on `out`;
// an unknown option or screen name is reported on `errors` with exit code 2, and a named screen
// that cannot run here, with its reason, with exit code 1. --verbose reports on `errors` the
// screen taken and why each one before it was passed over.
Startup startScreen(const std::string& programName, std::span<const std::string> arguments,
                    std::span<const ScreenChoice> screens, std::ostream& out, std::ostream& errors);

} // namespace standin
