// The form in which the screen is told to show each top-level window: decoded by the window
// system from the window's styles and the screen's size, and told again when the screen's size
// changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "headless_screen.h"
#include "support/message_log.h"

namespace {

using standin::WindowForm;
using standin::WindowState;

// A headless screen that keeps the last state it was told of each window.
class FormRecorder : public standin::headless::HeadlessScreen {
  public:
    explicit FormRecorder(const standin::testing::HeadlessConfig& config)
        : HeadlessScreen(config) {}
    // Stores a copy under the window's id before passing the state on, so a later call for the
    // same window replaces the earlier one.
    void updateWindow(const WindowState& window) override {
        shown[window.id] = window;
        HeadlessScreen::updateWindow(window);
    }
    std::map<std::uintptr_t, WindowState> shown;
};

class WindowFormTest : public ::testing::Test {
  protected:
    // The recorder must be the current screen before a test creates a window, or it would miss
    // that window's first state. The 800x600 size is what the tests' rectangles are measured
    // against.
    void SetUp() override {
        config_.screenWidth = 800;
        config_.screenHeight = 600;
        screen_ = std::make_unique<FormRecorder>(config_);
        standin::setScreen(screen_.get());
        // A fatal failure in SetUp keeps the test body from running, so create() can count on the
        // class being registered.
        ASSERT_NE(test_support::registerLoggingClass("Form"), 0);
    }
    // Takes the screen away while the recorder still exists; screen_ frees it only when the
    // fixture is destroyed.
    void TearDown() override { standin::setScreen(nullptr); }
    // Position and size are those of the outer rectangle, frame included. WS_VISIBLE is added
    // here, so the cases give only the styles that decide the form.
    HWND create(DWORD style, int x, int y, int width, int height) {
        return CreateWindowExA(0, "Form", "", style | WS_VISIBLE, x, y, width, height, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    // at() throws when the screen was never told of the window, so a missing update fails the test
    // instead of reading as a default state.
    const WindowState& shown(HWND window) {
        return screen_->shown.at(reinterpret_cast<std::uintptr_t>(window));
    }

    standin::testing::HeadlessConfig config_;
    std::unique_ptr<FormRecorder> screen_;
};

// The 808x627 case has a client area of exactly 800x600 at (0, 0) with a frame of 4 and a caption
// of 19: 808 - 8 and 627 - 23 - 4. It still counts as framed, because the caption decides before
// the size does.
TEST_F(WindowFormTest, TheFormFollowsTheStylesAndWhetherTheClientAreaCoversTheScreen) {
    const DWORD framedFixed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    const struct {
        const char* name;
        DWORD style;
        RECT outer; // left, top, width, height
        WindowForm form;
        bool resizable;
    } cases[] = {
        {"overlapped window", WS_OVERLAPPEDWINDOW, {10, 10, 300, 200}, WindowForm::Framed, true},
        {"caption, no sizing frame", framedFixed, {10, 10, 300, 200}, WindowForm::Framed, false},
        {"sizing frame alone",
         WS_POPUP | WS_THICKFRAME,
         {0, 0, 300, 200},
         WindowForm::Framed,
         true},
        {"framed over the whole screen",
         WS_OVERLAPPEDWINDOW,
         {-4, -23, 808, 627},
         WindowForm::Framed,
         true},
        {"pop-up exactly the screen", WS_POPUP, {0, 0, 800, 600}, WindowForm::CoversScreen, false},
        {"pop-up beyond the screen",
         WS_POPUP,
         {-10, -10, 820, 620},
         WindowForm::CoversScreen,
         false},
        {"pop-up one pixel short", WS_POPUP, {0, 0, 800, 599}, WindowForm::Borderless, false},
        {"pop-up off the corner", WS_POPUP, {1, 0, 800, 600}, WindowForm::Borderless, false},
        {"small pop-up", WS_POPUP, {100, 100, 320, 200}, WindowForm::Borderless, false},
    };
    for (const auto& c : cases) {
        // The table keeps width and height in the rectangle's right and bottom, so they are passed
        // on without subtracting left and top.
        HWND window = create(c.style, c.outer.left, c.outer.top, c.outer.right, c.outer.bottom);
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_EQ(shown(window).form, c.form) << c.name;
        EXPECT_EQ(shown(window).resizable, c.resizable) << c.name;
    }
}

TEST_F(WindowFormTest, AStyleChangeIsShownInTheNewForm) {
    HWND window = create(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
    ASSERT_NE(window, nullptr);
    // SetWindowLongA replaces the whole style, so WS_VISIBLE has to be given again. The form is
    // read only after SetWindowPos has also put the window in its new place.
    SetWindowLongA(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(window, HWND_TOP, 0, 0, 800, 600, SWP_NOZORDER);
    EXPECT_EQ(shown(window).form, WindowForm::CoversScreen);
    SetWindowLongA(window, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetWindowPos(window, HWND_TOP, 10, 10, 300, 200, SWP_NOZORDER);
    EXPECT_EQ(shown(window).form, WindowForm::Framed);
    EXPECT_TRUE(shown(window).resizable);
}

TEST_F(WindowFormTest, AChangeOfResolutionTellsTheScreenTheFormsAgain) {
    HWND window = create(WS_POPUP, 0, 0, 800, 600);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(shown(window).form, WindowForm::CoversScreen);

    standin::InputEvent larger;
    larger.kind = standin::InputKind::ScreenResized;
    larger.width = 1024;
    larger.height = 768;
    screen_->queueEvent(0, larger);
    MSG message;
    // Peeking until the queue is empty gives the window system its chance to take the queued
    // event. The messages themselves are not dispatched, as only what the recorder was told
    // matters.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    // The window did not change, but it no longer covers the screen.
    EXPECT_EQ(shown(window).form, WindowForm::Borderless);

    // Copies the kind along with the rest, so only the size differs. The untouched 800x600 window
    // must then cover the screen again.
    standin::InputEvent back = larger;
    back.width = 800;
    back.height = 600;
    screen_->queueEvent(0, back);
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(shown(window).form, WindowForm::CoversScreen);
}

} // namespace
