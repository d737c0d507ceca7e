// demo.exe under Wine while another Windows program (post-messages.exe) posts random messages
// to its main window and its render child: it does not crash, keeps presenting frames, and
// still ends with exit code 0 on Escape.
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

} // namespace

TEST(HostileMessages, RandomMessagesFromAnotherProgramLeaveTheDemoRunningUntilEscape) {
    WineSession session(1024, 768, true);
    ASSERT_TRUE(session.ok()) << session.failure();
    const pid_t demo = session.Start("demo.exe", {}, "demo.log", "trace+d3d8");
    std::vector<std::string> windows;
    ASSERT_TRUE(
        WaitUntil([&] { return !(windows = session.WindowsTitled(kTitle)).empty(); }, kPatience));
    const std::string window = windows[0];
    ASSERT_TRUE(WaitUntil([&] { return Presents(session) > 0; }, kPatience));

    // Four messages every 100 ms.
    const int before = Presents(session);
    const std::optional<int> poster =
        session.Run("tests/windows/post-messages.exe", {std::to_string(kMessages), "20261222"},
                    "post-messages.log", milliseconds(kMessages * 25 + 60000));
    const std::string posterOutput = ReadFile(session.directory() + "/post-messages.log");
    EXPECT_EQ(poster, 0) << posterOutput;
    std::printf("%d frames while posting; post-messages said: %s", Presents(session) - before,
                posterOutput.c_str());
    ASSERT_FALSE(session.ExitCode(demo).has_value())
        << "the demo ended: " << ReadFile(session.directory() + "/demo.log").substr(0, 2000);
    // Active, the demo draws some 100 frames a second; inactive, a frame for each message.
    EXPECT_GT(Presents(session) - before, kMessages / 4) << "the demo stood still";

    // The posted messages may have told the demo that it is inactive: it then draws only as
    // messages arrive, and Escape's key still reaches it. If they minimised it, Wine has made
    // another program's window the foreground one, and Escape reaches the demo only once the X
    // focus has been away from its window and come back: a second window takes it in between.
    // A press that is lost while Wine activates the window is repeated.
    session.StartProgram("xmessage", {"-geometry", "+0+0", "another window"}, "xmessage.log");
    std::vector<std::string> other;
    EXPECT_TRUE(WaitUntil(
        [&] { return !(other = session.VisibleWindows("--class xmessage")).empty(); }, kPatience));
    bool ended = false;
    for (int attempt = 0; attempt < 10 && !ended; ++attempt) {
        if (!other.empty()) {
            session.Tool("xdotool windowactivate --sync " + other[0]);
        }
        session.Tool("xdotool windowactivate --sync " + window);
        session.Tool("xdotool key --clearmodifiers Escape");
        ended = WaitUntil([&] { return session.ExitCode(demo).has_value(); }, milliseconds(3000));
    }
    ASSERT_TRUE(ended) << "still running after Escape";
    EXPECT_EQ(session.WaitForExit(demo, milliseconds(0)), 0);
    const std::string log = ReadFile(session.directory() + "/demo.log");
    EXPECT_EQ(log.find("wine: Unhandled"), std::string::npos) << "a crash in the demo";
}
