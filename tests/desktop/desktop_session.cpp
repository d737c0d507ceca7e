// A private X desktop for one test with the demo running on it.
#include "desktop/desktop_session.h"

#include <cstdlib>
#include <filesystem>

namespace demo_test {
namespace {

std::string MakeTemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "demo-desktop-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : "";
}

} // namespace

DesktopSession::DesktopSession(int width, int height, bool windowManager)
    : XSession(MakeTemporaryDirectory(), width, height, windowManager) {}

DesktopSession::DesktopSession(const XSessionOptions& options)
    : XSession(MakeTemporaryDirectory(), options) {}

DesktopSession::~DesktopSession() {
    // The programs first: they write into the folder until they end.
    StopAll();
    if (!directory().empty() && !std::getenv("DEMO_DESKTOP_KEEP")) {
        std::error_code error;
        std::filesystem::remove_all(directory(), error);
    }
}

void DesktopSession::StartDemo(const std::vector<std::string>& environment) {
    // Only this display: not the user's Wayland compositor nor their session's services.
    std::vector<std::string> changes = {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + directory(),
                                        "DBUS_SESSION_BUS_ADDRESS"};
    changes.insert(changes.end(), environment.begin(), environment.end());
    demo_ = StartProgram(DEMO_PROGRAM, {}, "demo.log", changes);
}

std::string DesktopSession::DemoOutput() const {
    return ReadFile(directory() + "/demo.log");
}

ExitStatus DesktopSession::WaitForDemoExit(std::chrono::milliseconds timeout) {
    const std::optional<int> code = WaitForExit(demo_, timeout);
    return {code.has_value(), code.value_or(-1)};
}

std::vector<std::string> DesktopSession::DemoWindows() const {
    return VisibleWindows("--pid " + std::to_string(demo_));
}

} // namespace demo_test
