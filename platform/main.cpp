// Start-up code: picks the screen the program draws on, then calls WinMain with its four
// arguments and returns its result as the exit code.
#include <windows.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "screen/screen_table.h"
#include "startup.h"

int main(int argc, char** argv) {
    const std::string programName =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "demo";
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    standin::Startup startup =
        standin::startScreen(programName, arguments, standin::builtScreens(), std::cout, std::cerr);
    if (!startup.screen) {
        return startup.exitCode;
    }
    standin::setScreen(startup.screen.get());
    // The options are the start-up code's; the program itself takes none.
    char commandLine[] = "";
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    standin::setScreen(nullptr);
    return result;
}
