// The screens this build has, in the order start-up tries them.
#pragma once

#include <memory>
#include <span>

#include "screen/screen.h"

namespace standin {

struct ScreenChoice {
    const char* name;    // as --screen=NAME names it
    const char* summary; // one line for --help
    // A quick test of whether the screen can run here, made before anything starts.
    bool (*mayRunHere)();
    // Starts the screen; null when it turns out that it cannot run after all.
    std::unique_ptr<Screen> (*open)();
};

// The last one (the console) can always run.
std::span<const ScreenChoice> builtScreens();

} // namespace standin
