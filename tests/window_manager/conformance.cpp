// The window-manager scenarios, run with the program's own main window on the host's screen.
#include "window_manager/conformance.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "app/demo.h"
#include "app/window.h"

namespace demo_test::wm {

std::vector<Scenario> LoadScenarios() {
    std::ifstream file(WM_SCENARIOS_FILE);
    std::vector<Scenario> scenarios;
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t colon = line.find(':');
        if (line.empty() || line[0] == '#' || colon == std::string::npos) {
            continue;
        }
        Scenario scenario{line.substr(0, colon), {}};
        std::istringstream steps(line.substr(colon + 1));
        for (std::string step; steps >> step;) {
            scenario.steps.push_back(step);
        }
        scenarios.push_back(scenario);
    }
    return scenarios;
}

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name << ":";
    for (const std::string& step : scenario.steps) {
        *out << " " << step;
    }
}

namespace {

std::string Describe(const RECT& r) {
    std::ostringstream text;
    text << "(" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom << ")";
    return text.str();
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT ClientOnScreen(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

RECT Outer(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    return outer;
}

int ScreenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}
int ScreenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}

// Empty when the outer rectangle is centred on the screen within `tolerance`.
std::string CentredWithin(const RECT& outer, POINT tolerance) {
    const LONG left = (ScreenWidth() - (outer.right - outer.left)) >> 1;
    const LONG top = (ScreenHeight() - (outer.bottom - outer.top)) >> 1;
    if (std::abs(outer.left - left) <= tolerance.x && std::abs(outer.top - top) <= tolerance.y) {
        return {};
    }
    std::ostringstream text;
    text << "the window " << Describe(outer) << " is not centred on the " << ScreenWidth() << "x"
         << ScreenHeight() << " screen: its corner would be (" << left << ", " << top
         << ") within (" << tolerance.x << ", " << tolerance.y << ")";
    return text.str();
}

class ScenarioRun {
  public:
    ScenarioRun(Host& host) : host_(host) {}

    Outcome run(const Scenario& scenario) {
        Outcome outcome;
        for (const std::string& step : scenario.steps) {
            std::string failure;
            if (!take(step, failure)) {
                outcome.skipped = true;
                outcome.skippedStep = step;
                return outcome;
            }
            if (!failure.empty()) {
                outcome.failures.push_back("after '" + step + "': " + failure);
                return outcome; // the later steps would only repeat it
            }
        }
        return outcome;
    }

  private:
    // False when the host cannot do the step; otherwise `failure` says what the check found.
    bool take(const std::string& step, std::string& failure) {
        if (step == "open") {
            clientHeight_ = ClientHeightForScreen(ScreenHeight(), ScreenWidth());
            window_ = std::make_unique<CWindow>(g_title, 640, clientHeight_);
            failure = settle([this] { return framedCheck(); });
        } else if (step == "cover") {
            savedOuter_ = Outer(window_->hWnd);
            toggle();
            covering_ = true;
            screenChangedWhileCovering_ = false;
            failure = settle([this] { return coverCheck(); });
        } else if (step == "restore") {
            toggle();
            covering_ = false;
            failure = settle([this] {
                // Centred on a screen that changed meanwhile; otherwise back where it was.
                std::string why = framedCheck(screenChangedWhileCovering_);
                if (!why.empty() || screenChangedWhileCovering_) {
                    return why;
                }
                const RECT outer = Outer(window_->hWnd);
                return Same(outer, savedOuter_) ? std::string()
                                                : "the window is at " + Describe(outer) +
                                                      ", not back at " + Describe(savedOuter_);
            });
        } else if (step == "resize" || step == "resize-back") {
            const bool back = step == "resize-back";
            const int width = ScreenWidth(), height = ScreenHeight();
            if (!firstWidth_) {
                firstWidth_ = width;
                firstHeight_ = height;
            }
            if (!host_.resizeScreen(back)) {
                return false;
            }
            screenChangedWhileCovering_ = screenChangedWhileCovering_ || covering_;
            failure = settle([=, this]() -> std::string {
                const bool changed =
                    back ? ScreenWidth() == firstWidth_ && ScreenHeight() == firstHeight_
                         : ScreenWidth() != width || ScreenHeight() != height;
                if (!changed) {
                    return "the screen's metrics stay " + std::to_string(ScreenWidth()) + "x" +
                           std::to_string(ScreenHeight());
                }
                return covering_ ? coverCheck() : framedCheck();
            });
        } else if (step == "move") {
            const RECT before = ClientOnScreen(window_->hWnd);
            constexpr int dx = 37, dy = 23;
            if (!host_.moveOutside(window_->hWnd, dx, dy)) {
                return false;
            }
            const RECT wanted{before.left + dx, before.top + dy, before.right + dx,
                              before.bottom + dy};
            failure = settle([=, this] {
                const RECT client = ClientOnScreen(window_->hWnd);
                return Same(client, wanted)
                           ? std::string()
                           : "the client area is at " + Describe(client) +
                                 ", not where the outside put it, " + Describe(wanted);
            });
        } else {
            failure = "no such step in the table";
        }
        return true;
    }

    // The full-screen command, as the accelerator sends it while the program is active.
    void toggle() {
        g_active = true;
        SendMessageA(window_->hWnd, WM_COMMAND, kToggleFullscreenCommand, 0);
    }

    std::string framedCheck(bool centred = true) {
        HWND window = window_->hWnd;
        if (!window || !IsWindowVisible(window)) {
            return "the main window is not shown";
        }
        if (!(GetWindowLongA(window, GWL_STYLE) & WS_CAPTION)) {
            return "the main window has no frame";
        }
        RECT client{};
        GetClientRect(window, &client);
        if (client.right != 640 || client.bottom != clientHeight_) {
            return "the client area is " + std::to_string(client.right) + "x" +
                   std::to_string(client.bottom) + ", not 640x" + std::to_string(clientHeight_);
        }
        return centred ? CentredWithin(Outer(window), host_.tolerance()) : std::string();
    }

    std::string coverCheck() {
        HWND window = window_->hWnd;
        const RECT screen{0, 0, ScreenWidth(), ScreenHeight()};
        const RECT client = ClientOnScreen(window);
        if (GetWindowLongA(window, GWL_STYLE) & WS_CAPTION) {
            return "the covering window has a frame";
        }
        return Same(client, screen) ? std::string()
                                    : "the client area " + Describe(client) +
                                          " does not cover the screen " + Describe(screen);
    }

    // Lets the screen and the window system settle: pumps the messages until the check passes or
    // the host's time is up; then the check's last word.
    std::string settle(const std::function<std::string()>& check) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(host_.settleMilliseconds());
        for (;;) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            std::string why = check();
            if (why.empty() || Clock::now() >= deadline) {
                return why;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    Host& host_;
    std::unique_ptr<CWindow> window_;
    int clientHeight_ = 0;
    bool covering_ = false;
    bool screenChangedWhileCovering_ = false;
    RECT savedOuter_{};
    int firstWidth_ = 0;
    int firstHeight_ = 0;
};

} // namespace

Outcome Run(Host& host, const Scenario& scenario) {
    return ScenarioRun(host).run(scenario);
}

} // namespace demo_test::wm
