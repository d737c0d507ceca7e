// A private X screen for one test with the cross build's programs running on it under Wine.
#include "windows/wine_session.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace demo_test {
namespace {

using namespace std::chrono_literals;

const char kWineOverrides[] = "mscoree,mshtml="; // no Mono or Gecko installers: no network
// Wine's Direct3D runs its commands on a thread of its own by default. When a present there meets
// the window being resized (Alt+Enter, or a size message), Mesa's software GLX can get an X error
// asking for the drawable's geometry, and that thread and the program's, in SetWindowPos, then
// wait for each other in Xlib forever: the program stops mid-toggle, with no further present. On
// the program's own thread the present and the resize take turns.
const char kWineD3DConfig[] = "csmt=0";

} // namespace

WineSession::WineSession(int width, int height, bool windowManager)
    : XSession(FreshRunDirectory(WINDOWS_TESTS_DIR), width, height, windowManager) {
    if (!std::filesystem::exists(std::string(WINE_PREFIX) + "/system.reg")) {
        Fail("no Wine prefix at " WINE_PREFIX " (the windows.prepare-prefix test makes it)");
    }
}

WineSession::~WineSession() {
    // Ends every Wine process of the prefix: the programs, and the services Wine started for
    // them, which are not this session's children.
    const pid_t killer =
        StartProgram("wineserver", {"-k"}, "wineserver.log", {"WINEPREFIX=" WINE_PREFIX});
    WaitForExit(killer, 10s);
}

pid_t WineSession::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& logName, const std::string& wineDebug) {
    std::vector<std::string> wineArguments = {
        program.starts_with("/") ? program : std::string(WINDOWS_BUILD_DIR) + "/" + program};
    wineArguments.insert(wineArguments.end(), arguments.begin(), arguments.end());
    return StartProgram(
        "wine", wineArguments, logName,
        {"WINEPREFIX=" WINE_PREFIX, std::string("WINEDLLOVERRIDES=") + kWineOverrides,
         "WINEDEBUG=" + wineDebug, std::string("WINE_D3D_CONFIG=") + kWineD3DConfig});
}

std::optional<int> WineSession::Run(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::string& logName, std::chrono::milliseconds timeout) {
    return WaitForExit(Start(program, arguments, logName), timeout);
}

} // namespace demo_test
