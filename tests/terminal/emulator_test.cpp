// The built demo in the terminal emulators people use, each on a private X server (Xvfb): the
// colours it chooses there, seen in a screenshot of the emulator's window; Alt+Enter as that
// emulator sends it; Escape ending it with exit code 0. xterm is started with its own binding of
// Alt+Return removed and without metaSendsEscape, so that Alt comes as the eighth bit; kitty and
// alacritty draw with OpenGL, here in software.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "raster/stretch.h"
#include "colour.h"
#include "layout.h"
#include "support/processes.h"
#include "support/x_session.h"
#include "support/frame_sequence.h"
#include "terminal/stretched_frames.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

enum class Expect { TrueColour, Palette };

struct Emulator {
    const char* name;
    const char* program;
    std::vector<std::string> options;       // before the command to run
    std::vector<std::string> commandPrefix; // what runs the command: "-e" and the like
    Expect colours;
    // The key, as xdotool names it, that switches the demo to full screen there: Alt+Enter, or
    // F11 where the terminal keeps Alt+Enter for itself or sends it as a plain Enter.
    const char* fullScreenKey = "alt+Return";
    // The terminal's own program where `program` starts it (dbus-run-session), and how xdotool
    // finds its window (by default, as the window of `program`'s process).
    const char* binary = nullptr;
    const char* windowCriteria = nullptr;
    // DEMO_TERMINAL_PICTURE for the demo; none: the demo chooses.
    const char* picture = nullptr;
    // The terminal shows the picture as sixel images: each channel in percent, so a pixel may
    // be off by as much as that rounds (two levels of 255), and the bottom row stays half
    // blocks (an image there scrolls xterm's screen).
    bool sixel = false;
};

void PrintTo(const Emulator& e, std::ostream* os) {
    *os << e.name;
}

int ReadNumber(const std::string& path) {
    std::ifstream in(path);
    int value = -1;
    return in >> value ? value : -1;
}

// The colours of the pixels in the middle half of `area`: how many differ, and the share that
// are entries of the 256-colour palette (16..255).
struct MiddleColours {
    std::size_t distinct = 0;
    double paletteShare = 0;
};
MiddleColours ColoursInTheMiddle(const PngImage& image, const Geometry& area) {
    std::set<std::uint32_t> palette, seen;
    for (int index = 16; index < 256; ++index) {
        palette.insert(standin::terminal::paletteColour(index));
    }
    long inPalette = 0, all = 0;
    for (int y = area.y + area.height / 4; y < area.y + 3 * area.height / 4; ++y) {
        for (int x = area.x + area.width / 4; x < area.x + 3 * area.width / 4; ++x) {
            const std::uint32_t rgb = image.pixels[std::size_t(y) * image.width + x] & 0xFFFFFF;
            inPalette += palette.count(rgb);
            seen.insert(rgb);
            ++all;
        }
    }
    return {seen.size(), all ? double(inPalette) / double(all) : 0};
}

class EmulatorTest : public ::testing::TestWithParam<Emulator> {
  protected:
    void SetUp() override {
        const Emulator& e = GetParam();
        const std::string binary = e.binary ? e.binary : e.program;
        if (std::system(("command -v " + binary + " >/dev/null").c_str()) != 0) {
            GTEST_SKIP() << binary
                         << " is not installed (scripts/install-deps --tests installs it)";
        }
        const std::string folder = FreshRunDirectory(TERMINAL_TESTS_DIR);
        session_ = std::make_unique<XSession>(folder, 1280, 800, false);
        ASSERT_TRUE(session_->ok()) << session_->failure();
        shellFile_ = folder + "/shell";
        statusFile_ = folder + "/status";
        // The demo without a display, so that it takes the terminal; the shell around it tells
        // its process id and keeps the demo's exit status.
        const std::string inner = "echo $$ > " + Quote(shellFile_) +
                                  "; env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(DEMO_PROGRAM) +
                                  "; echo $? > " + Quote(statusFile_) + "; exec sleep 100000";
        const std::string picture =
            std::string("DEMO_TERMINAL_PICTURE") + (e.picture ? std::string("=") + e.picture : "");
        std::vector<std::string> arguments = e.options;
        arguments.insert(arguments.end(), e.commandPrefix.begin(), e.commandPrefix.end());
        arguments.insert(arguments.end(), {"sh", "-c", inner});
        // Nothing of the test's own terminal: the emulator says what it is.
        launched_ = std::chrono::steady_clock::now();
        emulator_ = session_->StartProgram(
            e.program, arguments, std::string(e.name) + ".log",
            {"COLORTERM", "TMUX", "STY", "TERM", "DEMO_TERMINAL_COLOURS", "XTERM_VERSION", picture,
             "LIBGL_ALWAYS_SOFTWARE=1", "XDG_CONFIG_HOME=" + folder});
        const bool started = WaitUntil(
            [&] {
                const int shell = ReadNumber(shellFile_);
                demo_ = shell > 0 ? ChildNamed(shell, "demo") : -1;
                return demo_ > 0 || session_->ExitCode(emulator_).has_value();
            },
            60s);
        if (demo_ <= 0) {
            const std::string log = ReadFile(folder + "/" + e.name + ".log");
            if (session_->ExitCode(emulator_).has_value()) {
                GTEST_SKIP() << e.program << " cannot start on this machine; it said: " << log;
            }
            FAIL() << "the demo did not start in " << e.program << (started ? "" : " in time")
                   << "; " << e.program << " said: " << log;
        }
        const bool windowShown = WaitUntil(
            [&] {
                windows_ = session_->VisibleWindows(
                    e.windowCriteria ? e.windowCriteria : "--pid " + std::to_string(emulator_));
                return !windows_.empty();
            },
            30s);
        ASSERT_TRUE(windowShown) << "no window of " << e.program;
        const auto geometry = session_->WindowGeometry(windows_.front());
        ASSERT_TRUE(geometry.has_value());
        area_ = *geometry;
        // With no window manager the window need not have the focus, and a terminal that says
        // so at once (VTE) pauses the demo.
        session_->Tool("xdotool windowfocus --sync " + windows_.front());
    }

    void TearDown() override {
        if (demo_ > 0 && ReadNumber(statusFile_) < 0) {
            kill(demo_, SIGKILL);
        }
    }

    PngImage Screenshot(const std::string& name) {
        PngImage image;
        EXPECT_TRUE(session_->Screenshot(image, name)) << "no screenshot";
        return image;
    }

    std::uint32_t Pixel(const PngImage& image, int x, int y) {
        return image.pixels[std::size_t(area_.y + y) * image.width + std::size_t(area_.x + x)];
    }

    // The keys typed into the emulator's window, once it has the focus (and has told the demo).
    void Keys(const std::string& keys) {
        session_->Tool("xdotool windowfocus --sync " + windows_.front());
        session_->Tool("xdotool sleep 0.3 key --delay 50 " + keys);
    }

    std::unique_ptr<XSession> session_;
    std::chrono::steady_clock::time_point launched_; // before the demo started
    pid_t emulator_ = -1;
    pid_t demo_ = -1;
    std::string shellFile_, statusFile_;
    std::vector<std::string> windows_;
    Geometry area_;
};

TEST_P(EmulatorTest, ChoosesItsColoursTakesTheFullScreenKeyAndEndsOnEscape) {
    const Emulator& e = GetParam();
    // The picture comes, in the middle of the window, in the colours chosen.
    PngImage image;
    MiddleColours middle;
    const bool chosen = WaitUntil(
        [&] {
            image = Screenshot("framed");
            middle = ColoursInTheMiddle(image, area_);
            // Where a font draws the half blocks, their edges are smoothed into colours of
            // their own: some pixels of a 256-colour picture are not in the palette, and a few
            // of a 24-bit one are.
            return middle.distinct >= 30 &&
                   (e.colours == Expect::Palette ? middle.paletteShare > 0.75
                                                 : middle.paletteShare < 0.3);
        },
        20s);
    EXPECT_TRUE(chosen) << (e.colours == Expect::Palette ? "not the 256-colour palette"
                                                         : "not 24-bit colour")
                        << ": " << middle.distinct << " colours in the middle, "
                        << int(middle.paletteShare * 100) << "% of its pixels in the palette";

    // Full screen covers the margin beside the window, which showed the terminal's background.
    const int marginX = area_.width / 40 + 4, marginY = area_.height / 40 + 4;
    const std::uint32_t background = Pixel(image, marginX, marginY);
    Keys(e.fullScreenKey);
    const bool full = WaitUntil(
        [&] { return Pixel(Screenshot("full-screen"), marginX, marginY) != background; }, 10s);
    EXPECT_TRUE(full) << e.fullScreenKey << " did not fill the terminal";

    Keys("Escape");
    EXPECT_TRUE(WaitUntil([&] { return ReadNumber(statusFile_) >= 0; }, 20s)) << "still running";
    EXPECT_EQ(ReadNumber(statusFile_), 0);
}

const std::vector<std::string> kXtermOptions = {"-fa", "DejaVu Sans Mono", "-fs",
                                                "7",   "-geometry",        "100x30"};
// No full-screen action of its own on Alt+Return, and Alt as the eighth bit.
const std::vector<std::string> kXtermEightBitOptions = {
    "-fa",       "DejaVu Sans Mono",
    "-fs",       "7",
    "-geometry", "100x30",
    "-xrm",      "XTerm*omitTranslation: fullscreen",
    "-xrm",      "XTerm*metaSendsEscape: false",
    "-xrm",      "XTerm*eightBitInput: true"};

INSTANTIATE_TEST_SUITE_P(
    , EmulatorTest,
    ::testing::Values(
        Emulator{"xterm", "xterm", kXtermOptions, {"-e"}, Expect::TrueColour, "F11"},
        Emulator{
            "xterm_AltAsTheEighthBit", "xterm", kXtermEightBitOptions, {"-e"}, Expect::TrueColour},
        Emulator{
            "mlterm", "mlterm", {"-g", "100x30", "-w", "7"}, {"-e"}, Expect::TrueColour, "F11"},
        Emulator{"xfce4_terminal",
                 "dbus-run-session",
                 {"--", "xfce4-terminal", "--disable-server", "--hide-menubar", "--hide-scrollbar",
                  "--hide-toolbar", "--geometry=100x30", "--font=DejaVu Sans Mono 7"},
                 {"-x"},
                 Expect::TrueColour,
                 "alt+Return",
                 "xfce4-terminal",
                 "--class xfce4-terminal"},
        Emulator{"kitty",
                 "kitty",
                 {"--config", "NONE", "-o", "linux_display_server=x11", "-o", "font_size=7", "-o",
                  "remember_window_size=no", "-o", "initial_window_width=100c", "-o",
                  "initial_window_height=30c"},
                 {},
                 Expect::TrueColour},
        Emulator{"alacritty",
                 "alacritty",
                 {"-o", "font.size=7", "-o", "window.dimensions.columns=100", "-o",
                  "window.dimensions.lines=30"},
                 {"-e"},
                 Expect::TrueColour}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether two colours differ by at most 2 in each channel, as OpenGL's rounding may.
bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2) {
            return false;
        }
    }
    return true;
}

// A large frame in full screen, 264x76 cells, never shown torn: every screenshot of a series
// taken while the demo animates shows one of its frames whole (kitty takes synchronized output).
// The pictures are half blocks here; RealPixelsTest has kitty's images.
class WholeFramesTest : public EmulatorTest {};

TEST_P(WholeFramesTest, EveryScreenshotShowsOneFrameWhole) {
#if defined(__SANITIZE_ADDRESS__)
    // Each screenshot is matched against the frames this process renders itself, hundreds of
    // them; under the sanitizers that takes longer than the test may. The default build runs it.
    GTEST_SKIP() << "matching screenshots against rendered frames is too slow under sanitizers";
#endif
    constexpr int kColumns = 264, kRows = 76;
    // The cells from the window's top left; kitty may leave a pixel or so over at the edges.
    const int cellWidth = area_.width / kColumns, cellHeight = area_.height / kRows;
    ASSERT_GE(cellHeight, 4) << "cells too small to tell their halves";
    Keys("alt+Return");
    // The whole terminal shows the picture: a desktop of kColumns x 2 kRows half-cells at the
    // factor the screen fits a framed window at, each half-cell the stretch's pixel.
    const int factor = standin::terminal::fittingFactor(
        kColumns, kRows, standin::terminal::referenceClient(kColumns, kRows));
    const int width = kColumns * factor, height = 2 * kRows * factor;
    auto wrongHalfCells = [&](const PngImage& image, const std::vector<std::uint32_t>& frame) {
        int wrong = 0;
        for (int y = 0; y < 2 * kRows; ++y) {
            const int py = (y / 2) * cellHeight + (y % 2 ? 3 * cellHeight / 4 : cellHeight / 4);
            const int sy = standin::raster::nearestSource(standin::terminal::samplePixel(y, factor),
                                                          200, height);
            for (int x = 0; x < kColumns; ++x) {
                const int sx = standin::raster::nearestSource(
                    standin::terminal::samplePixel(x, factor), 320, width);
                const std::uint32_t shown = Pixel(image, x * cellWidth + cellWidth / 2, py);
                wrong += !Near(shown, frame[std::size_t(sy) * 320 + std::size_t(sx)]);
            }
        }
        return wrong;
    };
    FrameSequence sequence;
    std::vector<std::vector<std::uint32_t>> frames; // rendered as far as needed
    const int allowed = 2 * kColumns * kRows / 500;
    int lastShown = 0, whole = 0, full = 0;
    for (int shot = 0; shot < 20; ++shot) {
        const PngImage image = Screenshot("shot-" + std::to_string(shot));
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - launched_);
        // Frames are at least 10 ms apart, and go only forward: the search begins at the one
        // shown last.
        const int mostFrames = int(elapsed.count() / 10) + 20;
        int fewest = 1 << 30, found = -1;
        for (int k = lastShown; k < mostFrames && found < 0; ++k) {
            while (int(frames.size()) <= k) {
                frames.push_back(sequence.Next());
            }
            const int wrong = wrongHalfCells(image, frames[std::size_t(k)]);
            fewest = std::min(fewest, wrong);
            found = wrong <= allowed ? k : -1;
        }
        // Until the full screen has been drawn the window shows the framed one.
        const bool filled = Pixel(image, 2, 2) != Pixel(image, area_.width / 2, 2) ||
                            (Pixel(image, 2, 2) & 0xFFFFFF) != 0;
        if (found < 0 && full == 0 && !filled) {
            continue;
        }
        ++full;
        EXPECT_GE(found, 0) << "screenshot " << shot << " shows no frame whole: " << fewest
                            << " half-cells differ from the nearest of frames " << lastShown
                            << " to " << mostFrames;
        if (found >= 0) {
            lastShown = found;
            ++whole;
        }
    }
    EXPECT_GE(whole, 8) << "too few screenshots showed the full screen";
    Keys("Escape");
    EXPECT_TRUE(WaitUntil([&] { return ReadNumber(statusFile_) >= 0; }, 20s)) << "still running";
}

INSTANTIATE_TEST_SUITE_P(, WholeFramesTest,
                         ::testing::Values(Emulator{
                             "kitty",
                             "kitty",
                             {"--config", "NONE", "-o", "linux_display_server=x11", "-o",
                              "font_size=3", "-o", "remember_window_size=no", "-o",
                              "initial_window_width=264c", "-o", "initial_window_height=76c"},
                             {},
                             Expect::TrueColour,
                             "alt+Return",
                             nullptr,
                             nullptr,
                             "blocks"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Terminals that lack synchronized output show a frame whole only where they happen to read it
// whole before they draw: a goal measured by hand (--gtest_also_run_disabled_tests), not held in
// every run.
INSTANTIATE_TEST_SUITE_P(
    DISABLED_WithoutSynchronizedOutput, WholeFramesTest,
    ::testing::Values(Emulator{"alacritty",
                               "alacritty",
                               {"-o", "font.size=3", "-o", "window.dimensions.columns=264", "-o",
                                "window.dimensions.lines=76"},
                               {"-e"},
                               Expect::TrueColour},
                      Emulator{"xfce4_terminal",
                               "dbus-run-session",
                               {"--", "xfce4-terminal", "--disable-server", "--hide-menubar",
                                "--hide-scrollbar", "--hide-toolbar", "--geometry=264x76",
                                "--font=DejaVu Sans Mono 3"},
                               {"-x"},
                               Expect::TrueColour,
                               "alt+Return",
                               "xfce4-terminal",
                               "--class xfce4-terminal"}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture at the terminal's own pixels, where the terminal shows images: in full screen at
// 160x50 cells the whole text area is the back buffer stretched nearest-neighbour to its pixels,
// in a screenshot that shows one of the demo's frames; kitty gets kitty's images, xterm as a
// VT340 sixel (see Emulator::sixel for what it cannot show exactly).
class RealPixelsTest : public EmulatorTest {};

TEST_P(RealPixelsTest, FullScreenShowsTheStretchedFrameAtEveryPixel) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matching screenshots against rendered frames is too slow under sanitizers";
#endif
    const Emulator& e = GetParam();
    constexpr int kColumns = 160, kRows = 50;
    // The text area: whole cells from the window's top left, inside an even border (xterm's
    // two pixels; kitty leaves what is over at the right and bottom).
    const int cellWidth = area_.width / kColumns, cellHeight = area_.height / kRows;
    const int left = (area_.width - kColumns * cellWidth) / 2;
    const int top = (area_.height - kRows * cellHeight) / 2;
    const int width = kColumns * cellWidth, height = kRows * cellHeight;
    const int imageHeight = e.sixel ? height - cellHeight : height;
    const int tolerance = e.sixel ? 2 : 0;
    Keys(e.fullScreenKey);
    StretchedFrames frames(width, height, imageHeight, tolerance);
    int matched = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (matched < 3 && std::chrono::steady_clock::now() < deadline) {
        const PngImage image = Screenshot("shot-" + std::to_string(matched));
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - launched_);
        // Frames are at least 10 ms apart.
        matched +=
            frames.Shows(image, area_.x + left, area_.y + top, int(elapsed.count() / 10) + 20);
    }
    EXPECT_EQ(matched, 3) << "fewer screenshots than 3 showed a frame stretched to all " << width
                          << "x" << imageHeight << " pixels of the text area at (" << left << ", "
                          << top << "); " << frames.Nearest() << "; "
                          << session_->SaveScreenshot("last");
    Keys("Escape");
    EXPECT_TRUE(WaitUntil([&] { return ReadNumber(statusFile_) >= 0; }, 20s)) << "still running";
    EXPECT_EQ(ReadNumber(statusFile_), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , RealPixelsTest,
    ::testing::Values(Emulator{"kitty",
                               "kitty",
                               {"--config", "NONE", "-o", "linux_display_server=x11", "-o",
                                "font_size=7", "-o", "remember_window_size=no", "-o",
                                "initial_window_width=160c", "-o", "initial_window_height=50c"},
                               {},
                               Expect::TrueColour},
                      Emulator{"xterm_vt340",
                               "xterm",
                               {"-ti", "vt340", "-bw", "0", "-fa", "DejaVu Sans Mono", "-fs", "8",
                                "-geometry", "160x50"},
                               {"-e"},
                               Expect::TrueColour,
                               "F11",
                               nullptr,
                               nullptr,
                               nullptr,
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

// kitty at 160x50 cells, the demo in it behind terminal-rate's relay, which counts the frames
// written whole to kitty and checks that each began after kitty's answer to the frame before the
// last. The frames a second are measured and printed, not held to a figure (other tests'
// processes share the cores); docs/terminal.md has them from a quiet machine.
TEST(EmulatorRate, FramesReachKittyEachAfterTheAnswerItWaitsFor) {
    if (std::system("command -v kitty >/dev/null") != 0) {
        GTEST_SKIP() << "kitty is not installed (scripts/install-deps --tests installs it)";
    }
    const std::string folder = FreshRunDirectory(TERMINAL_TESTS_DIR);
    XSession session(folder, 1600, 1000, false);
    ASSERT_TRUE(session.ok()) << session.failure();
    const std::string report = folder + "/rate";
    const pid_t kitty = session.StartProgram(
        "kitty",
        {"--config", "NONE", "-o", "linux_display_server=x11", "-o", "font_size=7", "-o",
         "remember_window_size=no", "-o", "initial_window_width=160c", "-o",
         "initial_window_height=50c", TERMINAL_RATE, "relay", report, DEMO_PROGRAM, "3"},
        "kitty.log",
        {"COLORTERM", "TMUX", "STY", "TERM", "DEMO_TERMINAL_COLOURS", "LIBGL_ALWAYS_SOFTWARE=1",
         "XDG_CONFIG_HOME=" + folder});
    ASSERT_TRUE(
        WaitUntil([&] { return !ReadFile(report).empty() || session.ExitCode(kitty); }, 60s))
        << "no report; kitty said: " << ReadFile(folder + "/kitty.log");
    std::istringstream figures(ReadFile(report));
    std::map<std::string, double> value;
    for (std::string name; figures >> name;) {
        figures >> value[name];
    }
    ASSERT_TRUE(value.count("frames") && value.count("early_frames")) << ReadFile(report);
    std::printf("kitty 160x50: %s", ReadFile(report).c_str());
    EXPECT_EQ(value["early_frames"], 0) << "frames began before kitty had answered";
    EXPECT_GE(value["frames"], 10) << "the frames stopped";
    session.WaitForExit(kitty, 20s);
}

} // namespace
} // namespace demo_test
