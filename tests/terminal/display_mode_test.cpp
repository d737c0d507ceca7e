// A resize of the terminal that changes the desktop's size under the program on the terminal
// screen: a change of the display mode, which loses the program's device, and the program makes
// a new one and draws on. device-watch runs the program and writes down its devices.
#include <gtest/gtest.h>

#include <string>

#include "d3d8/device_log.h"
#include "support/processes.h"
#include "terminal/tmux_session.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

TEST(TerminalDisplayMode, AResizeThatChangesTheDesktopLosesTheDeviceAndTheProgramMakesANewOne) {
    TmuxSession session(160, 50);
    if (!session.ok()) {
        GTEST_SKIP() << session.failure();
    }
    const std::string log = FreshRunDirectory(TERMINAL_TESTS_DIR) + "/devices.log";
    session.Run("env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor " + Quote(DEVICE_WATCH) +
                " " + Quote(log) + " --screen=terminal");
    LoggedPresent last;
    ASSERT_TRUE(WaitUntil([&] { return (last = LastLoggedPresent(log)).present >= 10; }, 30s))
        << "no presents";
    EXPECT_EQ(last.devices, 1);
    const std::string before = last.screen;

    ASSERT_TRUE(session.Resize(100, 30)) << "the pane kept its size";
    ASSERT_TRUE(WaitUntil([&] { return (last = LastLoggedPresent(log)).devices >= 2; }, 30s))
        << "still the first device after the resize, on a desktop of " << last.screen;
    EXPECT_EQ(last.devices, 2);
    EXPECT_NE(last.screen, before);
    const int rebuiltAt = last.present;
    EXPECT_TRUE(WaitUntil([&] { return LastLoggedPresent(log).present >= rebuiltAt + 10; }, 30s))
        << "no presents on the new device";
    EXPECT_EQ(LastLoggedPresent(log).devices, 2);

    session.Tmux({"send-keys", "-t", "demo:0.0", "Escape"});
    EXPECT_TRUE(WaitUntil([&] { return session.ExitStatus().has_value(); }, 30s));
    EXPECT_EQ(session.ExitStatus(), std::optional<int>(0));
}

} // namespace
} // namespace demo_test
