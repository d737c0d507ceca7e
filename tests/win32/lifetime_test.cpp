// Creating and destroying windows: the messages in their order, children going with their
// parent, and stale handles failing harmlessly.
#include <gtest/gtest.h>

#include <cstring>

#include "support/message_log.h"
#include "support/rect_compare.h"
#include "testing.h"

using test_support::logged;
using test_support::LoggedMessage;
using test_support::messageLog;
using test_support::registerLoggingClass;

namespace {

// Windows made here use a logging class, so the tests can check which messages were sent and in
// what order. The screen is set up again for each test.
class LifetimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        standin::testing::useHeadlessScreen({});
        ASSERT_NE(registerLoggingClass("Life"), 0);
    }
    // Every window gets the same position (1, 2) and size 30x40, from which the expected
    // coordinates are worked out.
    HWND create(DWORD style, HWND parent = nullptr, LPVOID param = nullptr) {
        return CreateWindowExA(0, "Life", "Title", style, 1, 2, 30, 40, parent, nullptr,
                               GetModuleHandleA(nullptr), param);
    }
};

} // namespace

TEST_F(LifetimeTest, CreationSendsNcCreateCreateMoveAndSizeInThatOrder) {
    HWND window = create(WS_OVERLAPPEDWINDOW);
    ASSERT_NE(window, nullptr);
    std::vector<UINT> order;
    for (const LoggedMessage& m : messageLog()) {
        EXPECT_EQ(m.hWnd, window);
        order.push_back(m.message);
    }
    // The log holds these four and nothing else: the window is created without WS_VISIBLE, so no
    // messages for showing or activating it join them.
    EXPECT_EQ(order, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_MOVE, WM_SIZE}));
    // The frame is 4 pixels wide at the left and 23 high at the top, caption included: 1 + 4 = 5
    // and 2 + 23 = 25.
    EXPECT_EQ(messageLog()[2].lParam, MAKELPARAM(5, 25)); // the client area's corner
    // The client size is what the frame leaves: 30 - 4 - 4 = 22 wide and 40 - 23 - 4 = 13 high.
    EXPECT_EQ(messageLog()[3].lParam, MAKELPARAM(22, 13));
    char title[16];
    EXPECT_EQ(GetWindowTextA(window, title, sizeof title), 5);
    EXPECT_STREQ(title, "Title");
    // Three bytes hold two characters and the terminator. The result counts the characters copied,
    // not the full length of the title.
    EXPECT_EQ(GetWindowTextA(window, title, 3), 2);
    EXPECT_STREQ(title, "Ti");
}

namespace {

// Outlives the creation call so the test can look at it afterwards. The structure that WM_CREATE
// points to is good only while the message is handled, hence the copy.
CREATESTRUCTA seen;
LRESULT CALLBACK refusingProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        seen = *reinterpret_cast<CREATESTRUCTA*>(lParam);
        // Returning -1 from WM_CREATE refuses the window, which makes CreateWindowExA return null.
        return -1;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

} // namespace

TEST_F(LifetimeTest, WmCreateSeesTheCreateStructAndMayRefuse) {
    WNDCLASSA refusing{};
    refusing.lpfnWndProc = refusingProcedure;
    refusing.hInstance = GetModuleHandleA(nullptr);
    refusing.lpszClassName = "Refusing";
    ASSERT_NE(RegisterClassA(&refusing), 0);
    // Only its address is used, to check that the creation parameter comes through unchanged.
    int param = 0;
    HWND window = CreateWindowExA(0, "Refusing", "No", WS_POPUP | WS_VISIBLE, 5, 6, 7, 8, nullptr,
                                  nullptr, refusing.hInstance, &param);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(seen.lpCreateParams, &param);
    EXPECT_EQ(seen.x, 5);
    EXPECT_EQ(seen.y, 6);
    EXPECT_EQ(seen.cx, 7);
    EXPECT_EQ(seen.cy, 8);
    EXPECT_EQ(DWORD(seen.style), DWORD(WS_POPUP | WS_VISIBLE));
    EXPECT_STREQ(seen.lpszName, "No");
    auto windows = standin::testing::record().windows;
    ASSERT_EQ(windows.size(), 1u);
    // A refused window still leaves an entry in the record, marked as not alive.
    EXPECT_FALSE(windows[0].alive);
}

TEST_F(LifetimeTest, DestroyingTakesTheChildrenWithMessagesInWindowsOrder) {
    HWND parent = create(WS_POPUP | WS_VISIBLE);
    HWND child = create(WS_CHILD, parent);
    HWND grandchild = create(WS_CHILD, child);
    // Drops the messages of the three creations, leaving those of the destruction.
    messageLog().clear();
    EXPECT_TRUE(DestroyWindow(parent));

    std::vector<std::pair<HWND, UINT>> order;
    for (const LoggedMessage& m : messageLog()) {
        // Keeps only the two messages whose order is being checked; a visible window may get
        // others while it goes.
        if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) {
            order.emplace_back(m.hWnd, m.message);
        }
    }
    // WM_DESTROY goes down from the parent while the children still exist, and WM_NCDESTROY comes
    // back up, so each window gets its last message after all of its descendants.
    std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_DESTROY},       {child, WM_DESTROY},   {grandchild, WM_DESTROY},
        {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY},
    };
    EXPECT_EQ(order, expected);
    for (HWND window : {parent, child, grandchild}) {
        EXPECT_FALSE(IsWindow(window));
    }
    // Destroyed windows remain in the record, so it still has three entries, none of them alive or
    // visible.
    auto windows = standin::testing::record().windows;
    ASSERT_EQ(windows.size(), 3u);
    for (const auto& window : windows) {
        EXPECT_FALSE(window.alive);
        EXPECT_FALSE(window.visible);
    }
}

TEST_F(LifetimeTest, StaleHandlesFailHarmlesslyAndAreNeverReused) {
    HWND window = create(WS_POPUP);
    DestroyWindow(window);
    // Created straight after the destruction, when a freed handle would be the first candidate for
    // reuse.
    HWND next = create(WS_POPUP);
    EXPECT_NE(next, window);
    HWND bogus = reinterpret_cast<HWND>(0x12345);

    // Tries a handle that was once valid and one that was never given out; both must behave the
    // same.
    for (HWND stale : {window, bogus}) {
        // Marker values: the failed rectangle and point calls must leave their output as it was.
        // GetWindowTextA is different and turns the buffer into an empty string.
        RECT rect = {7, 7, 7, 7};
        POINT point = {3, 4};
        MSG message{};
        message.hwnd = stale;
        message.message = WM_CLOSE;
        char text[4] = "abc";
        EXPECT_FALSE(DestroyWindow(stale));
        EXPECT_FALSE(IsWindow(stale));
        EXPECT_FALSE(IsWindowVisible(stale));
        EXPECT_FALSE(IsIconic(stale));
        EXPECT_EQ(GetParent(stale), nullptr);
        EXPECT_FALSE(ShowWindow(stale, SW_SHOW));
        EXPECT_FALSE(SetWindowPos(stale, HWND_TOP, 0, 0, 1, 1, 0));
        EXPECT_FALSE(GetWindowRect(stale, &rect));
        EXPECT_FALSE(GetClientRect(stale, &rect));
        EXPECT_EQ(rect, (RECT{7, 7, 7, 7}));
        EXPECT_FALSE(ClientToScreen(stale, &point));
        EXPECT_EQ(point.x, 3);
        EXPECT_EQ(SetWindowLongA(stale, GWL_STYLE, WS_POPUP), 0);
        EXPECT_EQ(GetWindowLongA(stale, GWL_STYLE), 0);
        EXPECT_EQ(GetWindowTextA(stale, text, sizeof text), 0);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(SetFocus(stale), nullptr);
        EXPECT_EQ(SendMessageA(stale, WM_CLOSE, 0, 0), 0);
        EXPECT_FALSE(PostMessageA(stale, WM_USER, 0, 0));
        EXPECT_EQ(DispatchMessageA(&message), 0);
        EXPECT_EQ(
            CreateWindowExA(0, "Life", "", WS_CHILD, 0, 0, 1, 1, stale, nullptr, nullptr, nullptr),
            nullptr);
    }
    // None of the calls on the stale handle, several of which would destroy or change a window,
    // may have reached the newer one.
    EXPECT_TRUE(IsWindow(next));
}

TEST_F(LifetimeTest, AnInjectedFaultFailsTopLevelWindowsOnly) {
    // Has to exist before the fault is configured, because a popup is a top-level window and would
    // be refused too.
    HWND parent = create(WS_POPUP);
    standin::testing::HeadlessConfig config;
    config.faults = {standin::Fault::CreateWindow};
    // Replaces the configuration but keeps the windows and registered classes: the child below
    // still finds both its parent and its class.
    standin::testing::useHeadlessScreen(config);
    messageLog().clear();
    EXPECT_EQ(create(WS_OVERLAPPEDWINDOW), nullptr);
    // The fault strikes before WM_NCCREATE, so the window procedure hears nothing of the attempt.
    EXPECT_TRUE(messageLog().empty());
    EXPECT_NE(create(WS_CHILD, parent), nullptr);
}

TEST_F(LifetimeTest, TheScreenSeesTopLevelWindowsComeChangeAndGo) {
    // With the same frame as above the client area is 100x96 and starts at (4, 23), so the point
    // (50, 50) checked below lies inside it.
    HWND window = CreateWindowExA(0, "Life", "Shown", WS_OVERLAPPEDWINDOW, 0, 0, 108, 123, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    create(WS_CHILD | WS_VISIBLE, window);
    ShowWindow(window, SW_SHOW);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);

    WNDCLASSA black{};
    black.lpfnWndProc = DefWindowProcA;
    black.hInstance = GetModuleHandleA(nullptr);
    black.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    black.lpszClassName = "Black";
    ASSERT_NE(RegisterClassA(&black), 0);
    // Covers columns 200 to 219 and rows 100 to 109, clear of the first window. The point checked,
    // (210, 105), is in its middle.
    HWND blackWindow = CreateWindowExA(0, "Black", "", WS_POPUP | WS_VISIBLE, 200, 100, 20, 10,
                                       nullptr, nullptr, black.hInstance, nullptr);

    // The composed image shows what the screen was told: the black window's client area only.
    auto image = standin::testing::record().screenImage;
    // The default screen size. Pixels are addressed as y * 1024 + x.
    ASSERT_EQ(image.size(), 1024u * 768u);
    EXPECT_EQ(image[105 * 1024 + 210], 0x00000000u);
    EXPECT_EQ(image[50 * 1024 + 50], 0x00404040u); // the other window's class brush is not black

    DestroyWindow(blackWindow);
    image = standin::testing::record().screenImage;
    // The desktop shows again where the window was, so the screen has been told of its removal.
    EXPECT_EQ(image[105 * 1024 + 210], 0x00404040u);
}
