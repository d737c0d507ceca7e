// Frames timed as the running demo makes them: each after the thread has slept as long as the
// paced wait sleeps at 100 frames a second, which on a virtual machine leaves the processor's
// caches and predictors cold.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

namespace demo_bench {

constexpr long kPacedSleepMicroseconds = 9000;

// Sleeps for `microseconds`, outside the iteration's timed part.
inline void sleepUntimed(benchmark::State& state, long microseconds) {
    if (microseconds <= 0) {
        return;
    }
    state.PauseTiming();
    const timespec pause{microseconds / 1000000, microseconds % 1000000 * 1000};
    nanosleep(&pause, nullptr);
    state.ResumeTiming();
}

// A benchmark's one argument, the sleep, at the paced wait's length; a fixed count of frames,
// three times over, since the sleeps are not timed and a minimum time would make the run some
// fifty times as long.
inline void afterPacedSleep(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("sleep_us")
        ->Arg(kPacedSleepMicroseconds)
        ->Iterations(500)
        ->Repetitions(3)
        ->ReportAggregatesOnly()
        ->Unit(benchmark::kMicrosecond);
}

} // namespace demo_bench
