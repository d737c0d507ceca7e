// Start-up code: picks the screen the program draws on, then runs the program on it and returns
// WinMain's result as the exit code.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "application_icon.h"
#include "run_program.h"
#include "screen_table.h"
#include "startup.h"

#ifdef DEMO_WINDOW_ICON
// The packaged icon, built into the program (packaging/embed-icon.cmake).
extern const int demoIconWidth;
extern const int demoIconHeight;
extern const std::uint32_t demoIconPixels[];
#endif

int main(int argc, char** argv) {
#ifdef DEMO_WINDOW_ICON
    standin::setApplicationIcon({demoIconPixels, demoIconWidth, demoIconHeight});
#endif
    const std::string programName =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "demo";
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    standin::Startup startup =
        standin::startScreen(programName, arguments, standin::builtScreens(), std::cout, std::cerr);
    if (!startup.screen) {
        return startup.exitCode;
    }
    return standin::runProgram(*startup.screen);
}
