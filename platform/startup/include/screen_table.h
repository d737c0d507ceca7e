// The screens this build has, in the order start-up tries them.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "screen/screen.h"

namespace standin {

struct ScreenChoice {
    const char* name;    // as --screen=NAME names it
    const char* summary; // one line for --help
    // A quick test of whether the screen can run here, made before anything starts; when it
    // cannot, `whyNot` says why.
    bool (*mayRunHere)(std::string& whyNot);
    // Starts the screen; null, with the reason in `whyNot`, when it cannot run after all.
    std::unique_ptr<Screen> (*open)(std::string& whyNot);
};

// The last one (the console) can always run.
std::span<const ScreenChoice> builtScreens();

} // namespace standin
