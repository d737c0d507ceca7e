// demo.exe under Wine while another Windows program (post-messages.exe) posts it messages: random
// ones to its main window and its render child, after which it still presents frames and the
// user gets it back (its taskbar button, another window and back) and ends it with Escape; and a
// WM_ACTIVATE to its render child, which takes the keyboard focus there until the user switches
// away and back, as on Windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "windows/wine_session.h"

using namespace demo_test;
using std::chrono::milliseconds;

namespace {

const char kTitle[] = "DirectX Demo (Alt+Enter=Fullscreen)";
const milliseconds kPatience(20000);

// Posted at 40 a second.
#ifdef RELIABILITY_LONG_RUNS
const int kMessages = 8000;
#else
const int kMessages = 500;
#endif

int Presents(const WineSession& session) {
    const std::string log = ReadFile(session.directory() + "/demo.log");
    int count = 0;
    for (std::size_t at = 0; (at = log.find("d3d8_device_Present", at)) != log.npos; ++at) {
        ++count;
    }
    return count;
}

// What post-messages.exe printed, with its exit code checked.
std::string Poster(WineSession& session, const std::vector<std::string>& arguments,
                   milliseconds timeout = milliseconds(30000)) {
    const std::string log = "post-messages-" + arguments[0] + ".log";
    const std::optional<int> exitCode =
        session.Run("tests/windows/post-messages.exe", arguments, log, timeout);
    const std::string output = ReadFile(session.directory() + "/" + log);
    EXPECT_EQ(exitCode, 0) << "post-messages " << arguments[0] << ": " << output;
    return output;
}

// Each run adds a line to the same log: the last one is this run's.
std::string Focus(WineSession& session) {
    std::string output = Poster(session, {"focus"});
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    const std::size_t lineStart = output.find_last_of('\n');
    return lineStart == output.npos ? output : output.substr(lineStart + 1);
}

// The demo's window once it presents, and a second window for the user to switch to.
struct Demo {
    pid_t process = 0;
    std::string window;
    std::string other;
};

Demo StartDemo(WineSession& session) {
    Demo demo;
    demo.process = session.Start("demo.exe", {}, "demo.log", "trace+d3d8");
    std::vector<std::string> windows;
    EXPECT_TRUE(
        WaitUntil([&] { return !(windows = session.WindowsTitled(kTitle)).empty(); }, kPatience))
        << "no demo window";
    demo.window = windows.empty() ? "" : windows[0];
    EXPECT_TRUE(WaitUntil([&] { return Presents(session) > 0; }, kPatience)) << "no present";
    session.StartProgram("xmessage", {"-geometry", "+0+0", "another window"}, "xmessage.log");
    std::vector<std::string> other;
    EXPECT_TRUE(WaitUntil(
        [&] { return !(other = session.VisibleWindows("--class xmessage")).empty(); }, kPatience));
    demo.other = other.empty() ? "" : other[0];
    // The second window may have taken the focus: the demo's window is the user's again.
    session.Tool("xdotool windowactivate --sync " + demo.window);
    return demo;
}

// The user moves to the other window and back to the demo's.
void SwitchAwayAndBack(WineSession& session, const Demo& demo) {
    session.Tool("xdotool windowactivate --sync " + demo.other);
    session.Tool("xdotool windowactivate --sync " + demo.window);
}

// The user types Escape into the demo's window, again should Wine lose a press while it
// activates the window; true once the demo has ended.
bool EscapeEnds(WineSession& session, const Demo& demo) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        session.Tool("xdotool key --clearmodifiers Escape");
        if (WaitUntil([&] { return session.ExitCode(demo.process).has_value(); },
                      milliseconds(3000))) {
            return true;
        }
        SwitchAwayAndBack(session, demo);
    }
    return false;
}

} // namespace

TEST(HostileMessages, RandomMessagesFromAnotherProgramLeaveTheDemoRunningUntilEscape) {
    WineSession session(1024, 768, true);
    ASSERT_TRUE(session.ok()) << session.failure();
    const Demo demo = StartDemo(session);
    ASSERT_FALSE(demo.window.empty());

    // Four messages every 100 ms.
    const int before = Presents(session);
    const std::string posted = Poster(session, {"random", std::to_string(kMessages), "20261222"},
                                      milliseconds(kMessages * 25 + 60000));
    std::printf("%d frames while posting; post-messages said: %s", Presents(session) - before,
                posted.c_str());
    ASSERT_FALSE(session.ExitCode(demo.process).has_value())
        << "the demo ended: " << ReadFile(session.directory() + "/demo.log").substr(0, 2000);
    // Active, the demo draws some 100 frames a second; inactive, a frame for each message.
    EXPECT_GT(Presents(session) - before, kMessages / 4) << "the demo stood still";

    // The way back. The messages may have minimised the demo, and Wine keeps such a full-screen
    // window where no window manager restores it: the user clicks its taskbar button. They may
    // have told it that it is inactive, or activated its render child, which then holds the
    // keyboard focus: the user switches to another window and back.
    Poster(session, {"restore"});
    SwitchAwayAndBack(session, demo);
    ASSERT_TRUE(EscapeEnds(session, demo)) << "still running after Escape";
    EXPECT_EQ(session.WaitForExit(demo.process, milliseconds(0)), 0);
    const std::string log = ReadFile(session.directory() + "/demo.log");
    EXPECT_EQ(log.find("wine: Unhandled"), std::string::npos) << "a crash in the demo";
}

TEST(HostileMessages, AnActivatedRenderChildHoldsTheFocusUntilTheUserSwitchesAwayAndBack) {
    WineSession session(1024, 768, true);
    ASSERT_TRUE(session.ok()) << session.failure();
    const Demo demo = StartDemo(session);
    ASSERT_FALSE(demo.window.empty());
    ASSERT_TRUE(WaitUntil([&] { return Focus(session) == "main"; }, kPatience))
        << "the focus is on " << Focus(session) << " at the start";

    Poster(session, {"activate-child"});
    ASSERT_TRUE(WaitUntil([&] { return Focus(session) == "child"; }, kPatience))
        << "the focus is on " << Focus(session) << " after WM_ACTIVATE to the render child";
    // Escape reaches the child, whose default handling ignores it: 50 frames later the demo
    // still runs, with the focus where it was.
    session.Tool("xdotool key --clearmodifiers Escape");
    const int presents = Presents(session);
    EXPECT_TRUE(WaitUntil([&] { return Presents(session) >= presents + 50; }, kPatience))
        << "the demo stopped presenting";
    ASSERT_FALSE(session.ExitCode(demo.process).has_value()) << "Escape in the child ended it";
    EXPECT_EQ(Focus(session), "child");

    // Activating the main window again gives it the focus, and Escape ends the demo.
    SwitchAwayAndBack(session, demo);
    EXPECT_TRUE(WaitUntil([&] { return Focus(session) == "main"; }, kPatience))
        << "the focus is on " << Focus(session) << " after switching away and back";
    ASSERT_TRUE(EscapeEnds(session, demo)) << "still running after Escape";
    EXPECT_EQ(session.WaitForExit(demo.process, milliseconds(0)), 0);
}
