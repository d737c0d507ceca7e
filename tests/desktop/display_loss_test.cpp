// The desktop going away under the running demo: an X server that dies ends the program at once
// with a line on standard error; a window manager that dies and comes back leaves it running,
// with the full-screen toggle still working.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "desktop/desktop_session.h"
#include "desktop/picture_checks.h"
#include "desktop/running_state.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kSettlePatience{20};

bool ToolsInstalled() {
    return std::system("for tool in Xvfb openbox xdotool xwininfo xprop xmessage import; do "
                       "command -v $tool >/dev/null || exit 1; done") == 0;
}

class DisplayLossTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!ToolsInstalled()) {
            GTEST_SKIP() << "needs Xvfb, openbox, xdotool, x11-utils and imagemagick";
        }
        session_ = std::make_unique<DesktopSession>(1024, 768, true);
        ASSERT_TRUE(session_->ok()) << session_->failure();
        session_->StartDemo();
        ASSERT_TRUE(WaitUntil([&] { return !session_->DemoWindows().empty(); }, 10s))
            << "no window; the demo said: " << session_->DemoOutput();
        window_ = session_->DemoWindows().front();
        ASSERT_TRUE(WaitUntil([&] { return Client() == framed_; }, 5s)) << Describe(Client());
    }

    Geometry Client() { return session_->WindowGeometry(window_).value_or(Geometry{}); }

    // The client area once it has stayed where it is for a second: the window manager and the
    // demo have both had their say.
    Geometry SettledClient() {
        Geometry last = Client();
        auto since = std::chrono::steady_clock::now();
        WaitUntil(
            [&] {
                const Geometry now = Client();
                if (now != last) {
                    last = now;
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since >= 1s;
            },
            kSettlePatience);
        return last;
    }

    bool Framed() {
        for (int extent : session_->FrameExtents(window_)) {
            if (extent > 0) {
                return true;
            }
        }
        return false;
    }

    // A window manager puts its frame between the window and the root; without one the window
    // is the root's child.
    bool ChildOfTheRoot() {
        const std::string tree = session_->Tool("xwininfo -tree -id " + window_);
        const std::size_t parent = tree.find("Parent window id:");
        return parent != std::string::npos &&
               tree.find("(the root window)", parent) < tree.find('\n', parent);
    }

    // Whether the picture in the client area changes: the demo is drawing.
    bool Drawing() {
        PngImage first;
        if (!WaitUntil([&] { return session_->Screenshot(first, "before"); }, 5s)) {
            return false;
        }
        return WaitUntil(
            [&] {
                PngImage now;
                return session_->Screenshot(now, "after") && Differ(first, now, Client());
            },
            5s);
    }

    void PressKeys(const std::string& keys) {
        session_->Tool("xdotool windowactivate --sync " + window_ + " key " + keys);
    }

    // Keys to the window with the keyboard focus, where no window manager activates windows.
    void TypeKeys(const std::string& keys) { session_->Tool("xdotool key " + keys); }

    std::unique_ptr<DesktopSession> session_;
    std::string window_;
    const Geometry framed_{192, 153, 640, 480}; // centred on 1024x768 below openbox's title bar
};

// The demo drawing in its framed window, covering the screen, and waiting while another window
// has the focus.
class XServerLossTest : public DisplayLossTest, public ::testing::WithParamInterface<Running> {};

TEST_P(XServerLossTest, TheProgramEndsWithinASecondWithALineOnStandardError) {
    if (GetParam() == Running::FullScreen) {
        PressKeys("alt+Return");
        ASSERT_TRUE(WaitUntil([&] { return Client() == Geometry{0, 0, 1024, 768}; }, 5s));
    }
    if (GetParam() == Running::Inactive) {
        session_->StartProgram("xmessage", {"-geometry", "+0+0", "another window"}, "xmessage.log");
        ASSERT_TRUE(WaitUntil(
            [&] { return session_->Tool("xdotool getactivewindow") != window_ + "\n"; }, 5s));
    } else {
        ASSERT_TRUE(Drawing());
    }

    const auto killed = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(session_->ServerProcess(), SIGKILL), 0);
    const ExitStatus status = session_->WaitForDemoExit(1s);
    ASSERT_TRUE(status.exited) << "still running a second after the X server died";
    std::printf("ended %lld ms after the X server\n",
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - killed)
                    .count());
    EXPECT_GT(status.code, 0);
    EXPECT_LT(status.code, 128) << "ended by a signal";
    const std::string output = session_->DemoOutput();
    EXPECT_NE(output.find(session_->display()), std::string::npos)
        << "no word of the display on standard error: " << output;
}

INSTANTIATE_TEST_SUITE_P(, XServerLossTest,
                         ::testing::Values(Running::Framed, Running::FullScreen, Running::Inactive),
                         RunningName);

TEST_F(DisplayLossTest, AfterTheWindowManagerDiesAndComesBackTheDemoRunsAndAltEnterWorks) {
    ASSERT_TRUE(Framed());
    ASSERT_FALSE(ChildOfTheRoot());
    ASSERT_EQ(kill(session_->WindowManagerProcess(), SIGKILL), 0);
    // The X server hands the window back to the root, and the focus with it; the demo takes
    // the keyboard itself, as where no window manager ever ran, and goes on drawing.
    EXPECT_TRUE(WaitUntil([&] { return ChildOfTheRoot(); }, 5s)) << "still in the frame";
    EXPECT_TRUE(Drawing()) << "not drawing without a window manager";
    EXPECT_TRUE(
        WaitUntil([&] { return session_->Tool("xdotool getwindowfocus") == window_ + "\n"; }, 5s))
        << "the keyboard is not the demo's without a window manager";
    // Alt+Enter covers the screen as without a window manager, and gives the frame back.
    TypeKeys("alt+Return");
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Client() == Geometry{0, 0, 1024, 768};
        },
        5s))
        << "no full screen without a window manager: " << Describe(Client());
    EXPECT_TRUE(Drawing()) << "not drawing in full screen without a window manager";
    TypeKeys("alt+Return");
    EXPECT_TRUE(WaitUntil([&] { return Client() == framed_; }, 5s))
        << "not back in place without a window manager: " << Describe(Client());
    EXPECT_FALSE(session_->ExitCode(session_->demo()).has_value());

    ASSERT_TRUE(session_->RestartWindowManager()) << session_->failure();
    EXPECT_TRUE(WaitUntil([&] { return !ChildOfTheRoot() && Framed(); }, 5s)) << "not framed again";
    session_->Tool("xdotool windowactivate --sync " + window_);
    EXPECT_TRUE(Drawing()) << "not drawing under the new window manager";
    // The new window manager frames the window where it finds it, which moves the client area
    // down and right by the frame, and the demo may put it back where it was: the place it keeps.
    const Geometry framedAgain = SettledClient();
    EXPECT_EQ(framedAgain.width, 640);
    EXPECT_EQ(framedAgain.height, 480);

    PressKeys("alt+Return");
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Client() == Geometry{0, 0, 1024, 768};
        },
        5s))
        << Describe(Client());
    EXPECT_FALSE(Framed());
    EXPECT_TRUE(Drawing()) << "not drawing in full screen";
    PressKeys("alt+Return");
    EXPECT_TRUE(WaitUntil([&] { return Client() == framedAgain; }, 5s)) << Describe(Client());
    EXPECT_TRUE(Framed());

    PressKeys("Escape");
    const ExitStatus status = session_->WaitForDemoExit(1s);
    ASSERT_TRUE(status.exited) << "still running a second after Escape";
    EXPECT_EQ(status.code, 0);
}

} // namespace
} // namespace demo_test
