// The headless screen: its virtual clock, frames counted in presents, scripted input gated by
// frame and released by waiting, the device-state script, faults, and the composed image.
#include <gtest/gtest.h>

#include <d3d8.h>

#include <vector>

#include "headless_screen.h"
#include "faults.h"
#include "screen/screen.h"
#include "support/rect_compare.h"
#include "testing.h"

namespace control = standin::testing;
using standin::InputEvent;
using standin::InputKind;
using standin::screen;

namespace {

// The cast comes first, so the product is computed in size_t rather than int.
std::vector<std::uint32_t> solidPicture(int width, int height, std::uint32_t colour) {
    return std::vector<std::uint32_t>(std::size_t(width) * height, colour);
}

// The last field of the picture is the distance between rows in pixels. Passing the width says the
// rows are packed with no padding, so `pixels` must hold at least width * height values.
void present(const std::vector<std::uint32_t>& pixels, int width, int height, RECT destination,
             std::uintptr_t window = 1) {
    screen().present(window, {pixels.data(), width, height, width}, destination);
}

// Advances the frame count that gates scripted input and clock jumps. The picture is a single
// black pixel because only the number of presents matters to the callers.
void presentFrames(int count) {
    auto pixels = solidPicture(1, 1, 0);
    for (int i = 0; i < count; ++i) {
        present(pixels, 1, 1, RECT{0, 0, 1, 1});
    }
}

// Counts by polling until nothing more is due, so the events counted are used up. Events whose
// frame has not been reached are not counted and stay queued.
int pendingEvents() {
    int count = 0;
    InputEvent event;
    while (screen().pollEvent(event)) {
        ++count;
    }
    return count;
}

} // namespace

TEST(HeadlessScreen, TheClockStartsWhereToldStepsOnEachReadAndWraps) {
    control::HeadlessConfig config;
    // A read returns the current value and then steps it: 0xFFFFFFFE comes first, adding 2 wraps
    // the 32-bit clock to 0, and the third read gives 2.
    config.startTick = 0xFFFFFFFE;
    config.tickStep = 2;
    control::useHeadlessScreen(config);
    EXPECT_EQ(screen().ticks(), 0xFFFFFFFEu);
    EXPECT_EQ(screen().ticks(), 0u);
    EXPECT_EQ(screen().ticks(), 2u);
}

TEST(HeadlessScreen, AClockJumpComesOnceItsFrameIsReached) {
    control::useHeadlessScreen({});
    // The jump of 50 ms is tied to frame 2, so the reads before any present and after one present
    // still move by the default step of 1 from the default start of 100000.
    control::advanceClock(2, 50);
    EXPECT_EQ(screen().ticks(), 100000u);
    presentFrames(1);
    EXPECT_EQ(screen().ticks(), 100001u);
    presentFrames(1);
    // Two reads have left the clock at 100002, and the second present makes the jump due: 100002 +
    // 50 = 100052. The jump is applied once, so the next read is just one step on.
    EXPECT_EQ(screen().ticks(), 100052u);
    EXPECT_EQ(screen().ticks(), 100053u);
}

TEST(HeadlessScreen, ScriptedInputWaitsForItsFrameInTheOrderQueued) {
    control::useHeadlessScreen({});
    // Queued first but due later than 'A': an event whose frame has not come must not hold back
    // one behind it that is due.
    control::pressKey(2, 'B');
    control::keyDown(1, 'A');
    control::keyUp(2, 'C');
    EXPECT_EQ(pendingEvents(), 0);
    presentFrames(1);
    InputEvent event;
    ASSERT_TRUE(screen().pollEvent(event));
    EXPECT_EQ(event.virtualKey, 'A');
    EXPECT_FALSE(screen().pollEvent(event));
    presentFrames(1);
    // At frame 2 the rest arrives in the order queued. One pressKey gives both a down and an up,
    // and these stay ahead of the 'C' release queued after them.
    std::vector<std::pair<InputKind, int>> keys;
    while (screen().pollEvent(event)) {
        keys.emplace_back(event.kind, event.virtualKey);
    }
    EXPECT_EQ(keys,
              (std::vector<std::pair<InputKind, int>>{
                  {InputKind::KeyDown, 'B'}, {InputKind::KeyUp, 'B'}, {InputKind::KeyUp, 'C'}}));
}

TEST(HeadlessScreen, WaitingReleasesTheNextEventAtOnce) {
    control::useHeadlessScreen({});
    // Both frames lie far ahead and the test presents nothing, so only the wait can release an
    // event. It must release the deactivation and leave the close request queued.
    control::setActive(40, false);
    control::closeWindow(90);
    screen().waitEvent();
    InputEvent event;
    ASSERT_TRUE(screen().pollEvent(event));
    EXPECT_EQ(event.kind, InputKind::Deactivate);
    EXPECT_FALSE(screen().pollEvent(event)); // only the one
}

TEST(HeadlessScreen, WaitingWithNothingLeftEndsTheRunWithAReason) {
    // The wait ends the whole process, so it runs in a child, where the parent can still examine
    // the exit code and the failure text.
    control::IsolatedRun run = control::runIsolated([] {
        control::useHeadlessScreen({});
        control::pressKey(0, 'A');
        // Uses up the key, which is due at frame 0, so that the wait below finds the script empty.
        pendingEvents();
        screen().waitEvent();
        return 0;
    });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, standin::headless::exitNoInputLeft);
    EXPECT_NE(run.failure.find("no scripted input is left"), std::string::npos) << run.failure;
}

TEST(HeadlessScreen, GoingOnPastTheFrameLimitEndsTheRun) {
    control::IsolatedRun run = control::runIsolated([] {
        control::HeadlessConfig config;
        config.maxFrames = 3;
        control::useHeadlessScreen(config);
        // Asks for more presents than the limit allows. The run ends inside this call, so the
        // return of 0 is not reached, yet the three presents made still come back in the record.
        presentFrames(10);
        return 0;
    });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, standin::headless::exitTooManyFrames);
    EXPECT_NE(run.failure.find("3 frames"), std::string::npos) << run.failure;
    EXPECT_EQ(run.record.presents.size(), 3u);
}

TEST(HeadlessScreen, PresentsAreCopiedWithTheirDestinationAndTick) {
    control::HeadlessConfig config;
    config.startTick = 7;
    control::useHeadlessScreen(config);
    // A 2x2 picture in rows 3 pixels apart: the padding is not part of the copy.
    std::vector<std::uint32_t> pixels = {1, 2, 99, 3, 4, 99};
    screen().present(5, {pixels.data(), 2, 2, 3}, RECT{10, 20, 30, 40});
    // Changing the source after the present shows that the record holds its own copy: the first
    // pixel must still read 1 below.
    pixels[0] = 42;
    auto presents = control::record().presents;
    ASSERT_EQ(presents.size(), 1u);
    EXPECT_EQ(presents[0].window, 5u);
    EXPECT_EQ(presents[0].tick, 7u);
    EXPECT_EQ(presents[0].destination, (RECT{10, 20, 30, 40}));
    EXPECT_EQ(presents[0].width, 2);
    EXPECT_EQ(presents[0].height, 2);
    EXPECT_EQ(presents[0].pixels, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(screen().ticks(), 7u); // presenting does not read the clock
}

TEST(HeadlessScreen, DeviceStatesFollowTheScriptThenReportOk) {
    control::HeadlessConfig config;
    // The states are handed out one per call, in this order. Once they are used up the device
    // reports D3D_OK, and that call is counted as a test too, hence 3.
    config.cooperativeLevels = {D3DERR_DEVICENOTRESET, D3DERR_DEVICELOST};
    control::useHeadlessScreen(config);
    EXPECT_EQ(screen().deviceState(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(screen().deviceState(), D3DERR_DEVICELOST);
    EXPECT_EQ(screen().deviceState(), D3D_OK);
    EXPECT_EQ(control::record().cooperativeLevelTests, 3);
}

TEST(HeadlessScreen, FaultsComeFromTheConfig) {
    using standin::Fault;
    const Fault faults[] = {Fault::RegisterClass,      Fault::CreateWindow,
                            Fault::Direct3DCreate,     Fault::AdapterDisplayMode,
                            Fault::CreateHalDevice,    Fault::CreateRefDevice,
                            Fault::CreateVertexBuffer, Fault::LockVertexBuffer};
    // Configures one fault at a time and asks about each in the list, so a fault that also
    // triggered another, or that outlived the next useHeadlessScreen, would show up.
    for (Fault chosen : faults) {
        control::HeadlessConfig config;
        config.faults = {chosen};
        control::useHeadlessScreen(config);
        EXPECT_TRUE(screen().hasDisplay());
        for (Fault fault : faults) {
            EXPECT_EQ(standin::faultInjected(fault), fault == chosen)
                << "fault " << int(fault) << " with fault " << int(chosen) << " configured";
        }
    }
}

namespace {

// Gives each test a small 40x30 screen. `show` changes what the screen knows of a window, and `at`
// reads one pixel of the image composed from that.
class ComposeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        control::HeadlessConfig config;
        config.screenWidth = 40;
        config.screenHeight = 30;
        control::useHeadlessScreen(config);
    }
    // Outer and client rectangles are the same, so the window has no frame to account for. Calling
    // it again with the same id updates that window, which is how a test hides it and shows it
    // again.
    void show(std::uintptr_t id, RECT client, bool black, bool visible = true) {
        standin::WindowState window;
        window.id = id;
        window.outer = client;
        window.client = client;
        window.visible = visible;
        window.blackBackground = black;
        screen().updateWindow(window);
    }
    // Takes a new record on each call, so the pixel reflects the windows and pictures as they are
    // now. Rows are packed: (5, 25) is at 25 * 40 + 5 = 1005.
    std::uint32_t at(int x, int y) {
        auto record = control::record();
        return record.screenImage[std::size_t(y) * record.screenWidth + x];
    }
};

constexpr std::uint32_t grey = 0x00404040, black = 0, red = 0x00FF0000, blue = 0x000000FF;

} // namespace

TEST_F(ComposeTest, DesktopThenBlackBackgroundsThenPictures) {
    auto record = control::record();
    ASSERT_EQ(record.screenWidth, 40);
    ASSERT_EQ(record.screenHeight, 30);
    EXPECT_EQ(record.screenImage, std::vector<std::uint32_t>(40 * 30, grey));

    show(1, RECT{0, 0, 20, 20}, true);
    show(2, RECT{20, 0, 40, 20}, false);
    EXPECT_EQ(at(5, 5), black);
    EXPECT_EQ(at(25, 5), grey); // not a black brush
    EXPECT_EQ(at(5, 25), grey);

    // A 2x1 picture stretched over 10x4 pixels: each half takes one source pixel.
    std::vector<std::uint32_t> picture = {red, blue};
    present(picture, 2, 1, RECT{5, 5, 15, 9}, 1);
    // The destination spans x 5 to 14, ten pixels for two source pixels, so 5 to 9 are red and 10
    // to 14 blue. Right and bottom edges are exclusive: x 15 and y 9 show the background.
    EXPECT_EQ(at(5, 5), red);
    EXPECT_EQ(at(9, 8), red);
    EXPECT_EQ(at(10, 5), blue);
    EXPECT_EQ(at(14, 8), blue);
    EXPECT_EQ(at(15, 5), black);
    EXPECT_EQ(at(5, 9), black);
}

TEST_F(ComposeTest, OnlyTheLatestPictureOfAShownWindowIsDrawnClippedToTheScreen) {
    show(1, RECT{0, 0, 40, 30}, true);
    std::vector<std::uint32_t> first = {red};
    present(first, 1, 1, RECT{0, 0, 10, 10}, 1);
    std::vector<std::uint32_t> second = {blue};
    // Reaches past the right and bottom of the 40x30 screen, so only x 30 to 39 and y 20 to 29 can
    // be drawn. It also replaces the red picture, whose area goes back to the black background.
    present(second, 1, 1, RECT{30, 20, 60, 50}, 1);
    EXPECT_EQ(at(5, 5), black);
    EXPECT_EQ(at(39, 29), blue);

    // An empty destination still counts as the latest picture, so the blue one before it
    // disappears as well.
    present(second, 1, 1, RECT{10, 10, 10, 20}, 1); // empty: nothing shows
    EXPECT_EQ(at(39, 29), black);
    EXPECT_EQ(at(10, 10), black);

    present(first, 1, 1, RECT{0, 0, 40, 30}, 1);
    show(1, RECT{0, 0, 40, 30}, true, false); // hidden: neither background nor picture
    EXPECT_EQ(at(20, 15), grey);
    // No present happens between hiding and showing, so the red must come from the picture kept
    // while the window was hidden.
    show(1, RECT{0, 0, 40, 30}, true);
    EXPECT_EQ(at(20, 15), red);
    screen().removeWindow(1);
    EXPECT_EQ(at(20, 15), grey);
}
