// A long run of the program's WinMain on the headless screen, recording counts and the latest
// picture only: its memory stays flat, its last picture is the frame of its clock, and nothing
// of Direct3D is left alive when it ends.
#include <gtest/gtest.h>

#include <chrono>

#include "reliability/reliability_run.h"

using namespace reliability;
using namespace standin::testing;

TEST(LongRun, MemoryStaysFlatAndNothingIsLeftAlive) {
    HeadlessConfig config;
    config.keepEveryPresent = false;
    config.sampleEvery = 500;
    config.maxFrames = kLongRunFrames + 1;
    const auto start = std::chrono::steady_clock::now();
    IsolatedRun run = demo_test::RunDemo(config, [] { pressKey(kLongRunFrames, VK_ESCAPE); });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.record.presentCount, kLongRunFrames);
    ASSERT_EQ(run.record.presents.size(), 1u);
    EXPECT_EQ(run.record.liveObjects, 0);
    EXPECT_EQ(run.record.devicesCreated, 1);

    ASSERT_EQ(run.record.samples.size(), std::size_t(kLongRunFrames / config.sampleEvery));
    for (const Sample& sample : run.record.samples) {
        EXPECT_EQ(sample.liveObjects, kLiveObjectsWhileRunning) << "after frame " << sample.frame;
    }
    const std::int64_t growth = GrowthAfterWarmUp(run.record.samples, 1000);
    std::printf("%d frames in %.1f s; resident memory %s at frame 1000, at most %s more\n",
                kLongRunFrames, seconds, Megabytes(run.record.samples[1].residentBytes).c_str(),
                Megabytes(growth).c_str());
    ASSERT_GE(growth, 0);
    if (kResidentMemoryMeaningful) {
        EXPECT_LE(growth, kMegabyte);
    }

    // The record's one picture is the last frame, as render-frame draws it for its clock.
    demo_test::PngImage expected =
        RenderedFrame(RENDER_FRAME, ClockOfPresent(kLongRunFrames), false);
    EXPECT_TRUE(run.record.presents[0].pixels == expected.pixels);
}
