// Activation and focus, and closing, minimising and restoring through the default procedure
// and the screen's events.
#include <gtest/gtest.h>

#include "support/message_log.h"
#include "support/rect_compare.h"
#include "testing.h"

using test_support::logged;
using test_support::LoggedMessage;
using test_support::messageLog;
using test_support::registerLoggingClass;
namespace control = standin::testing;

namespace {

// Gives the tests a headless screen and the window class "Active", whose windows record their
// messages. The tests act through the Win32 calls or the screen's controls and then compare the
// log.
class ActivationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        control::useHeadlessScreen({});
        // A fatal failure in SetUp makes the test framework skip the test's body, so no test runs
        // without the class.
        ASSERT_NE(registerLoggingClass("Active"), 0);
    }
    // The default style lacks WS_VISIBLE, so such a window stays hidden, and takes no activation,
    // until it is shown.
    HWND create(DWORD style = WS_OVERLAPPEDWINDOW) {
        return CreateWindowExA(0, "Active", "", style, 100, 100, 308, 227, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
    // Hands the queue's messages to their windows, as a message loop does.
    void pumpAll() {
        // PeekMessageA returns FALSE on an empty queue, where GetMessageA would wait. The screen's
        // events take effect through this loop, so tests call it after them and before they check.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    // In WM_ACTIVATEAPP, wParam is TRUE when the application gains the activation and FALSE when
    // it loses it.
    std::vector<std::pair<HWND, WPARAM>> activations() {
        std::vector<std::pair<HWND, WPARAM>> found;
        for (const LoggedMessage& m : logged(WM_ACTIVATEAPP)) {
            found.emplace_back(m.hWnd, m.wParam);
        }
        return found;
    }
};

using Activations = std::vector<std::pair<HWND, WPARAM>>;

} // namespace

namespace {

// The activation messages and focus changes that reached the logging windows, in order, as
// (window, message, wParam).
struct Step {
    HWND window;
    UINT message;
    WPARAM wParam;
    // The comparison lets whole sequences be checked at once, so a missing, extra or misplaced
    // step fails the test.
    bool operator==(const Step&) const = default;
};

// Takes the steps from the common log, which keeps the order across windows; logged() gives one
// message type at a time and could not show how the types interleave.
std::vector<Step> activationSteps() {
    std::vector<Step> steps;
    for (const LoggedMessage& m : messageLog()) {
        if (m.message == WM_ACTIVATEAPP || m.message == WM_ACTIVATE || m.message == WM_SETFOCUS) {
            steps.push_back({m.hWnd, m.message, m.wParam});
        }
    }
    return steps;
}

} // namespace

TEST_F(ActivationTest, ShowingTheFirstTopLevelWindowActivatesTheApplication) {
    HWND first = create();
    HWND second = create();
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_TRUE(activations().empty());
    ShowWindow(second, SW_SHOW);
    // WM_ACTIVATEAPP goes to the hidden first window as well, ahead of the one being shown.
    EXPECT_EQ(activations(), (Activations{{first, TRUE}, {second, TRUE}}));
    EXPECT_EQ(GetForegroundWindow(), second);
    EXPECT_EQ(GetFocus(), second);
    ASSERT_EQ(logged(WM_SETFOCUS).size(), 1u);

    // Clearing the log makes the checks below cover the second show alone.
    messageLog().clear();
    ShowWindow(first, SW_SHOW);
    EXPECT_TRUE(activations().empty()); // active already
    // SetFocus returns the window that had the focus before, which proves that showing the first
    // window had moved the focus to it.
    EXPECT_EQ(SetFocus(second), first);
    EXPECT_EQ(GetFocus(), second);
}

// SW_SHOWNOACTIVATE makes the window visible but gives it neither the activation nor the focus.
TEST_F(ActivationTest, AShowThatDoesNotActivateLeavesTheApplicationInactive) {
    HWND window = create();
    ShowWindow(window, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(activations().empty());
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(ActivationTest, TheScreenReportsActivationChangesOnlyOnce) {
    HWND window = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Creating a visible window has already logged its activation, which must not be counted here.
    messageLog().clear();
    control::setActive(0, true); // no change
    control::setActive(0, false);
    // Of the four calls two repeat the current state, this one and the first, so two changes are
    // expected.
    control::setActive(0, false);
    control::setActive(0, true);
    pumpAll();
    EXPECT_EQ(activations(), (Activations{{window, FALSE}, {window, TRUE}}));
}

TEST_F(ActivationTest, AfterDeactivationNewWindowsDoNotTakeTheForeground) {
    HWND first = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    control::setActive(0, false);
    pumpAll();
    // Without the activation there is no foreground window, yet the focus stays recorded for the
    // first window, as the GetFocus check below shows.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    messageLog().clear();
    HWND second = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_TRUE(activations().empty());
    EXPECT_EQ(GetFocus(), first);
    control::setActive(0, true);
    pumpAll();
    // The activation returns to the window that held it before, not to the newer one created in
    // the meantime.
    EXPECT_EQ(GetForegroundWindow(), first);
    EXPECT_NE(second, nullptr);
}

TEST_F(ActivationTest, TheDefaultProcedureClosesThroughScCloseAndWmClose) {
    HWND window = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    messageLog().clear();
    // A message with no default handling yields 0 and leaves the window alone.
    EXPECT_EQ(DefWindowProcA(window, WM_USER, 1, 2), 0);
    // SendMessageA runs the whole chain before it returns: the default procedure turns SC_CLOSE
    // into WM_CLOSE, and that destroys the window. No pumping is needed.
    SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(window));
    // Keeps just the four messages of the closing chain, since destroying a window logs others
    // between them.
    std::vector<UINT> order;
    for (const LoggedMessage& m : messageLog()) {
        if (m.message == WM_SYSCOMMAND || m.message == WM_CLOSE || m.message == WM_DESTROY ||
            m.message == WM_NCDESTROY) {
            order.push_back(m.message);
        }
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(ActivationTest, TheUsersCloseArrivesAsScCloseAndEndsTheWindow) {
    HWND window = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    control::closeWindow(0);
    MSG message;
    // Takes the message by hand instead of calling pumpAll, so that its contents can be checked
    // before it is dispatched and the window is gone.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.message, UINT(WM_SYSCOMMAND));
    EXPECT_EQ(message.wParam, WPARAM(SC_CLOSE));
    DispatchMessageA(&message);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ActivationTest, TheUsersRestoreAndResizeChangeTheWindow) {
    HWND window = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    control::minimizeWindow(0);
    pumpAll();
    EXPECT_TRUE(IsIconic(window));
    control::restoreWindow(0);
    pumpAll();
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetForegroundWindow(), window);

    messageLog().clear();
    // The rectangle is the client area in screen coordinates. The frame adds 4 pixels left, right
    // and below and 23 above, so 50, 60, 450, 360 becomes 46, 37, 454, 364.
    control::resizeClient(0, RECT{50, 60, 450, 360});
    pumpAll();
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer, (RECT{46, 37, 454, 364}));
    // WM_SIZE carries the client size, 450 - 50 by 360 - 60; back() takes the last one logged.
    EXPECT_EQ(logged(WM_SIZE).back().lParam, MAKELPARAM(400, 300));
    EXPECT_TRUE(activations().empty());
}

// As on Windows, minimising the active window activates the next window in the z-order that can
// be activated; when the application has none, the activation goes to another application's
// window, and restoring the window brings it back.
TEST_F(ActivationTest, MinimisingTheActiveWindowHandsTheActivationOn) {
    enum class How { UserEvent, ShowWindow, SystemCommand };
    struct Case {
        const char* name;
        How how;
        bool anotherWindow; // a second shown window that can take the activation
    };
    for (Case c : {Case{"the user's minimise", How::UserEvent, false},
                   Case{"SW_MINIMIZE", How::ShowWindow, false},
                   Case{"SC_MINIMIZE", How::SystemCommand, false},
                   Case{"SW_MINIMIZE with another window", How::ShowWindow, true}}) {
        SCOPED_TRACE(c.name);
        // Created visible and before the window under test, which then takes the activation from
        // it when shown.
        HWND other = c.anotherWindow ? create(WS_OVERLAPPEDWINDOW | WS_VISIBLE) : nullptr;
        HWND window = create(WS_OVERLAPPEDWINDOW);
        ShowWindow(window, SW_SHOW);
        // The steps expected below hold only if this window is the active one, so the case stops
        // here otherwise.
        ASSERT_EQ(GetFocus(), window);
        messageLog().clear();
        switch (c.how) {
        case How::UserEvent:
            // The user's minimise is queued and needs the pump; the other two ways take effect
            // within the call.
            control::minimizeWindow(0);
            pumpAll();
            break;
        case How::ShowWindow:
            ShowWindow(window, SW_MINIMIZE);
            break;
        case How::SystemCommand:
            SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        }
        EXPECT_TRUE(IsIconic(window));
        EXPECT_EQ(logged(WM_KILLFOCUS).size(), 1u);
        if (c.anotherWindow) {
            // The activation stays inside the application, so no WM_ACTIVATEAPP is sent.
            EXPECT_TRUE(activations().empty());
            // The high word 1 tells that the window was already minimised when it lost the
            // activation. The 0 in WM_SETFOCUS means that no window held the focus by then.
            EXPECT_EQ(activationSteps(),
                      (std::vector<Step>{{window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1)},
                                         {other, WM_ACTIVATE, WA_ACTIVE},
                                         {other, WM_SETFOCUS, 0}}));
            EXPECT_EQ(GetForegroundWindow(), other);
        } else {
            EXPECT_EQ(activationSteps(),
                      (std::vector<Step>{{window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1)},
                                         {window, WM_ACTIVATEAPP, FALSE}}));
            EXPECT_EQ(GetForegroundWindow(), nullptr);
            EXPECT_EQ(GetFocus(), nullptr);

            // Restoring gives the reverse order, WM_ACTIVATEAPP before WM_ACTIVATE, and the high
            // word is 0 because the window is no longer minimised.
            messageLog().clear();
            if (c.how == How::UserEvent) {
                control::restoreWindow(0);
                pumpAll();
            } else {
                ShowWindow(window, SW_RESTORE);
            }
            EXPECT_FALSE(IsIconic(window));
            EXPECT_EQ(activationSteps(), (std::vector<Step>{{window, WM_ACTIVATEAPP, TRUE},
                                                            {window, WM_ACTIVATE, WA_ACTIVE},
                                                            {window, WM_SETFOCUS, 0}}));
            EXPECT_EQ(GetForegroundWindow(), window);
        }
        // Both windows go before the next case, where a window left over could take the activation
        // and change the expected steps.
        DestroyWindow(window);
        if (other) {
            DestroyWindow(other);
        }
    }
}

// A minimised window that keeps the activation: SW_SHOWMINNOACTIVE leaves the active window
// active, and while the user has another application in front the program's own restore does
// not take the activation back; the user's restore does.
TEST_F(ActivationTest, OnlyMinimisingTheActiveWindowGivesUpTheActivation) {
    HWND window = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    messageLog().clear();
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    EXPECT_TRUE(IsIconic(window));
    EXPECT_EQ(GetForegroundWindow(), window);
    // Back to normal while still active, so that the steps after the deactivation start from a
    // restored window.
    ShowWindow(window, SW_RESTORE);

    control::setActive(0, false);
    pumpAll();
    ShowWindow(window, SW_MINIMIZE);
    ShowWindow(window, SW_RESTORE);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    // Minimised once more, so that the user's restore has a minimised window to act on.
    ShowWindow(window, SW_MINIMIZE);
    control::restoreWindow(0);
    pumpAll();
    EXPECT_EQ(GetForegroundWindow(), window);
    // The log was cleared just once, at the start. The two entries are therefore the switch away
    // and the user's restore; the program's own minimising and restoring added none.
    EXPECT_EQ(activations(), (Activations{{window, FALSE}, {window, TRUE}}));
}

TEST_F(ActivationTest, AScreenResizeSendsWmDisplayChangeAndTheMetricsFollow) {
    HWND window = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    control::resizeScreen(0, 1280, 800);
    pumpAll();
    auto changes = logged(WM_DISPLAYCHANGE);
    // Must hold before changes[0] is read. One message is expected because there is one top-level
    // window.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].hWnd, window);
    EXPECT_EQ(changes[0].lParam, MAKELPARAM(1280, 800));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
}

// Windows' order: losing the activation, WM_ACTIVATE to the window that loses it, then
// WM_ACTIVATEAPP to every top-level window; gaining it, WM_ACTIVATEAPP first, then WM_ACTIVATE to
// the window that gains it, whose default procedure takes the focus unless it is minimised. The
// low word of WM_ACTIVATE says how, the high word whether the window is minimised.
TEST_F(ActivationTest, TheApplicationsActivationReachesTheForegroundWindowAsWmActivate) {
    struct Case {
        const char* name;
        bool click;
        bool minimized;
        WORD how;
    };
    for (Case c : {Case{"switched to", false, false, WA_ACTIVE},
                   Case{"clicked", true, false, WA_CLICKACTIVE},
                   Case{"minimised", false, true, WA_ACTIVE}}) {
        SCOPED_TRACE(c.name);
        // Stays hidden: as a top-level window it receives WM_ACTIVATEAPP, but no WM_ACTIVATE,
        // which goes to the foreground window.
        HWND other = create(WS_OVERLAPPEDWINDOW);
        HWND window = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        if (c.minimized) {
            ShowWindow(window, SW_SHOWMINNOACTIVE); // minimised, and still the active window
        }
        // Clears the focus first, so that a WM_SETFOCUS in the log comes from the activation and
        // its wParam, the previous focus window, is 0.
        SetFocus(nullptr);
        messageLog().clear();
        // The loss and the gain are both raised before the pump, which has to deliver them as two
        // separate changes in this order.
        control::setActive(0, false);
        if (c.click) {
            control::activateByClick(0);
        } else {
            control::setActive(0, true);
        }
        pumpAll();
        // For the minimised case the first wParam is 0x10000, inactive and minimised, and the last
        // is 0x10001, active and minimised. A click gives 2 in the low word.
        std::vector<Step> expected{{window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, c.minimized)},
                                   {other, WM_ACTIVATEAPP, FALSE},
                                   {window, WM_ACTIVATEAPP, FALSE},
                                   {other, WM_ACTIVATEAPP, TRUE},
                                   {window, WM_ACTIVATEAPP, TRUE},
                                   {window, WM_ACTIVATE, MAKEWPARAM(c.how, c.minimized)}};
        if (!c.minimized) {
            expected.push_back({window, WM_SETFOCUS, 0});
        }
        EXPECT_EQ(activationSteps(), expected);
        EXPECT_EQ(GetFocus(), c.minimized ? nullptr : window);
        DestroyWindow(window);
        DestroyWindow(other);
    }
}

TEST_F(ActivationTest, ShowingAnotherWindowMovesTheActivationToIt) {
    HWND first = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND second = create(WS_OVERLAPPEDWINDOW);
    messageLog().clear();
    ShowWindow(second, SW_SHOW);
    // The activation moves within the application, so WM_ACTIVATEAPP is absent. Unlike after
    // minimising, the first window still had the focus, and WM_SETFOCUS names it.
    EXPECT_EQ(activationSteps(), (std::vector<Step>{{first, WM_ACTIVATE, WA_INACTIVE},
                                                    {second, WM_ACTIVATE, WA_ACTIVE},
                                                    {second, WM_SETFOCUS, WPARAM(first)}}));
    ASSERT_EQ(logged(WM_ACTIVATE).size(), 2u);
    // The lParam of WM_ACTIVATE names the other window involved: the one gaining the activation
    // for the loser, the one losing it for the winner.
    EXPECT_EQ(logged(WM_ACTIVATE)[0].lParam, LPARAM(second));
    EXPECT_EQ(logged(WM_ACTIVATE)[1].lParam, LPARAM(first));
    EXPECT_EQ(GetForegroundWindow(), second);
    EXPECT_EQ(GetFocus(), second);

    // The active window shown again is activated no more.
    messageLog().clear();
    ShowWindow(second, SW_SHOW);
    EXPECT_TRUE(activationSteps().empty());
}

// A child that another program activated holds the focus; the user switching away and back
// activates the top-level window, which takes the focus again.
TEST_F(ActivationTest, ReactivationTakesTheFocusBackFromAnActivatedChild) {
    HWND window = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = CreateWindowExA(0, "Active", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    // Posts the message as another program would; the child's default procedure answers
    // WM_ACTIVATE by taking the focus.
    PostMessageA(child, WM_ACTIVATE, WA_ACTIVE, 0);
    pumpAll();
    ASSERT_EQ(GetFocus(), child);
    // Keys go to the window with the focus, so the target of the key message shows where input
    // really arrives. The queue was emptied before, which makes this the next message.
    control::keyDown(0, VK_ESCAPE);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, child);

    control::setActive(0, false);
    pumpAll();
    // Losing the activation does not move the focus off the child; the move to the top-level
    // window comes with the reactivation.
    EXPECT_EQ(GetFocus(), child);
    control::setActive(0, true);
    pumpAll();
    EXPECT_EQ(GetFocus(), window);
    // The release goes to the top-level window although the press went to the child: the target
    // follows the focus at the time of the event.
    control::keyUp(0, VK_ESCAPE);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, window);
}
