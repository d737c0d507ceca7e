// The window-manager scenarios, run with the program's own main window on the host's screen.
#include "window_manager/conformance.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "app/demo.h"
#include "app/window.h"

namespace demo_test::wm {

// A line "full: open cover restore" becomes a scenario named "full" with three steps. Blank lines,
// lines starting with '#' and lines without a colon are passed over, and a file that does not open
// gives an empty list.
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
        // Extraction splits on any run of white space, so extra blanks between steps make no empty
        // steps.
        std::istringstream steps(line.substr(colon + 1));
        for (std::string step; steps >> step;) {
            scenario.steps.push_back(step);
        }
        scenarios.push_back(scenario);
    }
    return scenarios;
}

// GoogleTest finds this function through the namespace of Scenario, so the two must stay in the
// same one.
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

// A client rectangle starts at (0, 0), so its right and bottom are the width and height. Adding
// them to the converted origin gives screen coordinates: origin (192, 184) and size 640x400 make
// (192, 184) - (832, 584).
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

// Asked anew at each call, never kept, because the resize steps change the answer while a check is
// waiting.
int ScreenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}
int ScreenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}

// Empty when the outer rectangle is centred on the screen within `tolerance`.
std::string CentredWithin(const RECT& outer, POINT tolerance) {
    // The shift rounds down, also below zero: an outer height of 427 on a screen of 800 gives 373
    // >> 1 = 186, and one of 627 on 600 gives -27 >> 1 = -14, where a division would give -13.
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

// Carries what one step leaves for the next: the window, its expected client height, its place
// before covering and the screen's first size. "open" has to come before the other steps, as they
// all reach through window_.
class ScenarioRun {
  public:
    ScenarioRun(Host& host) : host_(host) {}

    // Ends at the first step that is skipped or fails, so an outcome from here holds a skip or one
    // failure, not both.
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
            // Worked out once, from the screen at this moment. Later checks expect the same height
            // even after the screen has changed size.
            clientHeight_ = ClientHeightForScreen(ScreenHeight(), ScreenWidth());
            window_ = std::make_unique<CWindow>(g_title, 640, clientHeight_);
            failure = settle([this] { return framedCheck(); });
        } else if (step == "cover") {
            // Has to be read before the toggle; afterwards the outer rectangle is that of the
            // covering window.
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
                // With a changed screen the centring in framedCheck is the whole test. Only on an
                // unchanged screen is the saved place compared as well.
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
            // Zero means no resize step has run yet. The size is noted before the host changes it,
            // so "resize-back" has something to compare with.
            if (!firstWidth_) {
                firstWidth_ = width;
                firstHeight_ = height;
            }
            if (!host_.resizeScreen(back)) {
                return false;
            }
            // Stays set until the next "cover": a resize and a resize-back while covering still
            // make "restore" expect a centred window, although the screen has its first size
            // again.
            screenChangedWhileCovering_ = screenChangedWhileCovering_ || covering_;
            failure = settle([=, this]() -> std::string {
                // Going back needs both metrics to match the first size, while going away needs
                // just one to differ from the size before the step.
                const bool changed =
                    back ? ScreenWidth() == firstWidth_ && ScreenHeight() == firstHeight_
                         : ScreenWidth() != width || ScreenHeight() != height;
                // Comes before the window's check, which could otherwise pass against the old
                // metrics before the new size has arrived.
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
            // All four edges shift alike, so a move that also changes the size fails: (192, 184) -
            // (832, 584) must become (229, 207) - (869, 607).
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
            // An unknown word is a failure and not a skip, so a misspelt step in the table does
            // not go unnoticed.
            failure = "no such step in the table";
        }
        return true;
    }

    // The full-screen command, as the accelerator sends it while the program is active.
    void toggle() {
        g_active = true;
        // SendMessageA returns after the window procedure has handled the command, so the check
        // that follows starts from the toggled window.
        SendMessageA(window_->hWnd, WM_COMMAND, kToggleFullscreenCommand, 0);
    }

    // `centred` is false only for a restore on an unchanged screen, where the window belongs at
    // its saved place instead.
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
        // WS_CAPTION is made of two style bits, and either one left over counts as a frame here.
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
        // With a wait of 0 the deadline has passed at the first look, so the messages are pumped
        // and the check runs exactly once.
        const auto deadline = Clock::now() + std::chrono::milliseconds(host_.settleMilliseconds());
        for (;;) {
            MSG message;
            // Empties the queue before each check, since changes of the screen and the window
            // reach the program as messages that must be dispatched.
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

namespace {

// The outcome as the child writes it on its report pipe, a line each: "skip STEP", "fail TEXT".
std::string Encode(const Outcome& outcome) {
    std::string text;
    if (outcome.skipped) {
        text += "skip " + outcome.skippedStep + "\n";
    }
    for (const std::string& failure : outcome.failures) {
        text += "fail " + failure + "\n";
    }
    return text;
}

// Adds to the outcome without clearing it, so failures the parent has already noted stay. Both
// prefixes are five characters long, hence substr(5).
void Decode(const std::string& text, Outcome& outcome) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("skip ")) {
            outcome.skipped = true;
            outcome.skippedStep = line.substr(5);
        } else if (line.starts_with("fail ")) {
            outcome.failures.push_back(line.substr(5));
        }
    }
}

// In the child: makes the host, runs the steps, and writes the outcome on `report`.
[[noreturn]] void RunChild(const std::function<std::unique_ptr<Host>()>& makeHost,
                           const Scenario& scenario, int report) {
    Outcome outcome;
    {
        // The inner block destroys the run's window and then the host before the report is
        // written, because _exit below runs no destructors.
        std::unique_ptr<Host> host = makeHost();
        const std::string why = host->unavailable();
        if (!why.empty()) {
            outcome.failures.push_back("the screen does not run here: " + why);
        } else {
            outcome = ScenarioRun(*host).run(scenario);
        }
    }
    const std::string text = Encode(outcome);
    // A pipe may take only part of the text at a time, so the rest is offered again from `done`.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(report, text.data() + done, text.size() - done);
        if (wrote <= 0) {
            break;
        }
        done += std::size_t(wrote);
    }
    // Leaves without the exit handlers and static destructors that the child inherited from the
    // test process. The status is 0 even when a check failed, as failures travel in the report;
    // any other status means the child broke down.
    _exit(0);
}

} // namespace

Outcome Run(const std::function<std::unique_ptr<Host>()>& makeHost, const Scenario& scenario,
            const PtySize* pty) {
    Outcome outcome;
    int report[2];
    if (pipe(report) != 0) {
        outcome.failures.push_back(std::string("no pipe for the child's report: ") +
                                   std::strerror(errno));
        return outcome;
    }
    int master = -1;
    pid_t child = -1;
    if (pty) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(pty->columns);
        size.ws_row = static_cast<unsigned short>(pty->rows);
        // The child gets the new terminal as its standard input, output and error. The report has
        // its own pipe, so terminal output cannot mix with it.
        child = forkpty(&master, nullptr, nullptr, &size);
    } else {
        child = fork();
    }
    if (child == 0) {
        close(report[0]);
        RunChild(makeHost, scenario, report[1]);
    }
    // As long as this process held the writing end, the read below would never see the end of the
    // report.
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        outcome.failures.push_back(std::string("no child process for the scenario: ") +
                                   std::strerror(errno));
        return outcome;
    }
    // Reads the report, and meanwhile whatever the child sends its terminal, until the child
    // closes its end of the report.
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{report[0], POLLIN, 0}, {master, POLLIN, 0}};
        // The 30 seconds start afresh whenever something arrives, so they limit silence and not
        // the whole run. Without a terminal only the first entry is polled.
        if (poll(fds, master >= 0 ? 2 : 1, 30000) <= 0) {
            outcome.failures.push_back("the scenario's process went silent for 30 s");
            // Without the kill, waitpid below would wait for a child that may never end.
            kill(child, SIGKILL);
            break;
        }
        // What the child draws is read and thrown away; left unread, it would fill the terminal's
        // buffer and block the child. A hang-up can be signalled without POLLIN, so it is tested
        // too.
        if (master >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (read(master, buffer, sizeof buffer) <= 0) {
                close(master); // the terminal has hung up
                master = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = read(report[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            text.append(buffer, std::size_t(got));
        }
    }
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (master >= 0) {
        close(master);
    }
    // The raw wait status is reported: on Linux an exit code of 1 shows as 256 and an end by
    // SIGKILL as 9.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outcome.failures.push_back("the scenario's process ended with status " +
                                   std::to_string(status));
    }
    Decode(text, outcome);
    return outcome;
}

// GoogleTest accepts only letters, digits and underscores here, so "cover-resize 2" becomes
// "cover_resize_2". Names that differ only in other characters would collide.
std::string TestName(const ::testing::TestParamInfo<Scenario>& info) {
    std::string name;
    for (char c : info.param.name) {
        // The cast matters because isalnum is undefined for the negative values a plain char can
        // have.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// GTEST_SKIP returns from this function at once. ADD_FAILURE does not, so every failure in the
// list is reported.
void Expect(const Outcome& outcome) {
    if (outcome.skipped) {
        GTEST_SKIP() << "this screen cannot '" << outcome.skippedStep << "'";
    }
    for (const std::string& failure : outcome.failures) {
        ADD_FAILURE() << failure;
    }
}

} // namespace demo_test::wm
