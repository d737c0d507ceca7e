// The window-manager scenarios on each screen that runs here: the headless screen as its own
// window manager, in this process, and the terminal screen on a pseudo-terminal, in a child
// process that owns it. (The SDL screen's and the web page's hosts join the same table.)
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "testing.h"
#include "window_manager/conformance.h"
#ifdef WM_TERMINAL_SCREEN
#include "screen/terminal.h"
#endif

namespace {

using demo_test::wm::Host;
using demo_test::wm::Outcome;
using demo_test::wm::Scenario;

std::vector<Scenario> Scenarios() {
    static const std::vector<Scenario> scenarios = demo_test::wm::LoadScenarios();
    return scenarios;
}

std::string NameOf(const ::testing::TestParamInfo<Scenario>& info) {
    std::string name;
    for (char c : info.param.name) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

void Expect(const Outcome& outcome) {
    if (outcome.skipped) {
        GTEST_SKIP() << "this screen cannot '" << outcome.skippedStep << "'";
    }
    for (const std::string& failure : outcome.failures) {
        ADD_FAILURE() << failure;
    }
}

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
    int settleMilliseconds() override { return 100; }

  private:
    standin::Screen* screen_ = nullptr;
};

class HeadlessScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(HeadlessScenario, HoldsOnTheHeadlessScreen) {
    HeadlessHost host;
    Expect(demo_test::wm::Run(host, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, HeadlessScenario, ::testing::ValuesIn(Scenarios()), NameOf);

#ifdef WM_TERMINAL_SCREEN
// The terminal screen on the pseudo-terminal that is this process's standard input and output:
// 160x50 cells, and 120x40 as its other size. Nothing outside moves a window in a terminal.
class TerminalHost final : public Host {
  public:
    explicit TerminalHost(standin::Screen& screen) : screen_(screen) {}
    standin::Screen& screen() override { return screen_; }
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
    standin::Screen& screen_;
    int columns_ = 160;
};

// Runs the scenario in a child process on a new pseudo-terminal, while this one reads what the
// terminal is sent; the child writes its outcome on a pipe, a line each: "skip STEP" or
// "fail TEXT".
Outcome RunOnTerminal(const Scenario& scenario) {
    Outcome outcome;
    int report[2];
    if (pipe(report) != 0) {
        outcome.failures.push_back("no pipe for the child's report");
        return outcome;
    }
    winsize size{};
    size.ws_col = 160;
    size.ws_row = 50;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        outcome.failures.push_back("no pseudo-terminal can be had");
        return outcome;
    }
    if (child == 0) {
        close(report[0]);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        std::string text;
        std::string whyNot;
        std::unique_ptr<standin::Screen> screen = standin::terminal::open(whyNot);
        if (!screen) {
            text = "fail the terminal screen does not open: " + whyNot + "\n";
        } else {
            standin::setScreen(screen.get());
            TerminalHost host(*screen);
            const Outcome result = demo_test::wm::Run(host, scenario);
            if (result.skipped) {
                text += "skip " + result.skippedStep + "\n";
            }
            for (const std::string& failure : result.failures) {
                text += "fail " + failure + "\n";
            }
            standin::setScreen(nullptr);
            screen.reset();
        }
        [[maybe_unused]] ssize_t written = write(report[1], text.data(), text.size());
        _exit(0);
    }
    close(report[1]);
    std::string text;
    char buffer[4096];
    for (bool reporting = true; reporting;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
        if (poll(fds, 2, 10000) <= 0) {
            outcome.failures.push_back("the child on the terminal went silent for 10 s");
            kill(child, SIGKILL);
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            if (read(master, buffer, sizeof buffer) <= 0) {
                fds[0].fd = -1;
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t got = read(report[0], buffer, sizeof buffer);
            if (got > 0) {
                text.append(buffer, std::size_t(got));
            } else {
                reporting = false;
            }
        }
    }
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outcome.failures.push_back("the child on the terminal ended with status " +
                                   std::to_string(status));
    }
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line.starts_with("skip ")) {
            outcome.skipped = true;
            outcome.skippedStep = line.substr(5);
        } else if (line.starts_with("fail ")) {
            outcome.failures.push_back(line.substr(5));
        }
    }
    return outcome;
}

class TerminalScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(TerminalScenario, HoldsOnTheTerminalScreen) {
    Expect(RunOnTerminal(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, TerminalScenario, ::testing::ValuesIn(Scenarios()), NameOf);
#endif

} // namespace
