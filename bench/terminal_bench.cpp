// The terminal screen's work per frame: composing the cells from the presented picture and
// encoding what changed, for the framed window on a 160x50 terminal and full screen on a
// 240x67 and a 264x76 one, on the demo's own consecutive frames, with the composer's colour
// choices already made for those frames as in a running demo; and the encoding alone at
// 264x76; and the framed window's frames each after a sleep, as the running demo makes them.
// Beside the time, the bytes of a steady frame against those of a full redraw (the goals: at
// most a third; encoding a 24-bit frame at 264x76 at most 0.5 ms).
#include <benchmark/benchmark.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "after_sleep.h"
#include "app/demo.h"
#include "compose.h"
#include "encoder.h"
#include "support/frame_sequence.h"

namespace {

using namespace standin::terminal;

constexpr int kFrames = 120;
constexpr int kFirstFrame = 100; // past the start, where every frame is like the next

// The demo's frames kFirstFrame on, as the running program draws them.
const std::vector<std::vector<std::uint32_t>>& Frames() {
    static const std::vector<std::vector<std::uint32_t>> frames =
        demo_test::FramesOfTheSequence(kFirstFrame, kFrames);
    return frames;
}

// The desktop of a columns x rows terminal with the demo's window on it, framed and centred as
// the program places it, or covering the screen.
struct Desktop {
    Layout layout;
    std::vector<ShownWindow> windows;
};

Desktop MakeDesktop(int columns, int rows, bool fullScreen) {
    Desktop desktop;
    const ClientSize client = referenceClient(columns, rows);
    desktop.layout = {columns, rows, fittingFactor(columns, rows, client)};
    ShownWindow window;
    window.state.id = 1;
    window.state.title = g_title;
    window.title = decodeUtf8(g_title);
    window.state.visible = true;
    window.state.blackBackground = true;
    if (fullScreen) {
        window.state.form = standin::WindowForm::CoversScreen;
        window.state.client = {0, 0, desktop.layout.width(), desktop.layout.height()};
        window.state.outer = window.state.client;
    } else {
        RECT outer{0, 0, client.width, client.height};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        const LONG x = (desktop.layout.width() - (outer.right - outer.left)) >> 1;
        const LONG y = (desktop.layout.height() - (outer.bottom - outer.top)) >> 1;
        window.state.outer = {x, y, x + outer.right - outer.left, y + outer.bottom - outer.top};
        window.state.client = {x - outer.left, y - outer.top, x - outer.left + client.width,
                               y - outer.top + client.height};
    }
    window.destination = window.state.client;
    window.pictureWidth = 320;
    window.pictureHeight = 200;
    desktop.windows.push_back(window);
    return desktop;
}

// Bytes of every frame after the first, and of a full redraw of each.
void CountBytes(Desktop desktop, ColourMode mode, double& steady, double& full) {
    Composer composer;
    Encoder encoder(mode), redraw(mode);
    CellGrid grid;
    std::size_t steadyBytes = 0, fullBytes = 0;
    for (int k = 0; k < kFrames; ++k) {
        desktop.windows[0].pixels = Frames()[std::size_t(k)];
        composer.compose(desktop.layout, desktop.windows, mode, nullptr, grid);
        std::string bytes;
        encoder.encode(grid, bytes);
        std::string all;
        redraw.forget();
        redraw.encode(grid, all);
        if (k > 0) {
            steadyBytes += bytes.size();
            fullBytes += all.size();
        }
    }
    steady = double(steadyBytes) / (kFrames - 1);
    full = double(fullBytes) / (kFrames - 1);
}

// The colour mode of a benchmark's argument: 24 (bits), 256 or 16 (colours).
ColourMode ModeOf(std::int64_t colours) {
    return colours == 24    ? ColourMode::TrueColour
           : colours == 256 ? ColourMode::Palette256
                            : ColourMode::Palette16;
}

// Frames composed and encoded one after another, or each after `sleepMicroseconds` asleep.
void TimeFrames(benchmark::State& state, int columns, int rows, bool fullScreen, ColourMode mode,
                long sleepMicroseconds) {
    Desktop desktop = MakeDesktop(columns, rows, fullScreen);
    double steady = 0, full = 0;
    CountBytes(desktop, mode, steady, full);

    Composer composer;
    Encoder encoder(mode);
    CellGrid grid;
    std::string bytes;
    for (const auto& frame : Frames()) {
        desktop.windows[0].pixels = frame;
        composer.compose(desktop.layout, desktop.windows, mode, nullptr, grid);
        encoder.encode(grid, bytes);
    }
    int k = 0;
    for (auto _ : state) {
        demo_bench::sleepUntimed(state, sleepMicroseconds);
        desktop.windows[0].pixels = Frames()[std::size_t(k)];
        k = (k + 1) % kFrames;
        bytes.clear();
        composer.compose(desktop.layout, desktop.windows, mode, nullptr, grid);
        encoder.encode(grid, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["steady_bytes"] = steady;
    state.counters["full_bytes"] = full;
    state.counters["ratio"] = steady / full;
}

void TerminalFrame(benchmark::State& state) {
    TimeFrames(state, int(state.range(0)), int(state.range(1)), state.range(2) != 0,
               ModeOf(state.range(3)), 0);
}
// columns, rows, full screen, colours (24 for 24-bit)
BENCHMARK(TerminalFrame)
    ->ArgNames({"columns", "rows", "full", "colours"})
    ->Args({160, 50, 0, 24})
    ->Args({160, 50, 0, 256})
    ->Args({160, 50, 0, 16})
    ->Args({240, 67, 1, 24})
    ->Args({240, 67, 1, 256})
    ->Args({264, 76, 1, 24})
    ->Args({264, 76, 1, 256})
    ->Args({264, 76, 1, 16})
    ->Unit(benchmark::kMicrosecond);

// The framed window on a 160x50 terminal in 256 colours, each frame after a sleep as at 100
// frames a second.
void TerminalFrameAfterSleep(benchmark::State& state) {
    TimeFrames(state, 160, 50, false, ColourMode::Palette256, long(state.range(0)));
}
BENCHMARK(TerminalFrameAfterSleep)->Apply(demo_bench::afterPacedSleep);

// The encoding alone, of cells composed beforehand, one consecutive frame after another.
void TerminalEncode(benchmark::State& state) {
    const int columns = int(state.range(0)), rows = int(state.range(1));
    const ColourMode mode = ModeOf(state.range(2));
    Desktop desktop = MakeDesktop(columns, rows, true);
    Composer composer;
    std::vector<CellGrid> grids(kFrames);
    for (int k = 0; k < kFrames; ++k) {
        desktop.windows[0].pixels = Frames()[std::size_t(k)];
        composer.compose(desktop.layout, desktop.windows, mode, nullptr, grids[std::size_t(k)]);
    }
    Encoder encoder(mode);
    std::string bytes;
    int k = 0;
    std::size_t sent = 0;
    for (auto _ : state) {
        bytes.clear();
        encoder.encode(grids[std::size_t(k)], bytes);
        k = (k + 1) % kFrames;
        sent += bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(sent) / double(state.iterations());
}
// columns, rows, colours (24 for 24-bit); full screen
BENCHMARK(TerminalEncode)
    ->ArgNames({"columns", "rows", "colours"})
    ->Args({264, 76, 24})
    ->Args({264, 76, 256})
    ->Unit(benchmark::kMicrosecond);

} // namespace
