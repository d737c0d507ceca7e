// The demo's own WinMain on the terminal screen with Direct3D made to fail at its creation, as
// on a machine without it: the program shows its error in a message box and ends.
#include <windows.h>

#include <cstdio>

#include "faults.h"
#include "run_program.h"
#include "screen/terminal.h"

int main() {
    standin::setFaultCheck(
        [](standin::Fault fault) { return fault == standin::Fault::Direct3DCreate; });
    std::string whyNot;
    std::unique_ptr<standin::Screen> screen = standin::terminal::open(whyNot);
    if (!screen) {
        std::fprintf(stderr, "terminal-failing-demo: no terminal: %s\n", whyNot.c_str());
        return 1;
    }
    return standin::runProgram(*screen);
}
