// Start-up code: picks the screen the program draws on, then calls WinMain with its four
// arguments and returns its result as the exit code.
#include <windows.h>

#include "screen/console/console_screen.h"
#include "screen/screen.h"

int main() {
    static standin::ConsoleScreen console;
    standin::setScreen(&console);
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}
