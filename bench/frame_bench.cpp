// One steady-state frame of the program on the headless screen, next to a memset of the frame's
// colour and depth buffers in the same run (the goal: a frame within 10 times that); and frames
// as the running demo draws them, the torus moving on and, between frames, the thread asleep for
// as long as the paced wait sleeps, which on a virtual machine leaves the processor's caches and
// predictors cold.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

#include "after_sleep.h"
#include "app/window.h"
#include "display/display.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "testing.h"

namespace {

constexpr int kSteadyClock = 5000000;

// Draws the demo's scene frame after frame on a new device, the clock moving on by `clockStep`
// from one frame to the next, each frame after `sleepMicroseconds` asleep.
void DrawFrames(benchmark::State& state, int clockStep, long sleepMicroseconds) {
    standin::testing::useHeadlessScreen({});
    CWindow window("demo-bench", 640, 400);
    CDisplay display(&window, 320, 200);
    display.Init();
    if (!display.device) {
        state.SkipWithError("no device");
        return;
    }
    auto scene = std::make_unique<Scene>();
    BuildScene(*scene, display);
    // The first frame on a new device draws under identity view and projection and then sets the
    // camera: it is left out.
    int clock = kSteadyClock;
    RenderFrame(*scene, display, clock);
    for (auto _ : state) {
        demo_bench::sleepUntimed(state, sleepMicroseconds);
        clock += clockStep;
        RenderFrame(*scene, display, clock);
        benchmark::ClobberMemory();
    }
}

// Every frame the same.
void SteadyFrame(benchmark::State& state) {
    DrawFrames(state, 0, 0);
}
BENCHMARK(SteadyFrame)->Unit(benchmark::kMicrosecond);

void MovingFrame(benchmark::State& state) {
    DrawFrames(state, 10, long(state.range(0)));
}
// Back to back, and each after a sleep as at 100 frames a second.
BENCHMARK(MovingFrame)->ArgName("sleep_us")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(MovingFrame)->Apply(demo_bench::afterPacedSleep);

void SteadyFrameYardstickMemset(benchmark::State& state) {
    std::vector<unsigned char> color(320 * 200 * 4), depth(320 * 200 * 2);
    int value = 0;
    for (auto _ : state) {
        std::memset(color.data(), ++value, color.size());
        std::memset(depth.data(), value, depth.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(SteadyFrameYardstickMemset)->Unit(benchmark::kMicrosecond);

} // namespace
