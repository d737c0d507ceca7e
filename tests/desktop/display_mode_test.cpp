// A change of the X screen's resolution (RandR, as xrandr makes it) under the program on the sdl
// screen: a change of the display mode, which loses the program's device, and the program makes
// a new one and draws on. device-watch runs the program and writes down its devices.
#include <gtest/gtest.h>

#include <string>

#include "d3d8/device_log.h"
#include "desktop/demo_window.h"
#include "desktop/desktop_session.h"

namespace demo_test {
namespace {

TEST(DisplayMode, AChangeOfTheScreensResolutionLosesTheDeviceAndTheProgramMakesANewOne) {
    DesktopSession session(1280, 1024, true);
    ASSERT_TRUE(session.ok()) << session.failure();
    const std::string log = session.directory() + "/devices.log";
    const pid_t program = session.StartProgram(
        DEVICE_WATCH, {log, "--screen=sdl"}, "device-watch.log",
        {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + session.directory(), "DBUS_SESSION_BUS_ADDRESS"});
    LoggedPresent last;
    ASSERT_TRUE(WaitUntil([&] { return (last = LastLoggedPresent(log)).present >= 10; }, kPatience))
        << "no presents; device-watch said: "
        << ReadFile(session.directory() + "/device-watch.log");
    EXPECT_EQ(last.devices, 1);
    EXPECT_EQ(last.screen, "1280x1024");

    ASSERT_TRUE(session.ChangeResolution(1024, 768));
    ASSERT_TRUE(WaitUntil([&] { return (last = LastLoggedPresent(log)).devices >= 2; }, kPatience))
        << "still the first device after the change";
    EXPECT_EQ(last.devices, 2);
    EXPECT_EQ(last.screen, "1024x768");
    const int rebuiltAt = last.present;
    EXPECT_TRUE(
        WaitUntil([&] { return LastLoggedPresent(log).present >= rebuiltAt + 10; }, kPatience))
        << "no presents on the new device";
    EXPECT_EQ(LastLoggedPresent(log).devices, 2);

    const std::vector<std::string> windows =
        session.VisibleWindows("--pid " + std::to_string(program));
    ASSERT_FALSE(windows.empty());
    session.Tool("wmctrl -i -c " + windows.front());
    EXPECT_EQ(session.WaitForExit(program, kPatience), 0);
}

} // namespace
} // namespace demo_test
