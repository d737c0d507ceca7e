// The main loop through the program's WinMain: how it ends, the device check, the pacing.
#include <gtest/gtest.h>

#include "support/run_demo.h"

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
