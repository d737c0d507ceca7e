// A private X screen for one test with the cross build's programs running on it under Wine.
#include "windows/wine_session.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace demo_test {
namespace {

using namespace std::chrono_literals;

const char kWineOverrides[] = "mscoree,mshtml="; // no Mono or Gecko installers: no network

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
    return StartProgram("wine", wineArguments, logName,
                        {"WINEPREFIX=" WINE_PREFIX,
                         std::string("WINEDLLOVERRIDES=") + kWineOverrides,
                         "WINEDEBUG=" + wineDebug});
}

std::optional<int> WineSession::Run(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::string& logName, std::chrono::milliseconds timeout) {
    return WaitForExit(Start(program, arguments, logName), timeout);
}

} // namespace demo_test
