// Runs the program's own WinMain on a fresh headless screen in a child process.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <functional>
#include <string>

#include "run_program.h"
#include "testing.h"

namespace demo_test {

using standin::testing::HeadlessConfig;
using standin::testing::IsolatedRun;
using standin::testing::Record;
using standin::testing::WindowRecord;

// `script` queues input and faults after the screen exists and before WinMain starts.
inline IsolatedRun RunDemo(
    const HeadlessConfig& config, const std::function<void()>& script = [] {}) {
    return standin::testing::runIsolated([&] {
        standin::Screen& screen = standin::testing::useHeadlessScreen(config);
        script();
        return standin::runProgram(screen);
    });
}

inline const WindowRecord* FindWindow(const Record& record, const std::string& className,
                                      int nth = 0) {
    for (const WindowRecord& window : record.windows) {
        if (window.className == className && nth-- == 0) {
            return &window;
        }
    }
    return nullptr;
}

inline int CountWindows(const Record& record, const std::string& className) {
    int count = 0;
    for (const WindowRecord& window : record.windows) {
        count += window.className == className;
    }
    return count;
}

inline std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

} // namespace demo_test
