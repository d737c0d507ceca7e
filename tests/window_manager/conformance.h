// The window-manager conformance scenarios: the program's own main window (its CWindow and
// WindowProc) on a screen, driven through the steps of tests/window_manager/scenarios.txt, with
// what the window system reports checked after each step. Every screen that can run here passes
// them through a Host of its own.
//
// The steps, and what each checks once the screen has settled:
//   open         the main window is made as the program makes it: visible, its client area the
//                program's size, centred on the screen within the host's tolerance
//   cover        the full-screen command: the client area is the whole screen, the style WS_POPUP
//   restore      the command again: framed, back at the place it had before it covered the
//                screen, or centred (within the tolerance) when the screen changed meanwhile
//   resize       the screen takes another size: the metrics follow, a covering window covers the
//                new screen, a framed one is centred on it (within the tolerance)
//   resize-back  the screen takes its first size again, checked as resize
//   move         the outside (a window manager, the user) moves the window: the window system's
//                client area is where the outside put it
// A host that cannot do a step (no outside can move a window in a terminal) skips the scenario.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "screen/screen.h"

namespace demo_test::wm {

struct Scenario {
    std::string name;
    std::vector<std::string> steps;
};
// For the tests' names and messages.
void PrintTo(const Scenario& scenario, std::ostream* out);

// The table, read from scenarios.txt.
std::vector<Scenario> LoadScenarios();

// What a screen under test offers the scenarios.
class Host {
  public:
    virtual ~Host() = default;
    // Why the screen cannot run here; empty when it runs.
    virtual std::string unavailable() { return {}; }
    virtual standin::Screen& screen() = 0;
    // Gives the screen its other size (`back`: its first one again); false when it cannot.
    virtual bool resizeScreen(bool back) = 0;
    // The outside moves the window's client area by (dx, dy); false when nothing outside can.
    virtual bool moveOutside(HWND window, int dx, int dy) = 0;
    // How far a centred window may lie from the exact centre, across and down, in pixels: a
    // screen may fit windows to what it can show (the terminal: whole cells).
    virtual POINT tolerance() = 0;
    // Real screens settle in their own time: how long a check may wait for it.
    virtual int settleMilliseconds() { return 5000; }
};

struct Outcome {
    bool skipped = false;    // the host cannot do one of the steps
    std::string skippedStep; // which
    std::vector<std::string> failures;
};

// Runs the scenario in a child process of its own, so that each starts with a fresh program and
// window system: the child makes the host with `makeHost` (which makes its screen the current
// one), runs the steps, and reports the outcome back. With `pty`, the child runs on a new
// pseudo-terminal of that many columns and rows as its terminal, whose output this process reads.
struct PtySize {
    int columns = 0;
    int rows = 0;
};
Outcome Run(const std::function<std::unique_ptr<Host>()>& makeHost, const Scenario& scenario,
            const PtySize* pty = nullptr);

// The test's name for a scenario, and its outcome as the test's result (a skip, or failures).
std::string TestName(const ::testing::TestParamInfo<Scenario>& info);
void Expect(const Outcome& outcome);

} // namespace demo_test::wm
