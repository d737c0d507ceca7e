// The headless record that keeps counts and the latest pictures only, against the one that keeps
// every present, on the same run of the program.
#include <gtest/gtest.h>

#include "reliability/reliability_run.h"

using namespace reliability;
using namespace standin::testing;

TEST(RecordMode, KeepingOnlyTheLatestPictureShowsWhatTheFullRecordShows) {
    auto runWith = [](bool keepEveryPresent) {
        HeadlessConfig config;
        config.keepEveryPresent = keepEveryPresent;
        config.sampleEvery = 3;
        return demo_test::RunDemo(config, [] {
            onPresent([](const PresentRecord& present, int frame) {
                note(std::to_string(frame) + " " + std::to_string(Checksum(present.pixels)));
            });
            pressAltEnter(4); // the window changes, and the screen shows it
            pressKey(10, VK_ESCAPE);
        });
    };
    IsolatedRun full = runWith(true);
    IsolatedRun latest = runWith(false);
    ASSERT_TRUE(full.exited && latest.exited) << full.failure << latest.failure;
    ASSERT_EQ(full.record.presents.size(), 10u);
    EXPECT_EQ(full.record.presentCount, 10);
    ASSERT_EQ(latest.record.presents.size(), 1u);
    EXPECT_EQ(latest.record.presentCount, 10);
    EXPECT_TRUE(latest.record.presents[0].pixels == full.record.presents.back().pixels);
    EXPECT_EQ(latest.record.presents[0].tick, full.record.presents.back().tick);
    EXPECT_TRUE(latest.record.screenImage == full.record.screenImage);

    // The hook saw every present with its picture, in both records alike.
    ASSERT_EQ(full.record.notes.size(), 10u);
    EXPECT_EQ(latest.record.notes, full.record.notes);
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(full.record.notes[n],
                  std::to_string(n + 1) + " " +
                      std::to_string(Checksum(full.record.presents[n].pixels)));
    }

    ASSERT_EQ(latest.record.samples.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(latest.record.samples[i].frame, 3 * (i + 1));
        EXPECT_GT(latest.record.samples[i].residentBytes, 0);
        EXPECT_GT(latest.record.samples[i].liveObjects, 0);
    }
}

TEST(RecordMode, FaultsWaitForTheirFrame) {
    // A fault that waits does not touch the start: the program comes up on its hardware device,
    // and the reset request of the sixth pass finds no device of either type.
    HeadlessConfig config;
    config.faults = {standin::Fault::CreateHalDevice, standin::Fault::CreateRefDevice};
    config.faultsFromFrame = 5;
    config.cooperativeLevels = {D3D_OK, D3D_OK, D3D_OK, D3D_OK, D3D_OK, D3DERR_DEVICENOTRESET};
    IsolatedRun run = demo_test::RunDemo(config, [] { pressKey(20, VK_ESCAPE); });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.record.devicesCreated, 1);
    ASSERT_EQ(run.record.messageBoxes.size(), 1u);
    EXPECT_EQ(run.record.messageBoxes[0].frame, 5);
}
