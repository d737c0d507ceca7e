// The window-manager scenarios on the headless screen as its own window manager, and on the
// terminal screen on a pseudo-terminal. (The SDL screen's host is sdl_host_test.cpp; the web
// page runs the same table in its browser suite.)
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "testing.h"
#include "window_manager/conformance.h"
#ifdef WM_TERMINAL_SCREEN
#include "screen/terminal.h"
#endif

namespace {

using demo_test::wm::Host;
using demo_test::wm::Scenario;

// The headless screen at 1024x768, and 1280x800 as its other size.
class HeadlessHost final : public Host {
  public:
    HeadlessHost() {
        standin::testing::HeadlessConfig config;
        config.screenWidth = 1024;
        config.screenHeight = 768;
        config.windowManager = true;
        screen_ = &standin::testing::useHeadlessScreen(config);
    }
    standin::Screen& screen() override { return *screen_; }
    bool resizeScreen(bool back) override {
        standin::testing::resizeScreen(0, back ? 1024 : 1280, back ? 768 : 800);
        return true;
    }
    bool moveOutside(HWND window, int dx, int dy) override {
        RECT client{};
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        standin::testing::resizeClient(0,
                                       {origin.x + dx, origin.y + dy, origin.x + dx + client.right,
                                        origin.y + dy + client.bottom});
        return true;
    }
    POINT tolerance() override { return {0, 0}; }
    // Its input is there as soon as it is scripted: one look at the queue settles it.
    int settleMilliseconds() override { return 0; }

  private:
    standin::Screen* screen_ = nullptr;
};

class HeadlessScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(HeadlessScenario, HoldsOnTheHeadlessScreen) {
    demo_test::wm::Expect(
        demo_test::wm::Run([] { return std::make_unique<HeadlessHost>(); }, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, HeadlessScenario,
                         ::testing::ValuesIn(demo_test::wm::LoadScenarios()),
                         demo_test::wm::TestName);

#ifdef WM_TERMINAL_SCREEN
// The terminal screen on the pseudo-terminal that is the process's standard input and output:
// 160x50 cells, and 120x40 as its other size. Nothing outside moves a window in a terminal.
class TerminalHost final : public Host {
  public:
    TerminalHost() {
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        screen_ = standin::terminal::open(whyNot_);
        standin::setScreen(screen_.get());
    }
    ~TerminalHost() override {
        standin::setScreen(nullptr);
        screen_.reset();
    }
    std::string unavailable() override { return screen_ ? std::string() : whyNot_; }
    standin::Screen& screen() override { return *screen_; }
    bool resizeScreen(bool back) override {
        columns_ = back ? 160 : 120;
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns_);
        size.ws_row = static_cast<unsigned short>(back ? 50 : 40);
        // The terminal's new size, and the SIGWINCH that its foreground process gets for it.
        return ioctl(STDIN_FILENO, TIOCSWINSZ, &size) == 0;
    }
    bool moveOutside(HWND, int, int) override { return false; }
    // A window's client area goes onto whole cells, up or down by up to a cell's two
    // half-cells, with its drawn frame (a row above, a row below) in the middle of the window
    // system's, whose caption is above: up by half the caption.
    POINT tolerance() override {
        const int factor = GetSystemMetrics(SM_CXSCREEN) / columns_;
        return {0, (GetSystemMetrics(SM_CYCAPTION) + 1) / 2 + 2 * factor};
    }

  private:
    std::string whyNot_;
    std::unique_ptr<standin::Screen> screen_;
    int columns_ = 160;
};

class TerminalScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(TerminalScenario, HoldsOnTheTerminalScreen) {
    const demo_test::wm::PtySize pty{160, 50};
    demo_test::wm::Expect(
        demo_test::wm::Run([] { return std::make_unique<TerminalHost>(); }, GetParam(), &pty));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, TerminalScenario,
                         ::testing::ValuesIn(demo_test::wm::LoadScenarios()),
                         demo_test::wm::TestName);
#endif

} // namespace
