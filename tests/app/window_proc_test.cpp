// The window procedure's handling of keys, activation and commands, called as the platform would.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/demo.h"
#include "app/window.h"
#include "testing.h"

namespace {

// Messages go straight to WindowProc through Send, not through the queue, so their effects can be
// checked as soon as Send returns.
class WindowProcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        standin::testing::useHeadlessScreen({});
        // The key table is global and outlives a test, so keys left down by an earlier one are
        // cleared here.
        std::memset(g_keys, 0, sizeof g_keys);
        window = std::make_unique<CWindow>(g_title, 640, 400);
        ASSERT_NE(window->hWnd, nullptr);
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        return WindowProc(window->hWnd, message, wParam, lParam);
    }
    DWORD Style() { return DWORD(GetWindowLongA(window->hWnd, GWL_STYLE)); }

    std::unique_ptr<CWindow> window;
};

} // namespace

TEST_F(WindowProcTest, KeysAreDownFromKeyDownUntilKeyUp) {
    EXPECT_EQ(Send(WM_KEYDOWN, VK_ESCAPE), 0);
    EXPECT_EQ(g_keys[VK_ESCAPE], 1);
    // Bit 30 of lParam says that the key was already down; the entry must stay 1, not count up or
    // toggle.
    Send(WM_KEYDOWN, VK_ESCAPE, 0x40000001); // a repeat
    EXPECT_EQ(g_keys[VK_ESCAPE], 1);
    EXPECT_EQ(Send(WM_KEYUP, VK_ESCAPE), 0);
    EXPECT_EQ(g_keys[VK_ESCAPE], 0);
    // Only the low word names the key.
    Send(WM_KEYDOWN, 0x12340000 | 'A');
    EXPECT_EQ(g_keys['A'], 1);
}

TEST_F(WindowProcTest, KeyCodesPastTheTableTouchNothing) {
    BYTE before[256];
    std::memcpy(before, g_keys, sizeof before);
    // 256 is the first code past the 256 bytes compared below, and 0xFFFF is the largest that a
    // low word can hold.
    for (WPARAM key : {WPARAM(256), WPARAM(300), WPARAM(0xFFFF)}) {
        EXPECT_EQ(Send(WM_KEYDOWN, key), 0);
        EXPECT_EQ(Send(WM_KEYUP, key), 0);
    }
    EXPECT_EQ(std::memcmp(before, g_keys, sizeof before), 0);
}

TEST_F(WindowProcTest, SystemKeysAreNotRecorded) {
    // Bit 29 is set while Alt is held, as in Alt+Enter.
    Send(WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    EXPECT_EQ(g_keys[VK_RETURN], 0);
}

// The pump step applies the accelerator to the peeked Alt+Enter, and then takes the keystroke
// and dispatches it all the same: the window procedure gets the command first, then the
// keystroke, which it leaves to the default procedure without recording it.
TEST_F(WindowProcTest, TheAltEnterKeystrokeIsDispatchedAfterItsCommand) {
    ASSERT_TRUE(g_active);
    using standin::testing::Delivery;
    std::vector<std::pair<Delivery, UINT>> seen;
    const HWND hWnd = window->hWnd;
    standin::testing::watchMessages(
        [&seen, hWnd](Delivery delivery, HWND to, UINT message, WPARAM wParam, LPARAM) {
            const bool returnKey = message == WM_SYSKEYDOWN && wParam == VK_RETURN;
            if (to == hWnd && (message == WM_COMMAND || returnKey)) {
                seen.emplace_back(delivery, message);
            }
        });
    standin::testing::pressAltEnter(0);
    for (int step = 0; step < 8; ++step) {
        ASSERT_TRUE(window->HandleMessages());
    }
    standin::testing::watchMessages(nullptr);
    EXPECT_TRUE(g_fullscreen);
    EXPECT_EQ(g_keys[VK_RETURN], 0);
    EXPECT_EQ(seen, (std::vector<std::pair<Delivery, UINT>>{
                        {Delivery::Procedure, WM_COMMAND},
                        {Delivery::Procedure, WM_SYSKEYDOWN},
                        {Delivery::DefaultProcedure, WM_SYSKEYDOWN}}));
}

TEST_F(WindowProcTest, TheToggleCommandWorksOnlyWhileActive) {
    Send(WM_ACTIVATEAPP, FALSE);
    EXPECT_FALSE(g_active);
    EXPECT_EQ(Send(WM_COMMAND, kToggleFullscreenCommand), 0);
    // WS_CAPTION consists of two bits, so the masked style is compared with the whole value.
    EXPECT_EQ(Style() & WS_CAPTION, DWORD(WS_CAPTION));
    EXPECT_FALSE(g_fullscreen);

    Send(WM_ACTIVATEAPP, TRUE);
    EXPECT_TRUE(g_active);
    RECT framed;
    GetWindowRect(window->hWnd, &framed);
    // The high word is 1 when a command comes from an accelerator key; the low word alone must
    // select the command.
    Send(WM_COMMAND, MAKEWPARAM(kToggleFullscreenCommand, 1));
    EXPECT_TRUE(g_fullscreen);
    EXPECT_EQ(Style() & ~DWORD(WS_VISIBLE | WS_MAXIMIZE), DWORD(WS_POPUP));
    RECT full;
    GetWindowRect(window->hWnd, &full);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(full.bottom, GetSystemMetrics(SM_CYSCREEN));
    // ShowCursor works on a counter and the pointer is hidden below zero. The count of 0 after the
    // switch back shows that the hide was undone exactly once.
    EXPECT_EQ(standin::testing::record().cursorCount, -1);

    Send(WM_COMMAND, kToggleFullscreenCommand);
    EXPECT_FALSE(g_fullscreen);
    EXPECT_EQ(Style() & ~DWORD(WS_VISIBLE), DWORD(WS_OVERLAPPEDWINDOW));
    RECT back;
    GetWindowRect(window->hWnd, &back);
    EXPECT_EQ(std::memcmp(&back, &framed, sizeof back), 0);
    EXPECT_EQ(standin::testing::record().cursorCount, 0);
}

TEST_F(WindowProcTest, OtherCommandsAreAnsweredWithoutTheDefaultProcedure) {
    // The window is made active first, so inactivity cannot be the reason that command 102 leaves
    // the mode alone.
    Send(WM_ACTIVATEAPP, TRUE);
    EXPECT_EQ(Send(WM_COMMAND, 102), 0);
    EXPECT_FALSE(g_fullscreen);
    // WM_CLOSE would destroy the window in the default procedure; a command must not.
    EXPECT_EQ(Send(WM_COMMAND, MAKEWPARAM(WM_CLOSE, 0)), 0);
    EXPECT_TRUE(IsWindow(window->hWnd));
}

// The quit is posted to the window itself, not requested with PostQuitMessage: it is a message
// of the window's own, queued in order with the others posted to it.
TEST_F(WindowProcTest, DestroyingTheWindowPostsTheQuitMessageToTheWindow) {
    const HWND hWnd = window->hWnd;
    DestroyWindow(hWnd);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.hwnd, hWnd);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_FALSE(window->HandleMessages());
}

TEST_F(WindowProcTest, AnEmptyQueueReturnsAtOnceWhileActive) {
    Send(WM_ACTIVATEAPP, TRUE);
    MSG message;
    // Empties the queue first, so that HandleMessages has nothing to fetch and would hang the test
    // if it waited for a message.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_TRUE(window->HandleMessages());
}
