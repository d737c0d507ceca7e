// The built demo on terminals that take its frames at their own pace: one that drains at once,
// and links of 200 kB/s, 50 kB/s and 8 kB/s (a terminal far behind, as over a slow ssh), and
// kitty over a link of 1 MB/s, its pictures as compressed images. Every
// frame goes whole, wrapped in synchronized output and followed by its question; none begins
// before the answer to the frame before the last has come, so that however much the link would
// hold, at most two frames are on their way; Escape ends the demo with no more than those to
// drain, and the last bytes the terminal gets give it back.
#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "support/processes.h"
#include "terminal/fake_terminal.h"
#include "terminal/pty_demo.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

constexpr char kBeginFrame[] = "\x1b[?2026h";
constexpr char kEndFrame[] = "\x1b[?2026l";
constexpr char kStatusQuestion[] = "\x1b[5n";
constexpr char kGiveBack[] = "\x1b[?1049l";

struct LinkCase {
    const char* name;
    int columns;
    int rows;
    bool trueColour;
    long bytesPerSecond;   // 0: at once
    std::size_t frames;    // before Escape
    bool farKitty = false; // the pictures as kitty's images, compressed in the commands
};

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

class SlowTerminal : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SlowTerminal, FramesGoWholeAtTheTerminalsPaceAndEscapeLeavesTwoAtMostToDrain) {
    const LinkCase& link = GetParam();
    int master = -1;
    termios before{};
    const pid_t demo = StartDemoOnPty(link.columns, link.rows, master, link.trueColour, &before);
    ASSERT_GE(demo, 0) << "no pseudo-terminal: " << std::strerror(errno);
    {
        FakeTerminal terminal(master, link.bytesPerSecond, link.farKitty);
        ASSERT_TRUE(WaitUntil([&] { return terminal.Questions() > link.frames; }, 60s))
            << "fewer than " << link.frames << " frames came";
        // No answer from here on: the demo may send what its pacing allows without one, and no
        // more, however long it takes to notice Escape.
        terminal.StopAnswering();
        terminal.Type("\x1b");
        const ExitStatus status = WaitForExit(demo, 60s);
        ASSERT_TRUE(status.exited) << "still running after Escape";
        EXPECT_EQ(status.code, 0);
        // Given back last: then asked once more, so that nothing more comes of it.
        ASSERT_TRUE(WaitUntil(
            [&] { return terminal.Received().ends_with(std::string(kGiveBack) + "\x1b[c"); }, 30s))
            << "the terminal was not given back";

        const std::string received = terminal.Received();
        const std::vector<std::size_t> answeredAt = terminal.AnsweredAt();
        std::vector<SentFrame> frames = FramesIn(received);
        frames.pop_back(); // what ends with the question after the terminal was given back
        ASSERT_GE(frames.size(), link.frames);
        std::size_t largest = 0, withImage = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            std::string_view frame =
                std::string_view(received).substr(frames[i].begin, frames[i].end - frames[i].begin);
            if (frame.starts_with(kStatusQuestion)) {
                frame.remove_prefix(sizeof kStatusQuestion - 1);
            }
            largest = std::max(largest, frame.size());
            // A frame carries the newest picture as one compressed image, or none where nothing
            // new was presented (the window drawn before its first picture).
            const std::size_t images = Count(frame, "\x1b_Ga=T,");
            EXPECT_LE(images, 1u) << "frame " << i + 1;
            EXPECT_EQ(Count(frame, ",o=z"), images) << "frame " << i + 1;
            withImage += images;
            // Frame i + 1 ends with question i + 1; the question at the start is number 0.
            EXPECT_TRUE(frame.starts_with(kBeginFrame) &&
                        frame.ends_with(std::string(kEndFrame) + "\x1b[c") &&
                        Count(frame, kBeginFrame) == 1 && Count(frame, kEndFrame) == 1)
                << "frame " << i + 1
                << " is not one whole synchronized frame: " << Count(frame, kBeginFrame)
                << " begin, " << Count(frame, kEndFrame) << " end";
            if (i >= 1 && i - 1 < answeredAt.size()) {
                EXPECT_GE(frames[i].begin, answeredAt[i - 1])
                    << "frame " << i + 1 << " began before the answer to frame " << i - 1
                    << " (the demo had written " << answeredAt[i - 1]
                    << " bytes when the terminal answered)";
            }
        }
        if (link.farKitty) {
            EXPECT_GE(withImage + 2, frames.size()) << "frames without the newest picture";
        }
        const std::size_t afterEscape = received.size() - terminal.TypedAt();
        EXPECT_LE(afterEscape, 3 * largest + 1024)
            << "after Escape the terminal still had " << afterEscape
            << " bytes to read; the largest frame has " << largest;
    }
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "the line discipline's modes";
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    close(master);
}

INSTANTIATE_TEST_SUITE_P(, SlowTerminal,
                         ::testing::Values(LinkCase{"DrainsAtOnce", 264, 76, true, 0, 60},
                                           LinkCase{"At200kBs", 100, 30, true, 200000, 20},
                                           LinkCase{"At50kBs", 80, 24, false, 50000, 12},
                                           LinkCase{"At8kBs", 80, 24, false, 8000, 4},
                                           LinkCase{"KittyAt1MBs", 160, 50, true, 1000000, 12,
                                                    true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HugeTerminal, IsDrawnOnAPartOfItThatTheScreenCanHold) {
    int master = -1;
    // The most a pseudo-terminal can say: 65535 x 65535 cells.
    const pid_t demo = StartDemoOnPty(65535, 65535, master, false);
    ASSERT_GE(demo, 0) << "no pseudo-terminal: " << std::strerror(errno);
    {
        FakeTerminal terminal(master, 0);
        ASSERT_TRUE(WaitUntil([&] { return terminal.Questions() > 3; }, 60s))
            << "no frames: " << (ExitCodeIfEnded(demo) ? "the demo ended" : "still starting");
        const std::string received = terminal.Received();
        EXPECT_NE(received.find("DirectX Demo"), std::string::npos) << "no window";
        terminal.Type("\x1b");
        const ExitStatus status = WaitForExit(demo, 60s);
        ASSERT_TRUE(status.exited) << "still running after Escape";
        EXPECT_EQ(status.code, 0);
    }
    close(master);
}

} // namespace
} // namespace demo_test
