// A failure on the terminal screen: the program's message box, centred, with its caption, its
// text and an OK button, dismissed with Enter or Escape, and the terminal given back.
#include <gtest/gtest.h>

#include <memory>

#include "support/processes.h"
#include "terminal/tmux_session.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

// Where the box's top edge is: its row and its corners' columns; row -1 while there is none.
struct BoxEdge {
    int row = -1;
    int left = -1;
    int right = -1;
};

BoxEdge FindBox(const Capture& capture) {
    for (int row = 0; row < capture.rows; ++row) {
        const std::string text = capture.Row(row);
        if (text.find("\u250C\u2500 DirectX Error \u2500") == std::string::npos) {
            continue;
        }
        BoxEdge edge{row, -1, -1};
        for (int column = 0; column < capture.columns; ++column) {
            const char32_t c = capture.At(column, row).glyph;
            if (c == U'\u250C' && edge.left < 0) {
                edge.left = column;
            }
            if (c == U'\u2510') {
                edge.right = column;
            }
        }
        return edge;
    }
    return {};
}

bool RowHas(const Capture& capture, int from, int to, const std::string& text) {
    for (int row = std::max(from, 0); row < std::min(to, capture.rows); ++row) {
        if (capture.Row(row).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class MessageBoxTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MessageBoxTest, TheErrorShowsInACentredBoxUntilTheKeyDismissesIt) {
    TmuxSession session(100, 30);
    if (!session.ok()) {
        GTEST_SKIP() << session.failure();
    }
    session.Run("env COLORTERM=truecolor " + Quote(FAILING_DEMO));
    Capture capture;
    ASSERT_TRUE(WaitUntil(
        [&] {
            capture = session.CaptureNow();
            return FindBox(capture).row >= 0;
        },
        30s))
        << "no box";
    const BoxEdge box = FindBox(capture);
    ASSERT_GT(box.right, box.left);
    EXPECT_LE(std::abs((box.left + box.right) - (capture.columns - 1)), 2)
        << "not centred across: " << box.left << ".." << box.right;
    EXPECT_TRUE(RowHas(capture, box.row + 1, box.row + 4, "Couldn`t create direct3d"));
    EXPECT_TRUE(RowHas(capture, box.row + 2, box.row + 6, "[ OK ]"));

    // Another key leaves the box up. The pane is resized after it: once the box is centred on
    // the new size, the screen has read the key too (it reads input and signals together).
    session.Tmux({"send-keys", "-t", "demo:0.0", "x"});
    ASSERT_TRUE(session.Resize(80, 24)) << "the pane kept its size";
    const bool recentred = WaitUntil(
        [&] {
            capture = session.CaptureNow();
            const BoxEdge moved = FindBox(capture);
            return moved.row >= 0 && moved.right - moved.left == box.right - box.left &&
                   std::abs((moved.left + moved.right) - (capture.columns - 1)) <= 2;
        },
        30s);
    EXPECT_TRUE(recentred) << "the box is not centred on the resized pane: its top edge is "
                           << FindBox(capture).left << ".." << FindBox(capture).right << " in row "
                           << FindBox(capture).row << " of " << capture.columns << " columns, "
                           << box.left << ".." << box.right << " before";
    EXPECT_FALSE(session.ExitStatus().has_value()) << "a key other than Enter or Escape ended it";
    EXPECT_GE(FindBox(session.CaptureNow()).row, 0) << "the box went away";

    session.Tmux({"send-keys", "-t", "demo:0.0", GetParam()});
    std::optional<int> status;
    ASSERT_TRUE(WaitUntil([&] { return (status = session.ExitStatus()).has_value(); }, 30s))
        << "still running after " << GetParam();
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(session.Query("#{alternate_on} #{cursor_flag}"), "0 1\n");
    EXPECT_TRUE(session.ModesRestored());
}

INSTANTIATE_TEST_SUITE_P(, MessageBoxTest, ::testing::Values("Enter", "Escape"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace demo_test
