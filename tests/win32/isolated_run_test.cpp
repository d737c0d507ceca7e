// runIsolated: the child's exit code, its crash, and its record carried back whole.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "screen/screen.h"
#include "support/rect_compare.h"
#include "testing.h"

namespace control = standin::testing;

// The program hides the cursor in the child, taking the counter there to -1. The caller's own
// counter must still be 0, since the child works on its own state and only its record comes back.
TEST(IsolatedRun, ReturnsTheProgramsExitCodeAndLeavesTheCallerUntouched) {
    control::useHeadlessScreen({});
    control::IsolatedRun run = control::runIsolated([] {
        ShowCursor(FALSE);
        return 7;
    });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.record.cursorCount, -1);
    EXPECT_EQ(control::record().cursorCount, 0);
}

TEST(IsolatedRun, ReportsACrash) {
    // The return type is spelled out because the body returns nothing, and the lambda would
    // otherwise be deduced as void.
    control::IsolatedRun run = control::runIsolated([]() -> int { std::abort(); });
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.signal, SIGABRT);
    EXPECT_NE(run.failure.find("crashed"), std::string::npos) << run.failure;
}

TEST(IsolatedRun, ReportsAnExceptionAndAnExitThatBypassesTheRecord) {
    // An exception that leaves the program counts as an exit with a non-zero code, not as a crash,
    // and its message is carried in the failure text.
    control::IsolatedRun thrown =
        control::runIsolated([]() -> int { throw std::runtime_error("no luck"); });
    EXPECT_TRUE(thrown.exited);
    EXPECT_NE(thrown.exitCode, 0);
    EXPECT_NE(thrown.failure.find("no luck"), std::string::npos) << thrown.failure;

    // _exit ends the process on the spot, without unwinding or exit handlers. The code still
    // reaches the caller, and the failure text names it.
    control::IsolatedRun exited = control::runIsolated([]() -> int { _exit(3); });
    EXPECT_TRUE(exited.exited);
    EXPECT_EQ(exited.exitCode, 3);
    EXPECT_NE(exited.failure.find("exit code 3"), std::string::npos) << exited.failure;
}

TEST(IsolatedRun, CarriesTheRecordBackWhole) {
    control::IsolatedRun run = control::runIsolated([] {
        control::HeadlessConfig config;
        config.screenWidth = 64;
        config.screenHeight = 48;
        // Two states are scripted but the program asks for one, so the count of 1 checked below is
        // of the calls made, not of the script's length.
        config.cooperativeLevels = {1, 2};
        control::useHeadlessScreen(config);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = "Carried";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowExA(0, "Carried", "Title", WS_POPUP | WS_VISIBLE, 2, 3, 20, 10,
                                      nullptr, nullptr, windowClass.hInstance, nullptr);
        // Placed relative to the parent's client area, which starts at (2, 3) because a plain
        // popup has no border. On the screen the child therefore covers (3, 4) to (8, 9), while
        // its placement stays (1, 1) to (6, 6).
        CreateWindowExA(0, "Carried", "", WS_CHILD, 1, 1, 5, 5, window, nullptr, nullptr, nullptr);
        MessageBoxA(nullptr, "text", "caption", MB_OK);
        PostQuitMessage(0); // the next box closes at once
        MessageBoxA(nullptr, "closed", "caption", MB_OK);
        std::uint32_t pixels[] = {0x00112233, 0x00445566};
        // The window's handle, as an integer, is the id that ties the picture to the window. The
        // destination is in screen coordinates and covers the whole popup.
        standin::screen().present(reinterpret_cast<std::uintptr_t>(window), {pixels, 2, 1, 2},
                                  RECT{2, 3, 22, 13});
        standin::screen().deviceState();
        return 0;
    });
    ASSERT_TRUE(run.exited) << run.failure;
    const control::Record& record = run.record;
    ASSERT_EQ(record.windows.size(), 2u);
    EXPECT_EQ(record.windows[0].className, "Carried");
    EXPECT_EQ(record.windows[0].title, "Title");
    EXPECT_EQ(record.windows[0].outer, (RECT{2, 3, 22, 13}));
    EXPECT_TRUE(record.windows[0].visible);
    EXPECT_EQ(record.windows[1].parent, record.windows[0].id);
    EXPECT_EQ(record.windows[1].client, (RECT{3, 4, 8, 9}));
    EXPECT_EQ(record.windows[1].placement, (RECT{1, 1, 6, 6}));
    ASSERT_EQ(record.messageBoxes.size(), 2u);
    EXPECT_EQ(record.messageBoxes[0].text, "text");
    EXPECT_TRUE(record.messageBoxes[0].answered);
    // The box closed by the quit request is recorded like the first, but as not answered.
    EXPECT_FALSE(record.messageBoxes[1].answered);
    ASSERT_EQ(record.presents.size(), 1u);
    EXPECT_EQ(record.presents[0].pixels, (std::vector<std::uint32_t>{0x00112233, 0x00445566}));
    EXPECT_EQ(record.cooperativeLevelTests, 1);
    EXPECT_EQ(record.screenWidth, 64);
    ASSERT_EQ(record.screenImage.size(), 64u * 48u);
    // The two pixels are stretched over x 2 to 21, ten columns each: x 5 falls in the first half
    // and x 20 in the second. The corner (0, 0) is outside the window and shows the desktop grey.
    EXPECT_EQ(record.screenImage[5 * 64 + 5], 0x00112233u);
    EXPECT_EQ(record.screenImage[5 * 64 + 20], 0x00445566u);
    EXPECT_EQ(record.screenImage[0], 0x00404040u);
}
