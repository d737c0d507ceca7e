// The demo on the X desktops people have: two monitors on one X screen (Xorg's dummy driver), the
// window managers that float (openbox, xfwm4, fluxbox) and one that tiles (i3), a window manager
// that starts at the same moment as the demo, a display that names a later X screen, and the
// signals that end a program from outside.
#include <gtest/gtest.h>

#include <windows.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/demo_window.h"
#include "desktop/desktop_session.h"
#include "desktop/picture_checks.h"

namespace demo_test {
namespace {

// Xorg's dummy driver with two monitors side by side, the right one primary.
const Geometry kLeftMonitor{0, 0, 1920, 1080};
const Geometry kPrimaryMonitor{1920, 0, 1920, 1080};

// The framed client area as the window system centres it on a screen of `width` x `height`
// whose top-left corner is (`x`, `y`) on the X screen.
Geometry CentredClient(const Geometry& screen, int width, int height) {
    RECT outer{0, 0, width, height};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    const int x = (screen.width - (outer.right - outer.left)) >> 1;
    const int y = (screen.height - (outer.bottom - outer.top)) >> 1;
    return {screen.x + x - outer.left, screen.y + y - outer.top, width, height};
}

bool Installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class WindowManagersTest : public ::testing::Test {
  protected:
    void Start(const XSessionOptions& options) {
        for (const std::string tool :
             {"Xvfb", "Xorg", "xrandr", "xdotool", "xwininfo", "xprop", "import", "openbox",
              "xfwm4", "i3", "fluxbox", "dbus-run-session"}) {
            ASSERT_TRUE(Installed(tool))
                << tool << " is missing; scripts/install-deps --tests installs it";
        }
        session_ = std::make_unique<DesktopSession>(options);
        ASSERT_TRUE(session_->ok()) << session_->failure();
    }

    void StartDemo(const std::vector<std::string>& environment = {}) {
        session_->StartDemo(environment);
        std::vector<std::string> windows;
        ASSERT_TRUE(
            WaitUntil([&] { return !(windows = session_->DemoWindows()).empty(); }, kPatience))
            << "no window; the demo said: " << session_->DemoOutput();
        window_ = windows.front();
    }

    Geometry Client() const { return session_->WindowGeometry(window_).value_or(Geometry{}); }

    // Waits until the client area is `expected`; returns what it is in the end.
    Geometry WaitForClient(const Geometry& expected) {
        Geometry now;
        WaitUntil([&] { return (now = Client()) == expected; }, kPatience);
        return now;
    }

    // Waits for the picture to fill `client` but for black bands of `band` rows, and checks it.
    void ExpectPicture(const Geometry& client, int band, const std::string& name) {
        const PictureCheck check =
            WaitForPicture([&](PngImage& image) { return session_->Screenshot(image, name); },
                           client, band, kPatience);
        EXPECT_TRUE(check.AllPass()) << "the picture in " << Describe(client) << ", in " << name
                                     << ": " << Describe(check) << "\n"
                                     << session_->DescribeScreen(name + "-failed");
    }

    // Keys to the window once the window manager has given it the keyboard.
    void PressKeys(const std::string& keys) {
        EXPECT_TRUE(WaitUntil(
            [&] {
                session_->Tool("xdotool windowactivate " + window_);
                return session_->Tool("xdotool getwindowfocus") == window_ + "\n";
            },
            kPatience))
            << "the window never gets the keyboard for " << keys << "\n"
            << session_->DescribeScreen("no-focus");
        session_->Tool("xdotool key " + keys);
    }

    bool Framed() const {
        for (int extent : session_->FrameExtents(window_)) {
            if (extent > 0) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<DesktopSession> session_;
    std::string window_;
};

// Two monitors on one X screen, under the window managers that float.
class TwoMonitorsTest : public WindowManagersTest,
                        public ::testing::WithParamInterface<WindowManager> {};

TEST_P(TwoMonitorsTest, ThePrimaryMonitorIsTheScreenTheWindowIsCentredOnAndFullScreenCovers) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "Xorg with the dummy driver runs as root here";
    }
    XSessionOptions options;
    options.width = 3840;
    options.height = 1080;
    options.windowManager = GetParam();
    options.monitors = {kPrimaryMonitor, kLeftMonitor};
    ASSERT_NO_FATAL_FAILURE(Start(options));
    ASSERT_NO_FATAL_FAILURE(StartDemo());

    // 16:9 is no tall screen: 640x400 without bands.
    const Geometry framed = CentredClient(kPrimaryMonitor, 640, 400);
    EXPECT_EQ(Describe(WaitForClient(framed)), Describe(framed));
    EXPECT_TRUE(Framed());
    ExpectPicture(framed, 0, "framed");

    PressKeys("alt+Return");
    EXPECT_EQ(Describe(WaitForClient(kPrimaryMonitor)), Describe(kPrimaryMonitor));
    EXPECT_FALSE(Framed());
    ExpectPicture(kPrimaryMonitor, 0, "full");

    PressKeys("alt+Return");
    EXPECT_EQ(Describe(WaitForClient(framed)), Describe(framed));
    ExpectPicture(framed, 0, "restored");
}

INSTANTIATE_TEST_SUITE_P(, TwoMonitorsTest,
                         ::testing::Values(WindowManager::Openbox, WindowManager::Xfwm4),
                         [](const auto& info) { return ProgramOf(info.param); });

// i3 keeps the window at the size of its tile, and covers the screen on request although it
// describes no frame (_NET_FRAME_EXTENTS).
TEST_F(WindowManagersTest, UnderATilingManagerThePictureFillsTheTileAndFullScreenTheScreen) {
    XSessionOptions options;
    options.width = 1280;
    options.height = 800;
    options.windowManager = WindowManager::I3;
    ASSERT_NO_FATAL_FAILURE(Start(options));
    ASSERT_NO_FATAL_FAILURE(StartDemo());

    // The one window fills the workspace but for i3's title bar and borders.
    Geometry tile;
    ASSERT_TRUE(
        WaitUntil([&] { return (tile = Client()).width > 1200 && tile.height > 700; }, kPatience))
        << "not tiled: " << Describe(tile);
    ExpectPicture(tile, 0, "tiled");

    const Geometry screen{0, 0, 1280, 800};
    PressKeys("alt+Return");
    EXPECT_EQ(Describe(WaitForClient(screen)), Describe(screen));
    ExpectPicture(screen, 0, "full");

    PressKeys("alt+Return");
    EXPECT_EQ(Describe(WaitForClient(tile)), Describe(tile));
    ExpectPicture(tile, 0, "tiled-again");
}

// A change of resolution while the window covers the screen: it goes on covering it, at the new
// size and back, with a window manager's full screen and without a window manager.
class ResolutionInFullScreenTest : public WindowManagersTest,
                                   public ::testing::WithParamInterface<WindowManager> {};

TEST_P(ResolutionInFullScreenTest, TheWindowCoversTheScreenAtEachNewSize) {
    XSessionOptions options;
    options.width = 1280;
    options.height = 800;
    options.windowManager = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(options));
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    const Geometry wide{0, 0, 1280, 800}, tall{0, 0, 1024, 768};
    ExpectPicture(WaitForClient(CentredClient(wide, 640, 400)), 0, "framed");
    PressKeys("alt+Return");
    EXPECT_EQ(Describe(WaitForClient(wide)), Describe(wide));
    ExpectPicture(wide, 0, "full");

    ASSERT_TRUE(session_->ChangeResolution(1024, 768));
    EXPECT_EQ(Describe(WaitForClient(tall)), Describe(tall));
    EXPECT_FALSE(Framed());
    ExpectPicture(tall, 768 / 12, "full-tall");

    ASSERT_TRUE(session_->ChangeResolution(1280, 800));
    EXPECT_EQ(Describe(WaitForClient(wide)), Describe(wide));
    EXPECT_FALSE(Framed());
    ExpectPicture(wide, 0, "full-wide-again");
}

INSTANTIATE_TEST_SUITE_P(, ResolutionInFullScreenTest,
                         ::testing::Values(WindowManager::Openbox, WindowManager::Absent),
                         [](const auto& info) {
                             return info.param == WindowManager::Absent
                                        ? std::string("WithoutWindowManager")
                                        : ProgramOf(info.param);
                         });

// A window manager that claims the screen at the moment the demo maps its window: the demo
// neither dies of an X error nor waits for ever for a map that does not come.
class ManagerStartingTest : public WindowManagersTest,
                            public ::testing::WithParamInterface<WindowManager> {};

TEST_P(ManagerStartingTest, TheWindowShowsItsPictureAndEscapeEndsTheProgramWithZero) {
    XSessionOptions options;
    options.windowManager = GetParam();
    options.startWindowManager = false;
    ASSERT_NO_FATAL_FAILURE(Start(options));
    session_->LaunchWindowManager();
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ASSERT_TRUE(session_->WaitForWindowManager()) << session_->failure();

    // Wherever the window manager has put it, the window shows the picture.
    Geometry client;
    EXPECT_TRUE(WaitUntil(
        [&] {
            PngImage image;
            client = Client();
            return client.width == 640 && client.height == 480 &&
                   session_->Screenshot(image, "started") &&
                   CheckPicture(image, client, 40).AllPass();
        },
        kPatience))
        << "no picture in " << Describe(client) << "\n"
        << session_->DescribeScreen("started-failed");
    PressKeys("Escape");
    const ExitStatus status = session_->WaitForDemoExit(kPatience);
    ASSERT_TRUE(status.exited) << "still running after Escape";
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(session_->DemoOutput(), "") << "on standard error";
}

INSTANTIATE_TEST_SUITE_P(, ManagerStartingTest,
                         ::testing::Values(WindowManager::Openbox, WindowManager::Fluxbox),
                         [](const auto& info) { return ProgramOf(info.param); });

TEST_F(WindowManagersTest, ADisplayThatNamesTheSecondScreenShowsTheWindowThereAtItsSize) {
    XSessionOptions options;
    options.windowManager = WindowManager::Absent;
    options.serverOptions = {"-screen", "1", "800x600x24"};
    ASSERT_NO_FATAL_FAILURE(Start(options));
    ASSERT_NO_FATAL_FAILURE(StartDemo({"DISPLAY=" + session_->display() + ".1"}));

    // 800x600 is a tall screen: 640x480, centred on it.
    const std::string second = "DISPLAY=" + session_->display() + ".1 ";
    const std::string tree = session_->Tool(second + "xwininfo -root -tree");
    EXPECT_NE(tree.find("\"" + kTitle + "\""), std::string::npos) << "not on the second screen:\n"
                                                                  << tree;
    const std::string info = session_->Tool(second + "xwininfo -id " + window_);
    const Geometry centred = CentredClient({0, 0, 800, 600}, 640, 480);
    EXPECT_NE(info.find("Absolute upper-left X:  " + std::to_string(centred.x) + "\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Width: 640\n  Height: 480\n"), std::string::npos) << info;
}

// The window's icon (_NET_WM_ICON), which window managers show in its title bar and task lists, is
// the icon the package installs.
TEST_F(WindowManagersTest, TheWindowsIconIsThePackagedIcon) {
#ifndef DEMO_ICON_FILE
    GTEST_SKIP() << "built without the package's icon (render-frame and ImageMagick)";
#else
    PngImage icon;
    ASSERT_TRUE(ReadPng(DEMO_ICON_FILE, icon));
    XSessionOptions options;
    ASSERT_NO_FATAL_FAILURE(Start(options));
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    Display* display = XOpenDisplay(session_->display().c_str());
    ASSERT_TRUE(display) << "cannot open " << session_->display();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, std::stoul(window_), XInternAtom(display, "_NET_WM_ICON", False), 0,
                       1 << 16, False, XA_CARDINAL, &type, &format, &count, &after, &data);
    std::vector<unsigned long> words;
    if (data) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        words.assign(items, items + count);
        XFree(data);
    }
    XCloseDisplay(display);
    ASSERT_GE(words.size(), 2u) << "the window has no _NET_WM_ICON";
    EXPECT_EQ(words[0], unsigned(icon.width));
    EXPECT_EQ(words[1], unsigned(icon.height));
    ASSERT_EQ(words.size(), 2 + icon.pixels.size()) << "one icon of the packaged size";
    int wrong = 0;
    std::string first;
    for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
        const unsigned long want = 0xff000000u | icon.pixels[i];
        // Xlib gives 32-bit items in longs, of which only the low 32 bits count.
        const unsigned long seen = words[2 + i] & 0xffffffffu;
        if (seen != want && wrong++ == 0) {
            first = "pixel " + std::to_string(i) + " is " + std::to_string(seen) + ", not " +
                    std::to_string(want);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels of the window's icon that are not the packaged icon's; "
                        << first;
#endif
}

// Ctrl+C in the terminal that started the demo, and a kill: the window closes as if the user
// closed it, and the program ends as it does then.
class SignalTest : public WindowManagersTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, EndsTheProgramAsAClosedWindowDoesWithExitCodeZero) {
    XSessionOptions options;
    ASSERT_NO_FATAL_FAILURE(Start(options));
    ASSERT_NO_FATAL_FAILURE(StartDemo());
    ExpectPicture(WaitForClient(CentredClient({0, 0, 1024, 768}, 640, 480)), 40, "running");
    ASSERT_EQ(kill(session_->demo(), GetParam()), 0);
    const ExitStatus status = session_->WaitForDemoExit(kPatience);
    ASSERT_TRUE(status.exited) << "still running after the signal";
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(session_->DemoOutput(), "") << "on standard error";
}

INSTANTIATE_TEST_SUITE_P(, SignalTest, ::testing::Values(SIGINT, SIGTERM), [](const auto& info) {
    return info.param == SIGINT ? "Interrupt" : "Terminate";
});

} // namespace
} // namespace demo_test
