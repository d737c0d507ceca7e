// Alt+Enter, the letterbox and the render child window through the program's WinMain.
#include <gtest/gtest.h>

#include <vector>

#include "rect.h"
#include "support/run_demo.h"

using namespace demo_test;
using namespace standin::testing;

namespace {

// Only the screen size differs from the default configuration, which keeps every present, so the
// tests can index presents by frame: presents[n] is frame n + 1.
HeadlessConfig Screen(int width, int height) {
    HeadlessConfig config;
    config.screenWidth = width;
    config.screenHeight = height;
    return config;
}

RECT Rect(LONG left, LONG top, LONG right, LONG bottom) {
    RECT r = {left, top, right, bottom};
    return r;
}

} // namespace

// The expected rectangles follow from the client height. On the two tall screens a 480-high client
// loses 480 / 12 = 40 rows at each end, leaving 40 to 440; on the two wide ones the child fills
// the client from 0 to 400.
TEST(Letterbox, TallScreensGetBandsOfATwelfthWideScreensNone) {
    struct Case {
        int width, height;
        RECT child; // in the main window's client coordinates
    } cases[] = {
        {1024, 768, Rect(0, 40, 640, 440)},
        {1280, 1024, Rect(0, 40, 640, 440)},
        {1920, 1080, Rect(0, 0, 640, 400)},
        {1280, 800, Rect(0, 0, 640, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        IsolatedRun run = RunDemo(Screen(c.width, c.height), [] { pressKey(2, VK_ESCAPE); });
        ASSERT_TRUE(run.exited) << run.failure;
        const WindowRecord* child = FindWindow(run.record, "MDIClient");
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(standin::sameRect(child->placement, c.child)) << Describe(child->placement);
        const WindowRecord* mainWindow = FindWindow(run.record, "CWindow");
        ASSERT_NE(mainWindow, nullptr);
        const WindowRecord& main = *mainWindow;
        ASSERT_EQ(run.record.presents.size(), 2u);
        // The child's placement is relative to the client area while a present's destination is in
        // screen coordinates, so the client's origin has to be added before the two can be
        // compared.
        RECT onScreen = Rect(main.client.left + c.child.left, main.client.top + c.child.top,
                             main.client.left + c.child.right, main.client.top + c.child.bottom);
        EXPECT_TRUE(standin::sameRect(run.record.presents[1].destination, onScreen))
            << Describe(run.record.presents[1].destination);
    }
}

// Toggles twice in one run. The full-screen state can only be seen in the presents in between,
// because the window record holds the state at the end, after the second toggle.
TEST(Fullscreen, AltEnterTogglesTheBorderlessScreenCoveringWindowAndBack) {
    IsolatedRun run = RunDemo(Screen(1024, 768), [] {
        pressAltEnter(2);
        pressAltEnter(6);
        pressKey(10, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    const Record& record = run.record;
    // Each Alt+Enter is five messages (Alt, Return, its character, their releases), one a pass.
    ASSERT_GE(record.presents.size(), 10u);
    const WindowRecord* mainWindow = FindWindow(record, "CWindow");
    ASSERT_NE(mainWindow, nullptr);
    const WindowRecord& main = *mainWindow;

    // Full screen: the whole 1024x768 screen, letterboxed to 1024x640.
    bool sawFullscreen = false;
    // The toggle takes effect partway through a series of messages, so the search covers every
    // present instead of fixing a frame number. The bands are 768 / 12 = 64, hence rows 64 to 704.
    for (const auto& present : record.presents) {
        if (standin::sameRect(present.destination, Rect(0, 64, 1024, 704))) {
            sawFullscreen = true;
        }
    }
    EXPECT_TRUE(sawFullscreen);
    // Back: the framed window at its old place, the cursor shown again.
    EXPECT_EQ(main.style & ~DWORD(WS_VISIBLE), DWORD(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(main.client.right - main.client.left, 640);
    EXPECT_EQ(main.client.bottom - main.client.top, 480);
    int outerWidth = main.outer.right - main.outer.left;
    // Horizontally the restored window is centred: half of what its outer width, frame included,
    // leaves of the 1024 columns.
    EXPECT_EQ(main.outer.left, (1024 - outerWidth) >> 1);
    // Zero means that hiding and showing balanced out; a toggle back that missed its show would
    // leave -1.
    EXPECT_EQ(record.cursorCount, 0);
    const RECT last = record.presents.back().destination;
    EXPECT_TRUE(standin::sameRect(last, Rect(main.client.left, main.client.top + 40,
                                             main.client.right, main.client.bottom - 40)))
        << Describe(last);
}

// There is a single toggle and Escape follows it, so the run ends in full screen and the final
// window record describes that state.
TEST(Fullscreen, EnteringMakesAPopupOverTheWholeScreenWithTheCursorHidden) {
    IsolatedRun run = RunDemo(Screen(1920, 1080), [] {
        pressAltEnter(1);
        pressKey(5, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    const WindowRecord* mainWindow = FindWindow(run.record, "CWindow");
    ASSERT_NE(mainWindow, nullptr);
    const WindowRecord& main = *mainWindow;
    EXPECT_TRUE(main.style & WS_POPUP);
    EXPECT_FALSE(main.style & WS_CAPTION);
    EXPECT_FALSE(main.style & WS_THICKFRAME);
    EXPECT_EQ(run.record.cursorCount, -1);
    // Destroyed at the end, so the record keeps its last rectangles.
    EXPECT_TRUE(standin::sameRect(main.outer, Rect(0, 0, 1920, 1080))) << Describe(main.outer);
    EXPECT_TRUE(standin::sameRect(main.client, Rect(0, 0, 1920, 1080)));
    // 1080 / 1920 is about 0.56, a wide screen, so the picture covers all of it without bands.
    EXPECT_TRUE(standin::sameRect(run.record.presents.back().destination, Rect(0, 0, 1920, 1080)));
}

// Return is first pressed without Alt while the window is active. The deactivation is then queued
// ahead of Alt+Enter for the same frame; in the other order the toggle would reach an active
// window.
TEST(Fullscreen, AltEnterDoesNothingWhileInactiveAndEnterAloneNeverToggles) {
    IsolatedRun run = RunDemo(Screen(1024, 768), [] {
        pressKey(1, VK_RETURN);
        setActive(2, false);
        pressAltEnter(2);
        pressKey(3, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    const WindowRecord* mainWindow = FindWindow(run.record, "CWindow");
    ASSERT_NE(mainWindow, nullptr);
    const WindowRecord& main = *mainWindow;
    // WS_VISIBLE is masked out because it tells whether the window is shown, not which kind of
    // frame it has.
    EXPECT_EQ(main.style & ~DWORD(WS_VISIBLE), DWORD(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(run.record.cursorCount, 0);
}

TEST(Letterbox, FollowsTheScreenNotTheClientArea) {
    // A 4:3 screen keeps its bands for a wide 800x300 client; a change of the screen to 16:10
    // drops them at the next flip.
    IsolatedRun run = RunDemo(Screen(1024, 768), [] {
        RECT client = {100, 100, 900, 400};
        // The new client is 800 wide and 300 high, so its own shape is wide while the screen is
        // still 4:3.
        resizeClient(2, client);
        resizeScreen(4, 1280, 800);
        pressKey(6, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    const Record& record = run.record;
    ASSERT_EQ(record.presents.size(), 6u);
    // Frame 4 still has bands of 300 / 12 = 25, giving rows 125 to 375. By frame 6 the 1280x800
    // screen has removed them, though the client has not changed.
    EXPECT_TRUE(standin::sameRect(record.presents[3].destination, Rect(100, 125, 900, 375)))
        << Describe(record.presents[3].destination);
    EXPECT_TRUE(standin::sameRect(record.presents[5].destination, Rect(100, 100, 900, 400)))
        << Describe(record.presents[5].destination);
}

// Minimised, the program is inactive, as on Windows, and draws only when a message arrives: the
// three messages of a key press (down, its character, up) while it is minimised, each after the
// wait that its arrival ends, present into an empty child. The restore activates it again.
TEST(Letterbox, AMinimisedWindowPausesTheProgramAndGetsAnEmptyChild) {
    IsolatedRun run = RunDemo(Screen(1024, 768), [] {
        minimizeWindow(2);
        // Frame 1000 is never reached without waiting: these arrive while the program waits.
        pressKey(1000, 'A');
        restoreWindow(1000);
        onPresent([](const PresentRecord& present, int frame) {
            if (frame > 2 && present.destination.right > present.destination.left) {
                pressKey(frame + 2, VK_ESCAPE);
                onPresent(nullptr);
            }
        });
    });
    ASSERT_TRUE(run.exited) << run.failure;
    std::vector<LONG> widths;
    for (const PresentRecord& present : run.record.presents) {
        widths.push_back(present.destination.right - present.destination.left);
        if (widths.back() > 0) {
            EXPECT_EQ(present.destination.bottom - present.destination.top, 400);
        }
    }
    // Frames 3 and 6 follow the waits that the key's down and up end, 4 and 5 handle the
    // key-down and its character, 7 the key-up, and 8 follows the wait that the restore ends.
    EXPECT_EQ(widths, (std::vector<LONG>{640, 640, 0, 0, 0, 0, 0, 640, 640, 640}));
}

// The band is the client height divided by 12, truncated; the test looks at the screen alone.
TEST(Letterbox, BandsAreTruncatedTwelfthsOfTheClientHeightOnATallScreen) {
    // The same truncated band comes off both ends: 481 / 12 gives 40 and leaves 40 to 441, 479 /
    // 12 gives 39 and leaves 39 to 440. A height of 11 gives no band at all, and 12 is the first
    // to give one row. The 1000x740 screen, with a ratio of exactly 0.74, is expected to count as
    // tall.
    struct Case {
        const char* name;
        int screenWidth, screenHeight;
        int clientWidth, clientHeight;
        RECT child; // in the main window's client coordinates
    } cases[] = {
        {"481 high on 4:3", 1024, 768, 640, 481, Rect(0, 40, 640, 441)},
        {"479 high on 4:3, not rounded", 1024, 768, 640, 479, Rect(0, 39, 640, 440)},
        {"11 high on 4:3", 1024, 768, 640, 11, Rect(0, 0, 640, 11)},
        {"12 high on 4:3", 1024, 768, 640, 12, Rect(0, 1, 640, 11)},
        {"1000x740, exactly 0.74", 1000, 740, 640, 480, Rect(0, 40, 640, 440)},
        {"640x480 on 16:10", 1280, 800, 640, 480, Rect(0, 0, 640, 480)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedRun run = RunDemo(Screen(c.screenWidth, c.screenHeight), [c] {
            // Placing the client at (100, 100) makes its screen origin known, so the expected
            // destination below is the child rectangle shifted by 100 both ways.
            resizeClient(1, Rect(100, 100, 100 + c.clientWidth, 100 + c.clientHeight));
            pressKey(3, VK_ESCAPE);
        });
        ASSERT_TRUE(run.exited) << run.failure;
        const WindowRecord* child = FindWindow(run.record, "MDIClient");
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(standin::sameRect(child->placement, c.child)) << Describe(child->placement);
        ASSERT_EQ(run.record.presents.size(), 3u);
        const RECT expected =
            Rect(100 + c.child.left, 100 + c.child.top, 100 + c.child.right, 100 + c.child.bottom);
        EXPECT_TRUE(standin::sameRect(run.record.presents[2].destination, expected))
            << Describe(run.record.presents[2].destination);
    }
}
