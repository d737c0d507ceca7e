// render-frame as the tests run it: with an argument vector, its output kept for the failure
// message, and the frame it draws for a clock read back from its PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/processes.h"

namespace demo_test {

// The animation clock of the program's `n`-th present, counting from 1: its main loop starts the
// clock at 5000000 and moves it on by 15000 every frame, wrapping around at 32 bits.
constexpr int ClockOfPresent(int n) {
    return int(std::uint32_t(5000000) + std::uint32_t(15000) * std::uint32_t(n - 1));
}

// Runs the render-frame at `program` (the build's, an installed copy) with `arguments` and waits
// for it to end.
ProgramResult RunRenderFrame(const std::string& program, const std::vector<std::string>& arguments);

// The frame that the render-frame at `program` draws for `clock`: as the running program draws
// it, or with `first` as the first frame on a new device. A run that fails, or a file that
// cannot be read, is a test failure that says why; the picture is then empty.
PngImage RenderedFrame(const std::string& program, int clock, bool first);

} // namespace demo_test
