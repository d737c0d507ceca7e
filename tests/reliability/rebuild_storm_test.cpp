// Device rebuilds through the program's WinMain: a storm of reset requests, every one of which
// must release the objects of the device before it and leave the right picture, and rebuilds that
// fail part of the way.
#include <gtest/gtest.h>

#include <memory>

#include "app/demo.h"
#include "app/window.h"
#include "display/display.h"
#include "reliability/reliability_run.h"
#include "scene/render.h"
#include "scene/scene.h"

using namespace reliability;
using namespace standin::testing;

namespace {

void NoteChecksums() {
    onPresent(
        [](const PresentRecord& present, int) { note(std::to_string(Checksum(present.pixels))); });
}

// The first frames that a fresh program would draw for frames 1 to `frames`: each on a display,
// a device and a scene of its own.
std::vector<std::string> FirstFramesOnFreshDevices(int frames) {
    IsolatedRun run = runIsolated([frames] {
        HeadlessConfig config;
        config.keepEveryPresent = false;
        config.maxFrames = frames;
        useHeadlessScreen(config);
        NoteChecksums();
        CWindow window(g_title, 640, 480);
        for (int n = 1; n <= frames; ++n) {
            CDisplay display(&window, g_backBufferWidth, g_backBufferHeight);
            display.Init();
            std::unique_ptr<Scene> scene(new Scene);
            BuildScene(*scene, display);
            RenderFrame(*scene, display, ClockOfPresent(n));
            display.Flip(false);
            ReleaseScene(*scene);
        }
        return 0;
    });
    EXPECT_TRUE(run.exited && run.exitCode == 0) << run.failure;
    return run.record.notes;
}

bool AllBlack(const std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t pixel : pixels) {
        if (pixel != 0) {
            return false;
        }
    }
    return !pixels.empty();
}

} // namespace

TEST(RebuildStorm, EveryRebuildReleasesTheOldObjectsAndDrawsTheRightPicture) {
    HeadlessConfig config;
    config.cooperativeLevels.assign(kRebuilds, D3DERR_DEVICENOTRESET);
    config.keepEveryPresent = false;
    config.sampleEvery = 1;
    config.maxFrames = kRebuilds + 2;
    // Every check of the storm asks for a reset; two steady frames follow it.
    IsolatedRun run = demo_test::RunDemo(config, [] {
        NoteChecksums();
        pressKey(kRebuilds + 2, VK_ESCAPE);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.record.messageBoxes.empty());
    ASSERT_EQ(run.record.presentCount, kRebuilds + 2);
    EXPECT_EQ(run.record.direct3dCreated, kRebuilds + 1);
    EXPECT_EQ(run.record.devicesCreated, kRebuilds + 1);
    EXPECT_EQ(run.record.liveObjects, 0);

    // Each rebuild takes the live objects back to what one device and its scene hold.
    ASSERT_EQ(run.record.samples.size(), std::size_t(kRebuilds + 2));
    for (const Sample& sample : run.record.samples) {
        ASSERT_EQ(sample.liveObjects, kLiveObjectsWhileRunning) << "after frame " << sample.frame;
    }
    const std::int64_t growth = GrowthAfterWarmUp(run.record.samples, 100);
    std::printf("%d rebuilds, %d live objects after each; resident memory %s at frame 100, at "
                "most %s more\n",
                kRebuilds, kLiveObjectsWhileRunning,
                Megabytes(run.record.samples[99].residentBytes).c_str(), Megabytes(growth).c_str());
    ASSERT_GE(growth, 0);
    if (kResidentMemoryMeaningful) {
        EXPECT_LE(growth, kMegabyte);
    }

    // One render child per device, each destroyed with it.
    EXPECT_EQ(demo_test::CountWindows(run.record, "MDIClient"), kRebuilds + 1);
    for (const WindowRecord& window : run.record.windows) {
        EXPECT_FALSE(window.alive) << window.className;
    }

    // Every frame of the storm is the first frame of a new device, as a fresh program draws it.
    std::vector<std::string> expected = FirstFramesOnFreshDevices(kRebuilds);
    ASSERT_EQ(expected.size(), std::size_t(kRebuilds));
    ASSERT_EQ(run.record.notes.size(), std::size_t(kRebuilds + 2));
    for (int n = 0; n < kRebuilds; ++n) {
        ASSERT_EQ(run.record.notes[n], expected[n]) << "frame " << n + 1;
    }
    // And the storm leaves a scene that draws the steady frames whole.
    demo_test::PngImage steady = RenderedFrame(RENDER_FRAME, ClockOfPresent(kRebuilds + 2), false);
    EXPECT_TRUE(run.record.presents.back().pixels == steady.pixels);
}

// A rebuild at the fourth pass, with faults from the third frame on.
struct RebuildFault {
    const char* name;
    bool halDevice, refDevice, vertexBuffer, lock;
    bool endsWithBox;
};

// Test listings name the case, not the bytes of the record.
void PrintTo(const RebuildFault& fault, std::ostream* out) {
    *out << fault.name;
}

class FailedRebuild : public ::testing::TestWithParam<RebuildFault> {};

TEST_P(FailedRebuild, ShowsTheBoxOrDrawsNothingAndLeavesNothingBehind) {
    const RebuildFault fault = GetParam();
    HeadlessConfig config;
    config.cooperativeLevels = {D3D_OK, D3D_OK, D3D_OK, D3DERR_DEVICENOTRESET};
    config.faultsFromFrame = 3;
    config.faults.set(standin::Fault::CreateHalDevice, fault.halDevice)
        .set(standin::Fault::CreateRefDevice, fault.refDevice)
        .set(standin::Fault::CreateVertexBuffer, fault.vertexBuffer)
        .set(standin::Fault::LockVertexBuffer, fault.lock);
    IsolatedRun run = demo_test::RunDemo(config, [] { pressKey(8, VK_ESCAPE); });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.record.liveObjects, 0);
    const auto& presents = run.record.presents;
    ASSERT_GE(presents.size(), 3u);
    // The first frame is drawn under the new device's identity camera; the next two are whole.
    for (int n = 1; n < 3; ++n) {
        EXPECT_FALSE(AllBlack(presents[n].pixels)) << "frame " << n + 1 << " before the rebuild";
    }

    if (fault.endsWithBox) {
        ASSERT_EQ(run.record.messageBoxes.size(), 1u);
        EXPECT_EQ(run.record.messageBoxes[0].caption, "DirectX Error");
        EXPECT_EQ(run.record.messageBoxes[0].text, "Couldn`t create device");
        // The failed pass has no device to present with, and the next one takes the quit.
        EXPECT_EQ(presents.size(), 3u);
        return;
    }
    EXPECT_TRUE(run.record.messageBoxes.empty());
    ASSERT_EQ(presents.size(), 8u);
    EXPECT_EQ(run.record.devicesCreated, 2);
    for (int n = 3; n < 8; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n + 1));
        if (fault.vertexBuffer || fault.lock) {
            EXPECT_TRUE(AllBlack(presents[n].pixels)) << "drawn without its buffers";
        } else {
            EXPECT_TRUE(presents[n].pixels ==
                        RenderedFrame(RENDER_FRAME, ClockOfPresent(n + 1), n == 3).pixels);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    , FailedRebuild,
    ::testing::Values(RebuildFault{"NoDevice", true, true, false, false, true},
                      RebuildFault{"ReferenceDevice", true, false, false, false, false},
                      RebuildFault{"NoVertexBuffer", false, false, true, false, false},
                      RebuildFault{"NoLock", false, false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });
