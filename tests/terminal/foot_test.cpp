// foot on sway's headless back end (a Wayland desktop of the test's own): the demo in it gets
// sixel, and in full screen (Alt+Enter) every pixel of the text area but its bottom row is one of
// the demo's frames stretched nearest-neighbour, within sixel's percent (two levels of 255);
// Escape ends the demo with exit code 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "desktop/wayland_session.h"
#include "support/processes.h"
#include "terminal/stretched_frames.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

TEST(FootPictures, FullScreenShowsTheStretchedFrameInSixel) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matching screenshots against rendered frames is too slow under sanitizers";
#endif
    for (const char* program : {"foot", "sway", "grim", "wtype"}) {
        if (std::system((std::string("command -v ") + program + " >/dev/null").c_str()) != 0) {
            GTEST_SKIP() << program
                         << " is not installed (scripts/install-deps --tests installs it)";
        }
    }
    const std::string folder = FreshRunDirectory(TERMINAL_TESTS_DIR);
    WaylandSession session(folder, 1280, 800);
    ASSERT_TRUE(session.ok()) << session.failure();
    const std::string startedFile = folder + "/started", statusFile = folder + "/status";
    // The shell runs the demo without a display and keeps its exit status.
    const std::string inner = "echo > " + Quote(startedFile) +
                              "; env -u WAYLAND_DISPLAY -u DISPLAY " + Quote(DEMO_PROGRAM) +
                              "; echo $? > " + Quote(statusFile) + "; exec sleep 100000";
    // The window floats at its own size: 100x30 cells.
    constexpr int columns = 100, rows = 30;
    const pid_t foot = session.StartClient("foot",
                                           {"--config=/dev/null", "--override=pad=0x0",
                                            "--font=DejaVu Sans Mono:size=8",
                                            "--window-size-chars=100x30", "sh", "-c", inner},
                                           "foot.log");
    std::optional<WaylandView> view;
    ASSERT_TRUE(WaitUntil(
        [&] {
            view = session.ViewOf(foot);
            return view && !ReadFile(startedFile).empty();
        },
        30s))
        << "no window of foot; it said: " << ReadFile(folder + "/foot.log");
    const auto launched = std::chrono::steady_clock::now();
    // foot's cells from the window's top left (no padding), what is over at the right and bottom.
    const int cellWidth = view->client.width / columns, cellHeight = view->client.height / rows;
    const int width = columns * cellWidth, height = rows * cellHeight;
    ASSERT_TRUE(cellWidth >= 4 && cellHeight >= 8) << "cells of " << cellWidth << "x" << cellHeight
                                                   << " in a window of " << Describe(view->client);
    // Once the window is drawn, full screen; the bottom row stays half blocks under sixel.
    PngImage image;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return session.Screenshot(image, "framed") &&
                   image.pixels[std::size_t(image.width) * std::size_t(image.height) / 2] != 0;
        },
        30s));
    ASSERT_TRUE(session.Type({"-M", "alt", "-k", "Return", "-m", "alt"}));
    StretchedFrames frames(width, height, height - cellHeight, 2);
    int matched = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (matched < 3 && std::chrono::steady_clock::now() < deadline) {
        if (!session.Screenshot(image, "shot-" + std::to_string(matched))) {
            continue;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - launched);
        // Frames are at least 10 ms apart; the demo began before `launched`, by a few frames.
        matched +=
            frames.Shows(image, view->client.x, view->client.y, int(elapsed.count() / 10) + 200);
    }
    EXPECT_EQ(matched, 3) << "fewer screenshots than 3 showed a frame stretched to all " << width
                          << "x" << height - cellHeight << " pixels of foot's " << columns << "x"
                          << rows << " cells; " << frames.Nearest();
    ASSERT_TRUE(session.Type({"-k", "Escape"}));
    EXPECT_TRUE(WaitUntil([&] { return !ReadFile(statusFile).empty(); }, 20s)) << "still running";
    EXPECT_EQ(ReadFile(statusFile), "0\n");
}

} // namespace
} // namespace demo_test
