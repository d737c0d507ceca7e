// Outer and client rectangles: the frame each style implies, children, style changes, and the
// minimised and maximised states.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/message_log.h"
#include "support/rect_compare.h"
#include "testing.h"

using test_support::logged;
using test_support::messageLog;
using test_support::registerLoggingClass;

namespace {

// Creates windows on a headless screen of 800 by 600 and compares their outer and client
// rectangles with numbers worked out from the frame: 4 on each side of a sizing border and 19 for
// a caption. Outer rectangles are in screen coordinates, client rectangles start at (0, 0), and
// children are placed from the corner of their parent's client area. The same numbers are then
// followed through style changes, moves, minimising and maximising, with the logged WM_SIZE and
// WM_MOVE messages as a second witness.
class GeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        standin::testing::HeadlessConfig config;
        config.screenWidth = 800;
        config.screenHeight = 600;
        standin::testing::useHeadlessScreen(config);
        ASSERT_NE(registerLoggingClass("Geometry"), 0);
    }
    HWND create(DWORD style, int x, int y, int width, int height, HWND parent = nullptr) {
        return CreateWindowExA(0, "Geometry", "", style, x, y, width, height, parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
    static RECT windowRect(HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        return rect;
    }
    static RECT clientRect(HWND window) {
        // Starts from values that a client area cannot have, so a call that writes nothing is not
        // mistaken for an empty area.
        RECT rect{-1, -1, -1, -1};
        GetClientRect(window, &rect);
        return rect;
    }
    static POINT clientOrigin(HWND window) {
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        return origin;
    }
};

// The sibling list gives windows as integers, so handles are converted before they are compared.
std::uintptr_t id(HWND window) {
    return reinterpret_cast<std::uintptr_t>(window);
}

} // namespace

TEST_F(GeometryTest, TheFrameFollowsTheStyle) {
    // The frame widths in the table below rest on these three metrics: the top of an overlapped
    // window is 4 + 19 = 23.
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CYFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    struct Case {
        DWORD style;
        int left, top, right, bottom; // the frame on each side
    } cases[] = {
        {WS_OVERLAPPEDWINDOW, 4, 23, 4, 4},
        {WS_POPUP, 0, 0, 0, 0},
        {WS_POPUP | WS_THICKFRAME, 4, 4, 4, 4},
        {WS_POPUP | WS_CAPTION, 0, 19, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        HWND window = create(c.style, 100, 50, 300, 200);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(windowRect(window), (RECT{100, 50, 400, 250}));
        // For the overlapped window this is 300 - 4 - 4 = 292 by 200 - 23 - 4 = 173, and its
        // client area begins at (104, 73).
        EXPECT_EQ(clientRect(window), (RECT{0, 0, 300 - c.left - c.right, 200 - c.top - c.bottom}));
        POINT origin = clientOrigin(window);
        EXPECT_EQ(origin.x, 100 + c.left);
        EXPECT_EQ(origin.y, 50 + c.top);

        // The reverse direction: AdjustWindowRect has to grow the client size back to 300 by 200,
        // so both calculations must use the same frame.
        RECT adjusted = {0, 0, 300 - c.left - c.right, 200 - c.top - c.bottom};
        AdjustWindowRect(&adjusted, c.style, FALSE);
        EXPECT_EQ(adjusted.right - adjusted.left, 300);
        EXPECT_EQ(adjusted.bottom - adjusted.top, 200);
    }
}

TEST_F(GeometryTest, AnOuterSizeFromTheMetricsGivesExactlyTheClientSize) {
    // 640 + 8 = 648 wide and 480 + 8 + 19 = 507 high.
    int width = 640 + 2 * GetSystemMetrics(SM_CXFRAME);
    int height = 480 + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    HWND window = create(WS_OVERLAPPEDWINDOW, 0, 0, width, height);
    EXPECT_EQ(clientRect(window), (RECT{0, 0, 640, 480}));
    // Too small for its own frame: an empty client area, not a negative one.
    HWND tiny = create(WS_OVERLAPPEDWINDOW, 0, 0, 5, 5);
    EXPECT_EQ(clientRect(tiny), (RECT{0, 0, 0, 0}));
}

TEST_F(GeometryTest, AStyleChangeReshapesTheClientAreaAtOnce) {
    HWND window = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 308, 227);
    EXPECT_EQ(clientRect(window), (RECT{0, 0, 300, 200}));
    messageLog().clear();
    // The new style replaces the old one completely. WS_VISIBLE is not in it, so the window is
    // hidden as well as losing its frame.
    LONG previous = SetWindowLongA(window, GWL_STYLE, WS_POPUP);
    EXPECT_EQ(DWORD(previous), DWORD(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    EXPECT_EQ(DWORD(GetWindowLongA(window, GWL_STYLE)), DWORD(WS_POPUP)); // the whole word
    EXPECT_FALSE(IsWindowVisible(window));
    // The outer rectangle stays, and the client area grows from 300 by 200 to all of it, reported
    // by one WM_SIZE without a call to SetWindowPos.
    EXPECT_EQ(clientRect(window), (RECT{0, 0, 308, 227}));
    EXPECT_EQ(windowRect(window), (RECT{10, 10, 318, 237}));
    auto sizes = logged(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(308, 227));
}

TEST_F(GeometryTest, ChildrenArePlacedInTheParentsClientArea) {
    HWND parent = create(WS_OVERLAPPEDWINDOW, 100, 50, 308, 227); // client at (104, 73)
    HWND child = create(WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 10, 20, 50, 40, parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), parent);
    // 104 + 10 = 114 and 73 + 20 = 93, with the size of 50 by 40 added for the far corner.
    EXPECT_EQ(windowRect(child), (RECT{114, 93, 164, 133}));
    EXPECT_EQ(clientRect(child), (RECT{0, 0, 50, 40})); // children have no frame
    HWND grandchild = create(WS_CHILD, 5, 5, 10, 10, child);
    // Counted from the child's client area, which starts at the child's own corner: 114 + 5 = 119
    // and 93 + 5 = 98.
    EXPECT_EQ(windowRect(grandchild), (RECT{119, 98, 129, 108}));

    // With the parent at (0, 0) its client area begins at (4, 23). The child keeps its offset of
    // (10, 20) and so lands at (14, 43) without being moved itself.
    SetWindowPos(parent, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(windowRect(child), (RECT{14, 43, 64, 83}));
    // A child's new position is relative to the parent too: 4 + 1 = 5 and 23 + 2 = 25.
    SetWindowPos(child, HWND_TOP, 1, 2, 3, 4, SWP_NOZORDER);
    EXPECT_EQ(windowRect(child), (RECT{5, 25, 8, 29}));
    // WS_CHILD without a parent creates no window.
    EXPECT_EQ(create(WS_CHILD, 0, 0, 1, 1, nullptr), nullptr);
}

TEST_F(GeometryTest, SetWindowPosHonoursItsFlags) {
    HWND window = create(WS_POPUP, 10, 20, 30, 40);
    // The 1 and 2 are ignored, so only the size becomes 3 by 4. The next call ignores its size and
    // moves the window instead.
    SetWindowPos(window, HWND_TOP, 1, 2, 3, 4, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(windowRect(window), (RECT{10, 20, 13, 24}));
    SetWindowPos(window, HWND_TOP, 1, 2, 3, 4, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(windowRect(window), (RECT{1, 2, 4, 6}));
    EXPECT_FALSE(IsWindowVisible(window));
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    EXPECT_TRUE(IsWindowVisible(window));
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(GeometryTest, HwndTopRaisesAWindowAmongItsSiblings) {
    HWND parent = create(WS_POPUP, 0, 0, 100, 100);
    HWND first = create(WS_CHILD, 0, 0, 10, 10, parent);
    HWND second = create(WS_CHILD, 0, 0, 10, 10, parent);
    HWND third = create(WS_CHILD, 0, 0, 10, 10, parent);
    auto order = [parent] { return standin::testing::siblingsTopFirst(id(parent)); };
    using Ids = std::vector<std::uintptr_t>;
    EXPECT_EQ(order(), (Ids{id(third), id(second), id(first)})); // the newest on top

    SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (Ids{id(first), id(third), id(second)}));
    // SWP_NOZORDER wins over HWND_TOP, so the order stays as it was.
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(order(), (Ids{id(first), id(third), id(second)}));
    SetWindowPos(first, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (Ids{id(third), id(second), id(first)}));
    // A parent of 0 lists the top-level windows, here just the one.
    EXPECT_EQ(standin::testing::siblingsTopFirst(0), (Ids{id(parent)}));
}

TEST_F(GeometryTest, AMaximisedPopupCoversTheScreenAndRestoresItsRectangle) {
    HWND window = create(WS_POPUP, 10, 20, 30, 40);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    EXPECT_EQ(windowRect(window), (RECT{0, 0, 800, 600}));
    EXPECT_EQ(clientRect(window), (RECT{0, 0, 800, 600}));
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_MAXIMIZE);
    auto sizes = logged(WM_SIZE);
    EXPECT_EQ(sizes.back().wParam, WPARAM(SIZE_MAXIMIZED));
    // The rectangle from before maximising comes back: (10, 20) plus 30 by 40.
    ShowWindow(window, SW_RESTORE);
    EXPECT_EQ(windowRect(window), (RECT{10, 20, 40, 60}));
    EXPECT_FALSE(GetWindowLongA(window, GWL_STYLE) & WS_MAXIMIZE);
    // A framed window's frame lies just off the screen; its client area is the rest of it.
    HWND framed = create(WS_OVERLAPPEDWINDOW, 10, 20, 300, 200);
    ShowWindow(framed, SW_SHOWMAXIMIZED);
    // The outer size is 808 by 608; less the frame, the client area is 808 - 8 = 800 by 608 - 27 =
    // 581.
    EXPECT_EQ(windowRect(framed), (RECT{-4, -4, 804, 604}));
    EXPECT_EQ(clientRect(framed), (RECT{0, 0, 800, 581}));
}

TEST_F(GeometryTest, AMinimisedWindowHasAnEmptyClientAreaAndKeepsItsPlace) {
    HWND window = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 308, 227);
    messageLog().clear();
    EXPECT_TRUE(ShowWindow(window, SW_MINIMIZE)); // it was visible
    EXPECT_TRUE(IsIconic(window));
    // Minimised is not hidden: the window still counts as visible while its client area is empty.
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(clientRect(window), (RECT{0, 0, 0, 0}));
    auto sizes = logged(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, WPARAM(SIZE_MINIMIZED));
    EXPECT_EQ(sizes[0].lParam, 0);

    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(clientRect(window), (RECT{0, 0, 300, 200}));
    // The outer rectangle was remembered while the window was minimised.
    EXPECT_EQ(windowRect(window), (RECT{10, 20, 318, 247}));
    sizes = logged(WM_SIZE);
    // The log still holds the message from minimising, so the last entry is the one from
    // restoring.
    EXPECT_EQ(sizes.back().wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(sizes.back().lParam, MAKELPARAM(300, 200));
}

// The result tells whether the window was visible before the call, not whether the call succeeded,
// so hiding a hidden window returns false.
TEST_F(GeometryTest, ShowWindowReturnsThePreviousVisibility) {
    HWND window = create(WS_POPUP, 0, 0, 10, 10);
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(ShowWindow(window, SW_HIDE));
    // A visible child of a hidden parent is not visible.
    HWND child = create(WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, window);
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(window, SW_SHOWNORMAL);
    // The child kept its own WS_VISIBLE all along, so showing the parent is enough.
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(GeometryTest, MovesAndSizesSendWmMoveAndWmSizeWithTheClientArea) {
    HWND window = create(WS_OVERLAPPEDWINDOW, 10, 20, 308, 227);
    messageLog().clear();
    SetWindowPos(window, HWND_TOP, 50, 60, 0, 0, SWP_NOSIZE);
    auto moves = logged(WM_MOVE);
    ASSERT_EQ(moves.size(), 1u);
    // 50 + 4 = 54 and 60 + 23 = 83.
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(54, 83)); // the client area's corner
    EXPECT_TRUE(logged(WM_SIZE).empty());
    SetWindowPos(window, HWND_TOP, 0, 0, 108, 127, SWP_NOMOVE);
    auto sizes = logged(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    // 108 - 8 = 100 and 127 - 27 = 100.
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(100, 100));
    // The log was not cleared in between, so a count of one means that resizing in place sent no
    // further WM_MOVE.
    EXPECT_EQ(logged(WM_MOVE).size(), 1u);
}
