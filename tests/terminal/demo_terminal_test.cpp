// The built demo in a terminal, as a user sees it: the real binary in a tmux pane of a fixed
// size, read back with capture-pane. The window and its title, the picture against
// render-frame's, full screen, a resized pane, the focus, and every way out giving the terminal
// back as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "colour.h"
#include "input_decoder.h"
#include "layout.h"
#include "support/png_file.h"
#include "support/processes.h"
#include "support/render_frame.h"
#include "support/frame_sequence.h"
#include "terminal/tmux_session.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

const std::string kTitle = "DirectX Demo (Alt+Enter=Fullscreen)";
constexpr std::uint32_t kDefault = CapturedCell::defaultColour;

// Where the demo's picture lies on a pane: the desktop's pixels per half-cell, the client
// area and the picture in it (desktop pixels).
struct Geometry {
    int factor = 1;
    RECT client{};
    RECT picture{};
};

// The half-cells [first, end) whose sampling point (the pixel nearest their centre) lies in
// the pixels [from, to).
std::pair<int, int> HalfCells(LONG from, LONG to, int factor) {
    auto first = [&](LONG edge) {
        LONG index = 0;
        while (index * factor + factor / 2 < edge) {
            ++index;
        }
        return int(index);
    };
    return {first(from), first(to)};
}

// The framed window as the program centres it (and the screen moves it onto whole cells) on a
// desktop of columns x 2 rows half-cells at `factor`, with its 640-pixel client area 480 high on a
// tall desktop and 400 otherwise, and the picture between bands of a twelfth of the client height
// on a tall one.
Geometry Framed(int columns, int rows, int factor) {
    const int width = columns * factor, height = 2 * rows * factor;
    const bool tall = 50 * height >= 37 * width;
    RECT outer{0, 0, 640, tall ? 480 : 400};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    const LONG x = (width - (outer.right - outer.left)) >> 1;
    const LONG y = (height - (outer.bottom - outer.top)) >> 1;
    // The screen moves it onto whole cells, its drawn frame (a row above the client area, a row
    // below) in the middle of the window system's (caption and border above, border below).
    const LONG clientTop = y - outer.top, clientHeight = tall ? 480 : 400;
    const LONG above = -outer.top, below = outer.bottom - clientHeight;
    const LONG top = clientTop + standin::terminal::evenVerticalMove(
                                     clientTop, clientTop + clientHeight, -(above - below) / 2,
                                     factor, rows);
    Geometry g;
    g.factor = factor;
    g.client = {x - outer.left, top, x - outer.left + 640, top + clientHeight};
    const LONG band = tall ? 480 / 12 : 0;
    g.picture = {g.client.left, g.client.top + band, g.client.right, g.client.bottom - band};
    return g;
}

Geometry FullScreen(int columns, int rows, int factor) {
    const int width = columns * factor, height = 2 * rows * factor;
    const bool tall = 50 * height >= 37 * width;
    Geometry g;
    g.factor = factor;
    g.client = {0, 0, width, height};
    const LONG band = tall ? height / 12 : 0;
    g.picture = {0, band, width, height - band};
    return g;
}

// The cells [left, right) x [top, bottom) that hold the client area's half-cells.
struct Cells {
    int left, top, right, bottom;
};
Cells ClientCells(const Geometry& g) {
    const auto across = HalfCells(g.client.left, g.client.right, g.factor);
    const auto down = HalfCells(g.client.top, g.client.bottom, g.factor);
    return {across.first, down.first / 2, across.second, (down.second + 1) / 2};
}

// What a half-cell of the client area shows: the picture's pixel that the nearest-neighbour
// stretch puts at the half-cell's sampling point, or the window's black outside the picture; in
// the palette, the entry of that colour's pattern at the half-cell.
std::uint32_t ExpectedHalfCell(const Geometry& g, const std::vector<std::uint32_t>& frame, int x,
                               int y, bool trueColour) {
    const LONG px = LONG(x) * g.factor + g.factor / 2, py = LONG(y) * g.factor + g.factor / 2;
    std::uint32_t rgb = 0;
    const RECT& p = g.picture;
    if (px >= p.left && px < p.right && py >= p.top && py < p.bottom) {
        const LONG sx = (2 * (px - p.left) + 1) * 320 / (2 * (p.right - p.left));
        const LONG sy = (2 * (py - p.top) + 1) * 200 / (2 * (p.bottom - p.top));
        rgb = frame[std::size_t(sy) * 320 + std::size_t(sx)];
    }
    if (trueColour) {
        return rgb;
    }
    const auto mix = standin::terminal::paletteMix(rgb, standin::terminal::ColourMode::Palette256);
    return CapturedCell::palette | std::uint32_t(standin::terminal::entryAt(mix, x, y));
}

// How many of the client area's half-cells differ from `frame` as the terminal screen shows
// it; a cell that shows a character counts as wrong in both halves.
int Mismatches(const Capture& capture, const Geometry& g, const std::vector<std::uint32_t>& frame,
               bool trueColour, int stopAt = 1 << 30) {
    const Cells cells = ClientCells(g);
    const auto across = HalfCells(g.client.left, g.client.right, g.factor);
    const auto down = HalfCells(g.client.top, g.client.bottom, g.factor);
    int wrong = 0;
    for (int row = std::max(cells.top, 0); row < std::min(cells.bottom, capture.rows); ++row) {
        for (int column = std::max(cells.left, 0);
             column < std::min(cells.right, capture.columns) && wrong < stopAt; ++column) {
            std::uint32_t halves[2];
            if (!capture.Halves(column, row, halves[0], halves[1])) {
                wrong += 2;
                continue;
            }
            for (int half = 0; half < 2; ++half) {
                const int y = 2 * row + half;
                const bool inside = y >= down.first && y < down.second && column >= across.first &&
                                    column < across.second;
                const std::uint32_t expected =
                    inside ? ExpectedHalfCell(g, frame, column, y, trueColour) : kDefault;
                wrong += halves[half] != expected;
            }
        }
    }
    return wrong;
}

bool IsFrameGlyph(char32_t c) {
    return c >= U'\u2500' && c <= U'\u257F';
}

// The box-drawing frame around `cells`, the title in its top edge.
::testing::AssertionResult FrameAround(const Capture& capture, const Cells& cells) {
    const int left = cells.left - 1, right = cells.right, top = cells.top - 1,
              bottom = cells.bottom;
    if (left < 0 || top < 0 || right >= capture.columns || bottom >= capture.rows) {
        return ::testing::AssertionFailure() << "the frame lies off the pane";
    }
    const std::pair<int, int> corners[] = {
        {left, top}, {right, top}, {left, bottom}, {right, bottom}};
    const char32_t glyphs[] = {U'\u250C', U'\u2510', U'\u2514', U'\u2518'};
    for (int i = 0; i < 4; ++i) {
        if (capture.At(corners[i].first, corners[i].second).glyph != glyphs[i]) {
            int cornerRow = -1;
            for (int row = 0; row < capture.rows && cornerRow < 0; ++row) {
                cornerRow = capture.Row(row).find("\u250C") != std::string::npos ? row : -1;
            }
            return ::testing::AssertionFailure()
                   << "no corner at column " << corners[i].first << ", row " << corners[i].second
                   << " (the top left corner is in row " << cornerRow
                   << "); the row is: " << capture.Row(corners[i].second);
        }
    }
    for (int row = cells.top; row < cells.bottom; ++row) {
        if (capture.At(left, row).glyph != U'\u2502' || capture.At(right, row).glyph != U'\u2502') {
            return ::testing::AssertionFailure() << "no side edge in row " << row;
        }
    }
    const std::string titleEdge = capture.Row(top);
    const std::string expected = "\u250C\u2500 " + kTitle + " \u2500";
    const std::size_t at = titleEdge.find(expected);
    if (at == std::string::npos) {
        return ::testing::AssertionFailure() << "no title in the top edge: " << titleEdge;
    }
    for (int row = 0; row < capture.rows; ++row) {
        for (int column = 0; column < capture.columns; ++column) {
            const bool onFrame =
                (row == top || row == bottom)
                    ? column >= left && column <= right
                    : (row > top && row < bottom && (column == left || column == right));
            if (!onFrame && IsFrameGlyph(capture.At(column, row).glyph)) {
                return ::testing::AssertionFailure()
                       << "a frame character off the frame, column " << column << " row " << row;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Whether any row of the pane shows `text`.
bool Shows(const Capture& c, const std::string& text) {
    for (int row = 0; row < c.rows; ++row) {
        if (c.Row(row).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class DemoTerminalTest : public ::testing::Test {
  protected:
    // The demo in a pane of columns x rows, with no graphical display, so that it chooses the
    // terminal itself; COLORTERM=truecolor unless `trueColour` is false.
    // `wrapper` runs the demo's command line (GNU screen, say), `alternateScreen` false takes
    // the pane's away.
    void Start(int columns, int rows, bool trueColour = true, const std::string& arguments = "",
               const std::string& wrapper = "", bool alternateScreen = true) {
        session_ = std::make_unique<TmuxSession>(columns, rows);
        if (!session_->ok()) {
            GTEST_SKIP() << session_->failure();
        }
        if (!alternateScreen) {
            session_->Tmux({"set-option", "-w", "-t", "demo:0", "alternate-screen", "off"});
        }
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY ";
        command += trueColour ? "COLORTERM=truecolor " : "-u COLORTERM ";
        command += wrapper + Quote(DEMO_PROGRAM) + " " + arguments;
        started_ = std::chrono::steady_clock::now();
        session_->Run(command);
        ASSERT_TRUE(WaitUntil([&] { return (pid_ = session_->ProgramPid("demo")) > 0; }, 30s))
            << "the demo did not start";
    }

    // Waits until the pane shows what `test` accepts; the last capture either way.
    Capture WaitForCapture(const std::function<bool(const Capture&)>& test,
                           std::chrono::milliseconds timeout = 30s) {
        Capture capture;
        WaitUntil(
            [&] {
                capture = session_->CaptureNow();
                return test(capture);
            },
            timeout);
        return capture;
    }

    // Waits for two captures a fifth of a second apart that are the same.
    Capture WaitForStill() {
        Capture before = session_->CaptureNow(), now;
        WaitUntil(
            [&] {
                std::this_thread::sleep_for(200ms);
                now = session_->CaptureNow();
                const bool same = SameCells(before, now);
                before = now;
                return same;
            },
            30s);
        return now;
    }

    static bool SameCells(const Capture& a, const Capture& b) {
        if (a.cells.size() != b.cells.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.cells.size(); ++i) {
            const CapturedCell &p = a.cells[i], &q = b.cells[i];
            if (p.glyph != q.glyph || p.foreground != q.foreground ||
                p.background != q.background) {
                return false;
            }
        }
        return true;
    }

    // Whether the pane changes within `within`.
    bool Moves(std::chrono::milliseconds within = 10s) {
        const Capture before = session_->CaptureNow();
        return WaitUntil([&] { return !SameCells(before, session_->CaptureNow()); }, within);
    }

    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = 30s) {
        std::optional<int> status;
        WaitUntil([&] { return (status = session_->ExitStatus()).has_value(); }, timeout);
        return status;
    }

    void ExpectTerminalRestored() {
        EXPECT_EQ(session_->Query("#{alternate_on}"), "0\n") << "still on the alternate screen";
        EXPECT_EQ(session_->Query("#{cursor_flag}"), "1\n") << "the cursor is still hidden";
        EXPECT_TRUE(session_->ModesRestored()) << "the terminal's modes were not given back";
    }

    // The first of the frames the demo can have drawn so far that the pane shows, or -1, with
    // the fewest half-cells any of them has wrong.
    int FrameShown(const Capture& capture, const Geometry& g, bool trueColour, int& fewest,
                   int& mostFrames) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started_);
        // Frames are at least 10 ms apart.
        mostFrames = int(elapsed.count() / 10) + 20;
        FrameSequence frames;
        fewest = 1 << 30;
        for (int n = 1; n <= mostFrames; ++n) {
            const int wrong = Mismatches(capture, g, frames.Next(), trueColour, fewest);
            fewest = std::min(fewest, wrong);
            if (wrong == 0) {
                return n;
            }
        }
        return -1;
    }

    // Pauses the demo (the terminal loses the focus), then finds the frame the pane shows
    // among those the demo can have drawn so far, and checks it against render-frame's.
    // Where the terminal passes no focus reports, the demo is stopped (SIGSTOP) instead, and
    // continued afterwards. A stop can come while a frame's bytes are still on their way (a
    // terminal that reads slowly takes a frame in several writes), leaving the pane between
    // two frames: the demo is then let go on until the pane changes and stopped again.
    void ExpectPictureOfSomeFrame(const Geometry& g, bool trueColour, bool byFocus = true) {
        const int attempts = byFocus ? 1 : 5;
        Capture capture;
        int found = -1, fewest = 0, mostFrames = 0;
        std::string tries;
        for (int attempt = 1; attempt <= attempts && found < 0; ++attempt) {
            if (byFocus) {
                session_->FocusAway();
            } else {
                kill(pid_, SIGSTOP);
            }
            capture = WaitForStill();
            found = FrameShown(capture, g, trueColour, fewest, mostFrames);
            if (!byFocus) {
                kill(pid_, SIGCONT);
                if (found < 0 && attempt < attempts) {
                    Moves();
                }
            }
            tries += (tries.empty() ? "" : ", ") + std::to_string(fewest);
        }
        ASSERT_GE(found, 1) << "no frame of the first " << mostFrames
                            << " matches the pane; the nearest has " << fewest
                            << " half-cells wrong (at each stop: " << tries << ")";
        const std::vector<std::uint32_t> tool =
            RenderedFrame(RENDER_FRAME, ClockOfPresent(found), found == 1).pixels;
        ASSERT_EQ(tool.size(), std::size_t(320 * 200));
        EXPECT_EQ(Mismatches(capture, g, tool, trueColour), 0)
            << "present " << found << " differs from render-frame's";
    }

    void TearDown() override {
        if (pid_ > 0 && !session_->ExitStatus()) {
            kill(pid_, SIGKILL);
        }
    }

    std::unique_ptr<TmuxSession> session_;
    pid_t pid_ = -1;
    std::chrono::steady_clock::time_point started_;
};

// A pane size and the factor the window fits at.
struct PaneCase {
    int columns;
    int rows;
    int factor;
};

class FramedWindowTest : public DemoTerminalTest, public ::testing::WithParamInterface<PaneCase> {};

TEST_P(FramedWindowTest, TheWindowIsCentredWithItsFrameAndTitle) {
    const PaneCase pane = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(pane.columns, pane.rows));
    const Cells cells = ClientCells(Framed(pane.columns, pane.rows, pane.factor));
    const Capture capture =
        WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, cells)); });
    EXPECT_TRUE(FrameAround(capture, cells));
    // The title's row lies above the client area's cells, the frame's bottom row below them.
    const int rowsAbove = cells.top - 1, rowsBelow = pane.rows - (cells.bottom + 1);
    EXPECT_LE(std::abs(rowsAbove - rowsBelow), 1)
        << rowsAbove << " rows above the window, " << rowsBelow << " below";
}

INSTANTIATE_TEST_SUITE_P(, FramedWindowTest,
                         ::testing::Values(PaneCase{160, 50, 5}, PaneCase{100, 30, 8},
                                           PaneCase{80, 40, 9}, PaneCase{80, 24, 10}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "x" +
                                    std::to_string(info.param.rows);
                         });

TEST_F(DemoTerminalTest, TheWindowShowsRenderFramesPictureIn24BitColour) {
    ASSERT_NO_FATAL_FAILURE(Start(160, 50));
    const Geometry g = Framed(160, 50, 5);
    WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, ClientCells(g))); });
    ExpectPictureOfSomeFrame(g, true);
}

TEST_F(DemoTerminalTest, OnATallPaneThePictureLiesBetweenBandsInThe256ColourPalette) {
    ASSERT_NO_FATAL_FAILURE(Start(80, 40, false));
    const Geometry g = Framed(80, 40, 9);
    WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, ClientCells(g))); });
    ExpectPictureOfSomeFrame(g, false);
}

// Whether every cell shows the picture: no frame, no cell in the terminal's own colours.
bool FillsThePane(const Capture& c) {
    for (int row = 0; row < c.rows; ++row) {
        for (int column = 0; column < c.columns; ++column) {
            std::uint32_t top, bottom;
            if (!c.Halves(column, row, top, bottom) || top == kDefault || bottom == kDefault) {
                return false;
            }
        }
    }
    return true;
}

// The keys that switch between the window and full screen: Alt+Enter, Escape then Enter within
// the wait for the rest of a sequence, and F11, which every terminal sends.
struct FullScreenKeys {
    const char* name;
    const char* hex; // the bytes, as tmux's send-keys -H takes them
};

class FullScreenTest : public DemoTerminalTest,
                       public ::testing::WithParamInterface<FullScreenKeys> {};

TEST_P(FullScreenTest, TheKeysFillThePaneAndAgainRestoreTheWindow) {
    ASSERT_NO_FATAL_FAILURE(Start(240, 67));
    const Geometry framed = Framed(240, 67, 4);
    WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, ClientCells(framed))); });
    std::vector<std::string> keys = {"send-keys", "-t", "demo:0.0", "-H"};
    for (std::string hex = GetParam().hex; !hex.empty();) {
        const std::size_t space = std::min(hex.find(' '), hex.size());
        keys.push_back(hex.substr(0, space));
        hex.erase(0, std::min(space + 1, hex.size()));
    }

    session_->Tmux(keys);
    EXPECT_TRUE(FillsThePane(WaitForCapture(FillsThePane))) << "the picture does not fill the pane";
    ExpectPictureOfSomeFrame(FullScreen(240, 67, 4), true);

    session_->FocusBack();
    session_->Tmux(keys);
    const Cells cells = ClientCells(framed);
    const Capture back =
        WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, cells)); });
    EXPECT_TRUE(FrameAround(back, cells));
}

INSTANTIATE_TEST_SUITE_P(, FullScreenTest,
                         ::testing::Values(FullScreenKeys{"AltEnter", "1b 0d"},
                                           FullScreenKeys{"F11", "1b 5b 32 33 7e"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoTerminalTest, AltEnterTogetherWithAFocusReportStillTakesEffect) {
    ASSERT_NO_FATAL_FAILURE(Start(160, 50));
    WaitForCapture(
        [&](const Capture& c) { return bool(FrameAround(c, ClientCells(Framed(160, 50, 5)))); });
    // Alt+Enter, and in the same read the terminal's report that it lost the focus.
    session_->Tmux({"send-keys", "-t", "demo:0.0", "-H", "1b", "0d", "1b", "5b", "4f"});
    EXPECT_TRUE(FillsThePane(WaitForCapture(FillsThePane))) << "Alt+Enter was lost";
    WaitForStill();
    EXPECT_FALSE(Moves(1s)) << "the focus report was lost: the picture moves";
}

TEST_F(DemoTerminalTest, AResizedPaneGetsTheWindowCentredAgain) {
    ASSERT_NO_FATAL_FAILURE(Start(160, 50));
    const Cells before = ClientCells(Framed(160, 50, 5));
    WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, before)); });
    ASSERT_TRUE(session_->Resize(100, 30)) << "the pane kept its size";
    const Cells after = ClientCells(Framed(100, 30, 8));
    const Capture capture =
        WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, after)); });
    EXPECT_TRUE(FrameAround(capture, after));
    EXPECT_TRUE(Moves()) << "no animation after the resize";
}

TEST_F(DemoTerminalTest, AfterAResizeInFullScreenTheWindowComesBackCentred) {
    ASSERT_NO_FATAL_FAILURE(Start(160, 50));
    WaitForCapture(
        [&](const Capture& c) { return bool(FrameAround(c, ClientCells(Framed(160, 50, 5)))); });
    session_->Tmux({"send-keys", "-t", "demo:0.0", "M-Enter"});
    EXPECT_TRUE(FillsThePane(WaitForCapture(FillsThePane))) << "no full screen";
    ASSERT_TRUE(session_->Resize(100, 30)) << "the pane kept its size";
    EXPECT_TRUE(FillsThePane(WaitForCapture(FillsThePane))) << "full screen lost its fill";
    session_->Tmux({"send-keys", "-t", "demo:0.0", "M-Enter"});
    const Cells cells = ClientCells(Framed(100, 30, 8));
    const Capture capture =
        WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, cells)); });
    EXPECT_TRUE(FrameAround(capture, cells));
}

TEST_F(DemoTerminalTest, WhileTheTerminalHasNoFocusThePictureStandsStill) {
    ASSERT_NO_FATAL_FAILURE(Start(160, 50));
    const Cells cells = ClientCells(Framed(160, 50, 5));
    WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, cells)); });
    EXPECT_TRUE(Moves()) << "no animation while focused";

    session_->FocusAway();
    WaitForStill();
    EXPECT_FALSE(Moves(1s)) << "animation without the focus";

    session_->FocusBack();
    EXPECT_TRUE(Moves()) << "no animation once focused again";
}

TEST_F(DemoTerminalTest, VerboseSaysItsLineOnTheShellsScreenBeforeTheTerminalIsTaken) {
    ASSERT_NO_FATAL_FAILURE(Start(100, 30, true, "--verbose"));
    const Cells cells = ClientCells(Framed(100, 30, 8));
    const Capture drawn =
        WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, cells)); });
    for (int row = 0; row < cells.top - 1; ++row) {
        EXPECT_EQ(drawn.Row(row).find_first_not_of(' '), std::string::npos)
            << "something left above the window: " << drawn.Row(row);
    }
    session_->Tmux({"send-keys", "-t", "demo:0.0", "Escape"});
    EXPECT_EQ(WaitForExit(), std::optional<int>(0));
    EXPECT_TRUE(Shows(session_->CaptureNow(), "on the terminal screen"))
        << "the line is not on the shell's screen";
}

TEST_F(DemoTerminalTest, EscapeEndsTheProgramAndGivesTheTerminalBack) {
    ASSERT_NO_FATAL_FAILURE(Start(160, 50));
    const Cells cells = ClientCells(Framed(160, 50, 5));
    WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, cells)); });
    EXPECT_EQ(session_->Query("#{alternate_on} #{cursor_flag}"), "1 0\n");
    session_->Tmux({"send-keys", "-t", "demo:0.0", "Escape"});
    EXPECT_EQ(WaitForExit(), std::optional<int>(0));
    ExpectTerminalRestored();
}

// A way out and the exit status it ends with: 0 for a close request, anything but 0 for a crash.
struct WayOut {
    const char* name;
    int signal; // 0: Ctrl+C typed
    bool closes;
};

class WayOutTest : public DemoTerminalTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WayOutTest, EndsTheProgramWithTheTerminalGivenBack) {
    const WayOut way = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(100, 30));
    const Cells cells = ClientCells(Framed(100, 30, 8));
    WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, cells)); });
    if (way.signal == 0) {
        session_->Tmux({"send-keys", "-t", "demo:0.0", "C-c"});
    } else {
        kill(pid_, way.signal);
    }
    const std::optional<int> status = WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    if (way.closes) {
        EXPECT_EQ(*status, 0);
    } else {
        EXPECT_NE(*status, 0);
    }
    ExpectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(, WayOutTest,
                         ::testing::Values(WayOut{"CtrlC", 0, true}, WayOut{"Hangup", SIGHUP, true},
                                           WayOut{"Terminate", SIGTERM, true},
                                           WayOut{"Interrupt", SIGINT, true},
                                           WayOut{"Segfault", SIGSEGV, false},
                                           WayOut{"Abort", SIGABRT, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// How a stop comes: a signal sent to the demo, or a key typed in its terminal; whether the demo
// sees it coming (SIGSTOP cannot be handled) and so gives the terminal back.
struct StopCase {
    const char* name;
    int signal;       // 0: typed
    const char* keys; // what is typed, for tmux's send-keys
    bool givesBack;
};

class StopTest : public DemoTerminalTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, TheShellHasTheTerminalWhileTheDemoIsStoppedAndFgBringsItBackDrawnWhole) {
    const StopCase& stop = GetParam();
    // Job control needs an interactive shell: the demo is started from one, as a user does.
    session_ = std::make_unique<TmuxSession>(100, 30);
    if (!session_->ok()) {
        GTEST_SKIP() << session_->failure();
    }
    if (std::system("command -v bash >/dev/null") != 0) {
        GTEST_SKIP() << "needs bash";
    }
    session_->Tmux({"respawn-pane", "-k", "-t", "demo:0.0",
                    "env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor PS1='$ ' bash --norc "
                    "--noprofile -i"});
    session_->Tmux({"send-keys", "-t", "demo:0.0", "-l", Quote(DEMO_PROGRAM)});
    session_->Tmux({"send-keys", "-t", "demo:0.0", "Enter"});
    started_ = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return (pid_ = session_->ProgramPid("demo")) > 0; }, 30s));
    const Geometry g = Framed(100, 30, 8);
    const Cells cells = ClientCells(g);
    WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, cells)); });
    auto modes = [&] { return session_->Query("#{alternate_on} #{cursor_flag}"); };

    if (stop.signal != 0) {
        kill(pid_, stop.signal);
    } else {
        session_->Tmux({"send-keys", "-t", "demo:0.0", stop.keys});
    }
    EXPECT_TRUE(WaitUntil([&] { return Shows(session_->CaptureNow(), "Stopped"); }, 30s))
        << "the shell does not say that the demo stopped";
    if (stop.givesBack) {
        EXPECT_EQ(modes(), "0 1\n") << "the terminal is not given back while the demo is stopped";
    }
    // A demo stopped unawares (SIGSTOP) leaves the answers to its last questions to the shell,
    // which takes them as typed: the line is cleared first.
    session_->Tmux({"send-keys", "-t", "demo:0.0", "C-u", "fg", "Enter"});
    EXPECT_TRUE(WaitUntil([&] { return modes() == "1 0\n"; }, 30s))
        << "the terminal is not taken again";
    // Drawn whole: the frame where it was, nothing left of the shell's lines, and the picture.
    const Capture capture = WaitForCapture([&](const Capture& c) {
        return FrameAround(c, cells) && !Shows(c, "Stopped") && !Shows(c, "$ fg");
    });
    EXPECT_TRUE(FrameAround(capture, cells)) << "the window is not drawn again";
    EXPECT_FALSE(Shows(capture, "Stopped") || Shows(capture, "$ fg"))
        << "the shell's lines are left on the screen";
    ExpectPictureOfSomeFrame(g, true);
    session_->FocusBack();
    EXPECT_TRUE(Moves()) << "no animation after it continued";

    session_->Tmux({"send-keys", "-t", "demo:0.0", "Escape"});
    EXPECT_TRUE(WaitUntil([&] { return modes() == "0 1\n"; }, 30s));
    session_->Tmux({"send-keys", "-t", "demo:0.0", "-l", "echo \"status=$?\""});
    session_->Tmux({"send-keys", "-t", "demo:0.0", "Enter"});
    EXPECT_TRUE(WaitUntil(
        [&] {
            const Capture c = session_->CaptureNow();
            for (int row = 0; row < c.rows; ++row) {
                if (c.Row(row).starts_with("status=0")) {
                    return true;
                }
            }
            return false;
        },
        30s))
        << "no exit status 0";
    pid_ = -1;
}

INSTANTIATE_TEST_SUITE_P(, StopTest,
                         ::testing::Values(StopCase{"CtrlZ", 0, "C-z", true},
                                           StopCase{"Tstp", SIGTSTP, "", true},
                                           StopCase{"SigStop", SIGSTOP, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys in `bytes` that would end the demo (Ctrl+C, Ctrl+\, Escape, Alt+F4), stop it
// (Ctrl+Z) or change its window (Alt+Enter), which is not what random input is about.
int DisruptiveKeys(const std::string& bytes) {
    using standin::terminal::TerminalInput;
    standin::terminal::InputDecoder decoder;
    std::vector<TerminalInput> keys;
    decoder.feed(bytes, 0, keys);
    decoder.expire(standin::terminal::InputDecoder::escapeWait, keys);
    return int(std::count_if(keys.begin(), keys.end(), [](const TerminalInput& key) {
        return key.kind == TerminalInput::Interrupt || key.kind == TerminalInput::Suspend ||
               key.virtualKey == VK_ESCAPE ||
               (key.alt && (key.virtualKey == VK_F4 || key.virtualKey == VK_RETURN));
    }));
}

TEST_F(DemoTerminalTest, RandomInputBreaksNothing) {
    ASSERT_NO_FATAL_FAILURE(Start(100, 30));
    const Cells cells = ClientCells(Framed(100, 30, 8));
    WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, cells)); });
    // 100,000 bytes: mostly escape sequences cut off and run together, with any bytes between.
    std::mt19937 random(12345);
    std::string bytes;
    const char* pieces[] = {"\x1b[", "\x1b[1;", "\x1bO", "\x1b[?", "\x1b[I", "\x1b[O", "\x1b[2"};
    while (bytes.size() < 100000) {
        if (random() % 4 == 0) {
            bytes += pieces[random() % std::size(pieces)];
        } else {
            bytes += char(random() % 256);
        }
    }
    // Ctrl+C, Ctrl+\ and Escape would end the demo, Ctrl+Z stop it, and Alt+Enter change its
    // window: Escape comes only before another byte, never twice nor before Enter, and no Enter
    // with the eighth bit.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char next = i + 1 < bytes.size() ? bytes[i + 1] : '\x1b';
        if (bytes[i] == '\x03' || bytes[i] == '\x1c' || bytes[i] == '\x1a') {
            bytes[i] = 'c';
        }
        if (bytes[i] == '\x1b' && (next == '\x1b' || next == '\r' || next == '\n')) {
            bytes[i] = 'e';
        }
        if (bytes[i] == '\x8d' || bytes[i] == '\x8a') {
            bytes[i] = 'm';
        }
    }
    bytes += "\x1b[I"; // and the focus is where it was
    // Where the screen's own decoder, given the bytes at once, still finds such a key (Alt+F4 in
    // CSI 1;3S, say), the byte that completes it becomes a letter: with this seed the demo
    // runs on as it was (unless the terminal parted an Escape from what follows it by more than
    // the decoder's wait, which a paste does not).
    for (int changed = 0; DisruptiveKeys(bytes) > 0; ++changed) {
        ASSERT_LT(changed, 1000) << "the bytes keep keys that end the demo";
        std::size_t clean = 0, holding = bytes.size();
        while (holding - clean > 1) {
            const std::size_t middle = (clean + holding) / 2;
            (DisruptiveKeys(bytes.substr(0, middle)) > 0 ? holding : clean) = middle;
        }
        bytes[holding - 1] = 'z';
    }
    const std::string file =
        (std::filesystem::temp_directory_path() / ("terminal-input-" + std::to_string(getpid())))
            .string();
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    session_->Tmux({"load-buffer", "-b", "random", file});
    std::filesystem::remove(file);
    session_->Tmux({"paste-buffer", "-r", "-d", "-b", "random", "-t", "demo:0.0"});

    // The demo takes it all and draws on; a key after the paste is the next input it reads.
    EXPECT_TRUE(Moves()) << "the picture stopped";
    session_->Tmux({"send-keys", "-t", "demo:0.0", "M-Enter"});
    EXPECT_TRUE(FillsThePane(WaitForCapture(FillsThePane)))
        << "Alt+Enter after the paste did not take effect";
    EXPECT_FALSE(session_->ExitStatus().has_value()) << "the random bytes ended the demo";
    session_->Tmux({"send-keys", "-t", "demo:0.0", "Escape"});
    EXPECT_EQ(WaitForExit(), std::optional<int>(0));
    ExpectTerminalRestored();
}

// Whether the pane shows nothing but blanks in the terminal's own colours, with the cursor at
// the top left; after a crash, below the line in which the shell reports it.
::testing::AssertionResult ClearedWithTheCursorTopLeft(TmuxSession& session, bool crashed = false) {
    const Capture c = session.CaptureNow();
    // The shell's report ("bash: line 1: 123 Segmentation fault  env ...") may take rows, and a
    // sanitizer's ("AddressSanitizer:DEADLYSIGNAL" and a stack) more: the screen was cleared
    // and the cursor put at the top left where the report begins there and nothing follows it.
    int first = 0;
    if (crashed) {
        const std::string top = c.Row(0);
        if (top.find("Segmentation fault") == std::string::npos &&
            top.find("Abort") == std::string::npos && top.find("Sanitizer") == std::string::npos) {
            return ::testing::AssertionFailure() << "no report of the crash at the top: " << top;
        }
        first = c.rows;
        while (first > 0 && c.Row(first - 1).find_first_not_of(' ') == std::string::npos) {
            --first;
        }
    }
    const std::string cursor = session.Query("#{cursor_x} #{cursor_y}");
    if (cursor != "0 " + std::to_string(first) + "\n") {
        return ::testing::AssertionFailure()
               << "the cursor is at " << cursor << "; the top rows: [" << c.Row(0) << "] ["
               << c.Row(1) << "] [" << c.Row(2) << "]";
    }
    for (int row = first; row < c.rows; ++row) {
        for (int column = 0; column < c.columns; ++column) {
            const CapturedCell& cell = c.At(column, row);
            if (cell.glyph != U' ' || cell.background != kDefault) {
                return ::testing::AssertionFailure()
                       << "something is left in row " << row << ": " << c.Row(row);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Without an alternate screen (GNU screen's default, mosh), every way out clears the screen.
class WithoutAlternateScreenTest : public DemoTerminalTest,
                                   public ::testing::WithParamInterface<WayOut> {};

TEST_P(WithoutAlternateScreenTest, TheWayOutLeavesAClearedScreenWithTheCursorTopLeft) {
    const WayOut way = GetParam();
    // A sanitizer's own report of the crash signal can be longer than the pane and scroll its
    // top away; the program's crash handler is what this checks, so it meets the signal alone.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const std::string wrapper =
        "ASAN_OPTIONS=" +
        Quote(std::string(sanitizerOptions ? sanitizerOptions : "") + ":handle_segv=0") + " ";
    ASSERT_NO_FATAL_FAILURE(Start(100, 30, true, "", wrapper, false));
    const Cells cells = ClientCells(Framed(100, 30, 8));
    WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, cells)); });
    EXPECT_EQ(session_->Query("#{alternate_on}"), "0\n") << "the pane has an alternate screen";
    if (way.signal == 0) {
        session_->Tmux({"send-keys", "-t", "demo:0.0", "Escape"});
    } else {
        kill(pid_, way.signal);
    }
    const std::optional<int> status = WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status == 0, way.closes) << "exit status " << *status;
    EXPECT_TRUE(ClearedWithTheCursorTopLeft(*session_, !way.closes));
    EXPECT_TRUE(session_->ModesRestored()) << "the terminal's modes were not given back";
}

INSTANTIATE_TEST_SUITE_P(, WithoutAlternateScreenTest,
                         ::testing::Values(WayOut{"Escape", 0, true},
                                           WayOut{"Hangup", SIGHUP, true},
                                           WayOut{"Terminate", SIGTERM, true},
                                           WayOut{"Segfault", SIGSEGV, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// GNU screen in the pane, as its users start it (no alternate screen, its default), under a
// terminal that says it takes 24-bit colour: screen cannot, so the demo sends it 256 colours.
class GnuScreenTest : public DemoTerminalTest {
  protected:
    void StartInScreen(int columns, int rows) {
        if (std::system("command -v screen >/dev/null") != 0) {
            GTEST_SKIP()
                << "GNU screen is not installed (scripts/install-deps --tests installs it)";
        }
        const std::string folder = (std::filesystem::temp_directory_path() /
                                    ("terminal-screen-" + std::to_string(getpid())))
                                       .string();
        std::filesystem::create_directories(folder);
        // Screen keeps its sockets only in a folder that no one else may enter.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        folder_ = folder;
        {
            std::FILE* rc = std::fopen((folder + "/screenrc").c_str(), "w");
            ASSERT_TRUE(rc);
            // Without autodetach, screen ends when the tmux pane that it runs in goes.
            std::fputs("startup_message off\naltscreen off\nautodetach off\n", rc);
            std::fclose(rc);
        }
        // The shell in screen's window tells its process id, runs the demo, keeps its exit
        // status, and then keeps the window open.
        status_ = folder + "/status";
        const std::string shellPid = folder + "/shell";
        const std::string inner = "echo $$ > " + Quote(shellPid) + "; " + Quote(DEMO_PROGRAM) +
                                  "; echo $? > " + Quote(status_) + "; exec sleep 100000";
        session_ = std::make_unique<TmuxSession>(columns, rows);
        if (!session_->ok()) {
            GTEST_SKIP() << session_->failure();
        }
        started_ = std::chrono::steady_clock::now();
        session_->Run(
            "env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor SCREENDIR=" + Quote(folder) +
            " screen -q -c " + Quote(folder + "/screenrc") + " sh -c " + Quote(inner));
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::FILE* in = std::fopen(shellPid.c_str(), "r");
                int shell = 0;
                if (in) {
                    if (std::fscanf(in, "%d", &shell) != 1) {
                        shell = 0;
                    }
                    std::fclose(in);
                }
                shellPid_ = shell;
                pid_ = shell > 0 ? ChildNamed(shell, "demo") : -1;
                return pid_ > 0;
            },
            30s))
            << "the demo did not start in screen";
    }

    std::optional<int> InnerExitStatus() {
        std::optional<int> status;
        WaitUntil(
            [&] {
                std::FILE* in = std::fopen(status_.c_str(), "r");
                int value = 0;
                if (in && std::fscanf(in, "%d", &value) == 1) {
                    status = value;
                }
                if (in) {
                    std::fclose(in);
                }
                return status.has_value();
            },
            30s);
        return status;
    }

    void TearDown() override {
        if (pid_ > 0 && !std::filesystem::exists(status_)) {
            kill(pid_, SIGKILL);
        }
        pid_ = -1;
        // The shell (by then the sleep that keeps screen's window open) goes first, so that
        // screen, left with no window, ends too.
        if (shellPid_ > 0) {
            kill(shellPid_, SIGKILL);
            shellPid_ = -1;
        }
        if (session_) {
            session_->Tmux({"kill-server"});
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    std::string folder_;
    std::string status_;
    pid_t shellPid_ = -1;
};

// The bytes `pid` has written so far.
long WrittenBytes(pid_t pid) {
    const std::string io = ReadFile("/proc/" + std::to_string(pid) + "/io");
    const std::size_t at = io.find("wchar:");
    return at == std::string::npos ? -1 : std::atol(io.c_str() + at + 6);
}

TEST_F(GnuScreenTest, DetachedItDrawsNothingUntilAttachedAgain) {
    ASSERT_NO_FATAL_FAILURE(StartInScreen(100, 30));
    const Geometry g = Framed(100, 30, 8);
    WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, ClientCells(g))); });
    ASSERT_GT(WrittenBytes(pid_), 0) << "the demo's output cannot be seen";
    session_->Tmux({"send-keys", "-t", "demo:0.0", "C-a", "d"});
    // Once it has seen the session detached, nothing more; screen is looked at once a second.
    long written = WrittenBytes(pid_);
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::this_thread::sleep_for(300ms);
            const long now = WrittenBytes(pid_);
            const bool still = now == written;
            written = now;
            return still;
        },
        30s))
        << "it draws on while detached";
    EXPECT_FALSE(WaitUntil([&] { return WrittenBytes(pid_) != written; }, 2s))
        << "it draws on while detached";
    session_->Tmux(
        {"respawn-pane", "-k", "-t", "demo:0.0", "env SCREENDIR=" + Quote(folder_) + " screen -r"});
    EXPECT_TRUE(WaitUntil([&] { return WrittenBytes(pid_) > written; }, 30s))
        << "it does not draw once attached again";
    const Capture back =
        WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, ClientCells(g))); });
    EXPECT_TRUE(FrameAround(back, ClientCells(g)));
}

TEST_F(GnuScreenTest, GetsThe256ColourPictureAndAClearedScreenAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(StartInScreen(100, 30));
    const Geometry g = Framed(100, 30, 8);
    const Capture framed =
        WaitForCapture([&](const Capture& c) { return bool(FrameAround(c, ClientCells(g))); });
    ASSERT_TRUE(FrameAround(framed, ClientCells(g)));
    ExpectPictureOfSomeFrame(g, false, false); // screen passes no focus reports
    session_->Tmux({"send-keys", "-t", "demo:0.0", "Escape"});
    EXPECT_EQ(InnerExitStatus(), std::optional<int>(0));
    EXPECT_TRUE(WaitUntil([&] { return bool(ClearedWithTheCursorTopLeft(*session_)); }, 10s))
        << ClearedWithTheCursorTopLeft(*session_).message();
}

} // namespace
} // namespace demo_test
