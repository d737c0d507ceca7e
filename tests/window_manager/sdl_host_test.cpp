// The window-manager scenarios on the SDL screen under Xvfb without a window manager, where the
// screen is its own window manager: the program's main window is a real X window, the screen's
// size changes through RandR, and the outside that moves the window is xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "screen/sdl.h"
#include "support/x_session.h"
#include "window_manager/conformance.h"

namespace {

using demo_test::wm::Host;
using demo_test::wm::Scenario;

// Xvfb at 1280x800, and 1024x768 as its other size.
class SdlHost final : public Host {
  public:
    SdlHost() {
        std::string pattern = (std::filesystem::temp_directory_path() / "demo-wm-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            directory_ = pattern;
        }
        session_ = std::make_unique<demo_test::XSession>(directory_, 1280, 800, false);
        if (!session_->ok()) {
            failure_ = session_->failure();
            return;
        }
        // SDL in this process: on this display only.
        setenv("DISPLAY", session_->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        screen_ = standin::sdl::open(failure_);
        if (screen_) {
            standin::setScreen(screen_.get());
        }
    }
    ~SdlHost() override {
        standin::setScreen(nullptr);
        screen_.reset();
        session_.reset();
        std::error_code error;
        std::filesystem::remove_all(directory_, error);
    }

    std::string unavailable() override { return screen_ ? std::string() : failure_; }
    standin::Screen& screen() override { return *screen_; }
    bool resizeScreen(bool back) override {
        return session_->ChangeResolution(back ? 1280 : 1024, back ? 800 : 768);
    }
    bool moveOutside(HWND, int dx, int dy) override {
        const std::vector<std::string> windows = session_->VisibleWindows("--name 'DirectX Demo'");
        if (windows.size() != 1) {
            return false;
        }
        session_->Tool("xdotool windowmove --relative " + windows.front() + " " +
                       std::to_string(dx) + " " + std::to_string(dy));
        return true;
    }
    POINT tolerance() override { return {0, 0}; }
    int settleMilliseconds() override { return 10000; }

  private:
    std::string directory_;
    std::string failure_;
    std::unique_ptr<demo_test::XSession> session_;
    std::unique_ptr<standin::Screen> screen_;
};

class SdlScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(SdlScenario, HoldsOnTheSdlScreenUnderXvfb) {
    ASSERT_EQ(std::system("command -v Xvfb xdotool >/dev/null 2>&1"), 0)
        << "needs Xvfb and xdotool; scripts/install-deps --tests installs them";
    demo_test::wm::Expect(
        demo_test::wm::Run([] { return std::make_unique<SdlHost>(); }, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SdlScenario,
                         ::testing::ValuesIn(demo_test::wm::LoadScenarios()),
                         demo_test::wm::TestName);

} // namespace
