// Running the program: its WinMain on a screen, with the four arguments Windows' start-up code
// passes. The demo's main, the test controls' runs and test programs all start it this way.
#pragma once

#include <windows.h>

#include "screen/screen.h"

namespace standin {

// Inline, so that WinMain is resolved where the program is linked, not in the stand-in's library.
inline int runProgram(Screen& screen) {
    setScreen(&screen);
    // The command line's options are the start-up code's; the program itself takes none.
    char commandLine[] = "";
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    setScreen(nullptr);
    return result;
}

} // namespace standin
