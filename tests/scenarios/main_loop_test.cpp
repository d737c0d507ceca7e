// The main loop through the program's WinMain: how it ends, the device check, the pacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/demo.h"
#include "app/window.h"
#include "display/display.h"
#include "support/run_demo.h"
#include "support/simulated_time.h"

using namespace demo_test;
using namespace standin::testing;

TEST(MainLoop, EscapeEndsTheLoopBeforeAnotherFrame) {
    for (int frames : {0, 1, 7}) {
        SCOPED_TRACE(frames);
        IsolatedRun run = RunDemo({}, [frames] { pressKey(frames, VK_ESCAPE); });
        ASSERT_TRUE(run.exited) << run.failure;
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.record.presents.size(), size_t(frames));
        EXPECT_EQ(run.record.cooperativeLevelTests, frames + 1);
        EXPECT_EQ(run.record.liveObjects, 0);
    }
}

TEST(MainLoop, ClosingTheWindowEndsTheLoopWithoutAnotherDeviceCheck) {
    IsolatedRun run = RunDemo({}, [] { closeWindow(4); });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    // The pass that destroys the window still draws; the next one takes the quit message and
    // neither checks the device nor draws.
    EXPECT_EQ(run.record.cooperativeLevelTests, 5);
    EXPECT_EQ(CountWindows(run.record, "CWindow"), 1);
    const WindowRecord* main = FindWindow(run.record, "CWindow");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->alive);
    EXPECT_TRUE(run.record.messageBoxes.empty());
}

TEST(MainLoop, AltF4ClosesTheWindow) {
    IsolatedRun run = RunDemo({}, [] {
        keyDown(2, VK_MENU, true);
        pressKey(2, VK_F4, true);
        keyUp(2, VK_MENU);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    const WindowRecord* main = FindWindow(run.record, "CWindow");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->alive);
}

TEST(MainLoop, ALostDeviceEndsTheProgramWithZeroAndNoBox) {
    HeadlessConfig config;
    config.cooperativeLevels = {D3D_OK, D3D_OK, D3DERR_DEVICELOST};
    IsolatedRun run = RunDemo(config);
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.record.presents.size(), 2u);
    EXPECT_EQ(run.record.cooperativeLevelTests, 3);
    EXPECT_TRUE(run.record.messageBoxes.empty());
    EXPECT_EQ(run.record.devicesCreated, 1);
}

TEST(MainLoop, OtherDeviceStatesCountAsUsable) {
    HeadlessConfig config;
    config.cooperativeLevels = {D3DERR_INVALIDCALL, E_FAIL, D3DERR_DRIVERINVALIDCALL};
    IsolatedRun run = RunDemo(config, [] { pressKey(4, VK_ESCAPE); });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.record.presents.size(), 4u);
    EXPECT_EQ(run.record.devicesCreated, 1);
}

TEST(MainLoop, AResetRequestRebuildsTheDisplayAndTheLoopGoesOn) {
    HeadlessConfig config;
    config.cooperativeLevels = {D3D_OK, D3D_OK, D3DERR_DEVICENOTRESET};
    IsolatedRun run = RunDemo(config, [] { pressKey(5, VK_ESCAPE); });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.record.messageBoxes.empty());
    EXPECT_EQ(run.record.presents.size(), 5u);
    EXPECT_EQ(run.record.direct3dCreated, 2);
    EXPECT_EQ(run.record.devicesCreated, 2);
    ASSERT_EQ(CountWindows(run.record, "MDIClient"), 2);
    const WindowRecord& first = *FindWindow(run.record, "MDIClient", 0);
    const WindowRecord& second = *FindWindow(run.record, "MDIClient", 1);
    EXPECT_FALSE(first.alive);
    EXPECT_NE(first.id, second.id);
    // The new render child is placed by the flip of the same pass.
    EXPECT_EQ(second.placement.right - second.placement.left, 640);
    EXPECT_EQ(run.record.liveObjects, 0);
}

// A change of the screen's size is a change of display mode, which loses the device: the pass
// that takes it rebuilds the display and draws on the new device at once, its first frame with the
// device's own identity camera (mostly the black clear colour), then the scene as before.
TEST(MainLoop, AChangeOfTheScreensSizeLosesTheDeviceAndTheProgramMakesANewOne) {
    HeadlessConfig config;
    config.screenWidth = 1024;
    config.screenHeight = 768;
    IsolatedRun run = RunDemo(config, [] {
        resizeScreen(3, 1280, 800);
        pressKey(6, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.record.messageBoxes.empty());
    EXPECT_EQ(run.record.direct3dCreated, 2);
    EXPECT_EQ(run.record.devicesCreated, 2);
    ASSERT_EQ(CountWindows(run.record, "MDIClient"), 2);
    EXPECT_FALSE(FindWindow(run.record, "MDIClient", 0)->alive);
    EXPECT_EQ(run.record.liveObjects, 0);
    ASSERT_EQ(run.record.presents.size(), 6u);
    std::vector<int> blackPercent;
    for (const PresentRecord& present : run.record.presents) {
        const auto black = std::count(present.pixels.begin(), present.pixels.end(), 0u);
        blackPercent.push_back(int(100 * black / std::ptrdiff_t(present.pixels.size())));
    }
    // The first frame of each device shows the clear colour, the others the scene.
    for (int frame : {0, 3}) {
        EXPECT_GT(blackPercent[frame], 50) << "frame " << frame + 1;
    }
    for (int frame : {1, 2, 4, 5}) {
        EXPECT_LT(blackPercent[frame], 5) << "frame " << frame + 1;
    }
    // 16:10 now: the picture fills the client area without bands.
    const RECT& last = run.record.presents.back().destination;
    EXPECT_EQ(last.bottom - last.top, 480) << Describe(last);
}

TEST(MainLoop, RepeatedRebuildsLeaveNothingBehind) {
    HeadlessConfig config;
    for (int i = 0; i < 40; ++i) {
        config.cooperativeLevels.push_back(D3DERR_DEVICENOTRESET);
    }
    IsolatedRun run = RunDemo(config, [] { pressKey(40, VK_ESCAPE); });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.record.devicesCreated, 41);
    EXPECT_EQ(run.record.liveObjects, 0);
    int aliveChildren = 0;
    for (const WindowRecord& window : run.record.windows) {
        aliveChildren += window.alive;
    }
    EXPECT_EQ(aliveChildren, 0);
}

namespace {

std::vector<std::uint32_t> Gaps(const Record& record) {
    std::vector<std::uint32_t> gaps;
    for (size_t i = 1; i < record.presents.size(); ++i) {
        gaps.push_back(record.presents[i].tick - record.presents[i - 1].tick);
    }
    return gaps;
}

} // namespace

TEST(MainLoop, FramesAreAtLeastTenMillisecondsApartAcrossTheTickWrap) {
    for (std::uint32_t start : {100000u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(start);
        HeadlessConfig config;
        config.startTick = start;
        IsolatedRun run = RunDemo(config, [] { pressKey(12, VK_ESCAPE); });
        ASSERT_TRUE(run.exited) << run.failure;
        ASSERT_EQ(run.record.presents.size(), 12u);
        for (std::uint32_t gap : Gaps(run.record)) {
            EXPECT_GE(gap, 10u);
            EXPECT_LT(gap, 15u); // the busy wait ends as soon as 10 ms have passed
        }
    }
}

// On Windows' default system timer, 64 ticks a second, GetTickCount moves 15 or 16 ms at a
// time, so every paced wait ends at the next tick: the program presents 64 frames a second
// there, where the stand-in's own clock of a millisecond gives it 100.
TEST(MainLoop, OnWindowsDefaultTimerTheFramesAreOneTimerTickApart) {
    HeadlessConfig config;
    config.timerPeriodMicroseconds = 15625;
    IsolatedRun run = RunDemo(config, [] { pressKey(65, VK_ESCAPE); });
    ASSERT_TRUE(run.exited) << run.failure;
    ASSERT_EQ(run.record.presents.size(), 65u);
    for (std::uint32_t gap : Gaps(run.record)) {
        EXPECT_TRUE(gap == 15 || gap == 16) << gap;
    }
    EXPECT_EQ(run.record.presents.back().tick - run.record.presents.front().tick, 1000u);
}

TEST(MainLoop, ASlowFrameIsNotMadeUpAfterwards) {
    IsolatedRun run = RunDemo({}, [] {
        advanceClock(5, 50);
        pressKey(9, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    std::vector<std::uint32_t> gaps = Gaps(run.record);
    ASSERT_EQ(gaps.size(), 8u);
    EXPECT_GE(gaps[4], 50u); // the frame after the jump does not wait
    EXPECT_LT(gaps[4], 60u);
    for (size_t i = 5; i < gaps.size(); ++i) {
        EXPECT_GE(gaps[i], 10u) << i; // and the ones after it keep the full interval
    }
}

// While inactive, a step that finds the queue empty waits for a message and leaves it for the
// next step: the program draws one frame more for each message that ends a wait than while
// active, and one frame between a close that arrives while it waits and the quit that follows.
TEST(MainLoop, InactiveEachMessageThatEndsAWaitCostsAFrameOfItsOwn) {
    struct Case {
        const char* name;
        bool active;
        std::function<void(int frame)> input;
        int presents;
    };
    const auto twoKeysThenEscape = [](int frame) {
        pressKey(frame, 'A');
        pressKey(frame, 'B');
        pressKey(frame, VK_ESCAPE);
    };
    const Case cases[] = {
        // Active, from frame 3 on: a frame for each key's down, character and up; Escape's
        // key-down ends the loop.
        {"active, keys", true, twoKeysThenEscape, 3 + 2 * 3},
        // Inactive, the screen hands each event over only when the program waits: a frame for
        // the wait that each key's down and up end, and a frame for the wait that Escape ends.
        {"inactive, keys", false, twoKeysThenEscape, 3 + 2 * (3 + 2) + 1},
        // The close: a frame after the wait; the next pass destroys the window and has nothing
        // to present into; the one after it takes the quit.
        {"inactive, closed", false, [](int frame) { closeWindow(frame); }, 3 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedRun run = RunDemo({}, [&c] {
            if (c.active) {
                c.input(3);
            } else {
                setActive(3, false);
                c.input(1000); // a frame it never reaches without waiting
            }
        });
        ASSERT_TRUE(run.exited) << run.failure;
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.record.presentCount, c.presents);
    }
}

// The paced wait measures from the tick read at construction, then from the tick that ended the
// last wait; a flip without pacing changes neither tick field.
TEST(MainLoop, PacingStartsFromTheConstructorsTickAndAnUnpacedFlipKeepsBothTicks) {
    struct Case {
        std::uint32_t tickStep; // the clock's advance per read
        int firstWait;          // lastTick after the first paced flip, less the constructor's
    } cases[] = {{1, 10}, {3, 12}, {10, 10}, {25, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE("clock step " + std::to_string(c.tickStep));
        HeadlessConfig config;
        config.tickStep = c.tickStep;
        IsolatedRun run = standin::testing::runIsolated([config] {
            useHeadlessScreen(config);
            CWindow window(g_title, 640, 400);
            CDisplay display(&window, 320, 200);
            const std::int32_t constructed = display.lastTick;
            display.Init();
            display.Flip(true);
            note(std::to_string(display.lastTick - constructed));
            note(std::to_string(display.currentTick - constructed));
            const std::int32_t last = display.lastTick, current = display.currentTick;
            display.Flip(false);
            note(display.lastTick == last && display.currentTick == current ? "kept" : "changed");
            return 0;
        });
        ASSERT_TRUE(run.exited) << run.failure;
        EXPECT_EQ(run.record.notes,
                  (std::vector<std::string>{std::to_string(c.firstWait),
                                            std::to_string(c.firstWait), "kept"}));
        EXPECT_EQ(run.record.presentCount, 2);
    }
}

// On a clock that takes time, the program's paced waits sleep once a frame once the clock knows
// their length, and still end exactly 10 ms after the last one, or at once after a slow frame.
TEST(MainLoop, OnATimedClockEachPacedWaitSleepsOnceAndEndsOnTime) {
    constexpr int frames = 300;
    // Microseconds of work after each present: mostly a short frame, now and then a slow one.
    auto work = [](int present) -> std::int64_t {
        return present % 50 == 0 ? 14300 : present % 7 == 0 ? 9500 : 600;
    };
    IsolatedRun run = standin::testing::runIsolated([&] {
        standin::Screen& headless = useHeadlessScreen({});
        pressKey(frames, VK_ESCAPE);
        SimulatedTimeScreen screen(headless, 100000, work);
        screen.onPresent = [](std::uint32_t tick, int sleeps) {
            note(std::to_string(tick) + " " + std::to_string(sleeps));
        };
        return standin::runProgram(screen);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    ASSERT_EQ(run.record.notes.size(), std::size_t(frames));
    std::vector<std::uint32_t> ticks;
    std::vector<int> sleeps;
    for (const std::string& line : run.record.notes) {
        std::uint32_t tick = 0;
        int slept = 0;
        std::sscanf(line.c_str(), "%u %d", &tick, &slept);
        ticks.push_back(tick);
        sleeps.push_back(slept);
    }
    int sleptMore = 0;
    for (int present = 2; present <= frames; ++present) {
        SCOPED_TRACE("present " + std::to_string(present));
        const std::uint32_t gap = ticks[present - 1] - ticks[present - 2];
        if (work(present - 1) > 10000) {
            EXPECT_EQ(gap, 14u); // the slow frame's 14.3 ms of work, and no wait after it
        } else {
            EXPECT_EQ(gap, 10u);
        }
        sleptMore += present > 3 && sleeps[present - 1] - sleeps[present - 2] > 2;
    }
    // Only the waits that measure the length again (one in a hundred) go a millisecond at a time.
    EXPECT_LE(sleptMore, frames / 100 + 1);
}

// The user's close destroys the window first; the destructor's DestroyWindow then fails on the
// stale handle, and the class is unregistered all the same.
TEST(MainLoop, AfterTheUserClosedTheWindowTheClassIsStillUnregistered) {
    IsolatedRun run = standin::testing::runIsolated([] {
        useHeadlessScreen({});
        closeWindow(2);
        char commandLine[] = "";
        const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
        WNDCLASSA description;
        note(GetClassInfoA(GetModuleHandleA(nullptr), "CWindow", &description) ? "registered"
                                                                               : "unregistered");
        return result;
    });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.record.notes, std::vector<std::string>{"unregistered"});
    const WindowRecord* main = FindWindow(run.record, "CWindow");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->alive);
}

// Nothing but the key's own release clears its entry: not a deactivation, not the full-screen
// toggle.
TEST(MainLoop, AKeyWhoseReleaseNeverArrivesStaysDown) {
    IsolatedRun run = RunDemo({}, [] {
        keyDown(2, 'A');
        setActive(3, false);
        setActive(3, true);
        pressAltEnter(4);
        pressAltEnter(6);
        onPresent([](const PresentRecord&, int frame) {
            if (frame == 15) {
                note(std::to_string(g_keys['A']));
            }
        });
        pressKey(15, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.record.notes, std::vector<std::string>{"1"});
}
