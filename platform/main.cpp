// Start-up code: picks the screen the program draws on, then calls WinMain with its four
// arguments and returns its result as the exit code.
#include <windows.h>

#include <memory>

#include "screen/console/console_screen.h"
#include "screen/screen.h"
#include "screen/sdl/sdl_screen.h"

int main() {
    // A real window where a display shows one; otherwise the program's failure boxes go to
    // standard error, Direct3D finds no adapter, and the program ends.
    std::unique_ptr<standin::Screen> screen = standin::SdlScreen::open();
    if (!screen) {
        screen = std::make_unique<standin::ConsoleScreen>();
    }
    standin::setScreen(screen.get());
    char commandLine[] = "";
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    standin::setScreen(nullptr);
    return result;
}
