// Start-up through the program's WinMain: the window's size and place, and every failure's box.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/run_demo.h"

using namespace demo_test;
using standin::Fault;
using standin::testing::closeWindow;
using standin::testing::pressKey;

namespace {

const char kTitle[] = "DirectX Demo (Alt+Enter=Fullscreen)";

struct ScreenCase {
    int width, height;
    int clientHeight;
};

} // namespace

TEST(Startup, ClientSizeFollowsTheScreensShapeAndTheWindowIsCentred) {
    const ScreenCase screens[] = {
        {1024, 768, 480}, {1280, 1024, 480}, {1920, 1080, 400}, {1000, 740, 480}, {1366, 768, 400}};
    for (const ScreenCase& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        HeadlessConfig config;
        config.screenWidth = screen.width;
        config.screenHeight = screen.height;
        IsolatedRun run = RunDemo(config, [] { pressKey(2, VK_ESCAPE); });
        ASSERT_TRUE(run.exited) << run.failure;
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.record.messageBoxes.empty());

        ASSERT_EQ(CountWindows(run.record, "CWindow"), 1);
        const WindowRecord& main = *FindWindow(run.record, "CWindow");
        EXPECT_EQ(main.title, kTitle);
        EXPECT_EQ(main.style & ~DWORD(WS_VISIBLE), DWORD(WS_OVERLAPPEDWINDOW));
        EXPECT_EQ(main.client.right - main.client.left, 640);
        EXPECT_EQ(main.client.bottom - main.client.top, screen.clientHeight);
        int outerWidth = main.outer.right - main.outer.left;
        int outerHeight = main.outer.bottom - main.outer.top;
        EXPECT_EQ(main.outer.left, (screen.width - outerWidth) >> 1);
        EXPECT_EQ(main.outer.top, (screen.height - outerHeight) >> 1);
        EXPECT_FALSE(main.alive); // destroyed by the destructor at the end
    }
}

TEST(Startup, AWindowLargerThanTheScreenIsPlacedHalfOffItRoundingDown) {
    HeadlessConfig config;
    config.screenWidth = 321; // odd differences: the halving floors toward minus infinity
    config.screenHeight = 241;
    IsolatedRun run = RunDemo(config, [] { pressKey(1, VK_ESCAPE); });
    ASSERT_TRUE(run.exited) << run.failure;
    const WindowRecord* mainWindow = FindWindow(run.record, "CWindow");
    ASSERT_NE(mainWindow, nullptr);
    const WindowRecord& main = *mainWindow;
    int outerWidth = main.outer.right - main.outer.left;
    int outerHeight = main.outer.bottom - main.outer.top;
    ASSERT_LT(321 - outerWidth, 0);
    // An odd, negative difference: halving it toward zero would give one pixel more.
    ASSERT_NE((321 - outerWidth) % 2, 0);
    EXPECT_EQ(main.outer.left, (321 - outerWidth - 1) / 2);
    EXPECT_EQ(main.outer.left, (321 - outerWidth) >> 1);
    EXPECT_EQ(main.outer.top, (241 - outerHeight) >> 1);
}

namespace {

// A box as the user sees it: its caption and text, and whether it waited for the user's answer
// or closed as soon as it opened, ended by the quit request that an earlier box left pending.
struct Box {
    std::string caption;
    std::string text;
    bool answered;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << box.caption << ": " << box.text << (box.answered ? " (answered)" : " (closed)");
}

struct FailureCase {
    const char* name;
    standin::FaultSet faults;
    std::vector<Box> boxes; // in order
};

const Box kRegisterBox = {"Error", "Couldn`t register windows class", true};
const Box kWindowBox = {"Error", "Couldn`t create window", true};
const Box kDirect3DBox = {"DirectX Error", "Couldn`t create direct3d", true};
const Box kModeBox = {"DirectX Error", "Couldn`t get display mode", true};
const Box kDeviceBox = {"DirectX Error", "Couldn`t create device", true};

Box ClosedAtOnce(Box box) {
    box.answered = false;
    return box;
}

} // namespace

// As on Windows, the first box waits for the user; its quit request is still pending when a
// later failure opens its box, which closes at once.
TEST(Startup, EachFailureShowsItsBoxesInOrderAndEndsTheProgramWithZero) {
    const FailureCase cases[] = {
        // No class: no window either, and a device needs a window.
        {"register class",
         {Fault::RegisterClass},
         {kRegisterBox, ClosedAtOnce(kWindowBox), ClosedAtOnce(kDeviceBox)}},
        {"create window", {Fault::CreateWindow}, {kWindowBox, ClosedAtOnce(kDeviceBox)}},
        {"direct3d", {Fault::Direct3DCreate}, {kDirect3DBox}},
        {"display mode", {Fault::AdapterDisplayMode}, {kModeBox}},
        {"both device types", {Fault::CreateHalDevice, Fault::CreateRefDevice}, {kDeviceBox}},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.name);
        HeadlessConfig config;
        config.faults = failure.faults;
        IsolatedRun run = RunDemo(config);
        ASSERT_TRUE(run.exited) << run.failure;
        EXPECT_EQ(run.exitCode, 0);
        std::vector<Box> shown;
        for (const auto& box : run.record.messageBoxes) {
            shown.push_back({box.caption, box.text, box.answered});
            EXPECT_EQ(box.type, unsigned(MB_OK));
        }
        EXPECT_EQ(shown, failure.boxes);
        EXPECT_TRUE(run.record.presents.empty());
        EXPECT_EQ(run.record.liveObjects, 0);
    }
}

TEST(Startup, TheReferenceDeviceStandsInSilentlyForAMissingHardwareDevice) {
    HeadlessConfig config;
    config.faults = {Fault::CreateHalDevice};
    IsolatedRun run = RunDemo(config, [] { pressKey(3, VK_ESCAPE); });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.record.messageBoxes.empty());
    EXPECT_EQ(run.record.devicesCreated, 1);
    EXPECT_EQ(run.record.presents.size(), 3u);
}

TEST(Startup, AClassRegisteredAlreadyIsReportedYetTheWindowIsCreatedFromIt) {
    IsolatedRun run = RunDemo({}, [] {
        WNDCLASSA existing = {};
        existing.lpfnWndProc = DefWindowProcA;
        existing.hInstance = GetModuleHandleA(nullptr);
        existing.lpszClassName = "CWindow";
        RegisterClassA(&existing);
    });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.record.messageBoxes.size(), 1u);
    EXPECT_EQ(run.record.messageBoxes[0].caption, "Error");
    EXPECT_EQ(run.record.messageBoxes[0].text, "Couldn`t register windows class");
    EXPECT_EQ(CountWindows(run.record, "CWindow"), 1);
}

// The box's loop hands the user's close to the main window while the box is up; the window's
// quit request then ends the box, and the program's own loop ends at its first step.
TEST(Startup, ClosingTheWindowWhileABoxIsUpEndsTheBoxAndTheProgram) {
    HeadlessConfig config;
    config.faults = {Fault::CreateHalDevice, Fault::CreateRefDevice};
    config.userAnswersBoxes = false;
    IsolatedRun run = RunDemo(config, [] { closeWindow(0); });
    ASSERT_TRUE(run.exited) << run.failure;
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.record.messageBoxes.size(), 1u);
    EXPECT_EQ(run.record.messageBoxes[0].text, "Couldn`t create device");
    EXPECT_FALSE(run.record.messageBoxes[0].answered);
    EXPECT_TRUE(run.record.presents.empty());
    const WindowRecord* main = FindWindow(run.record, "CWindow");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->alive);
}
