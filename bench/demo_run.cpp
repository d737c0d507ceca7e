// The running demo on a real screen: the processor time it takes (in all, and the medians of a
// present and of a frame's work), its frames a second and the gaps between its presents, over a few
// seconds of its own WinMain. Escape ends it after the time given. It needs what the screen needs,
// for example:
//   xvfb-run -s "-screen 0 1024x768x24" build/bench/demo-bench --benchmark_filter=DemoRun/sdl
//   tmux new-session -d -x 160 -y 50 'build/bench/demo-bench --benchmark_filter=DemoRun/terminal
//       --benchmark_out=run.json'
#include <benchmark/benchmark.h>

#include <windows.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "screen_table.h"
#include "startup.h"
#include "forwarding_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

// This thread's processor time, in microseconds.
double threadProcessorMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Passes everything on to the real screen, notes when each present arrives and the processor
// time of the present and of the frame's work after it (until the next paced wait reads the
// clock), and types Escape once the run has lasted long enough.
class TimedScreen final : public standin::testing::ForwardingScreen {
  public:
    // Measures from the first present after `settling` until Escape, `length` later.
    TimedScreen(standin::Screen& screen, Clock::duration settling, Clock::duration length)
        : ForwardingScreen(screen), settled_(Clock::now() + settling), end_(settled_ + length) {}

    void present(std::uintptr_t window, const standin::PictureView& picture,
                 const RECT& destination) override {
        // The time at which the paced wait ended, before the screen's own work.
        const Clock::time_point now = Clock::now();
        const double presentStart = threadProcessorMicroseconds();
        inner_.present(window, picture, destination);
        presentEnd_ = threadProcessorMicroseconds();
        const bool measured = now >= settled_ && now < end_;
        if (measured) {
            if (presents.empty()) {
                processorAtFirst = processorSeconds();
            }
            presents.push_back(now);
            presentMicroseconds.push_back(presentEnd_ - presentStart);
            processorAtLast = processorSeconds();
        }
        workAfterPresent_ = measured;
    }
    bool pollEvent(standin::InputEvent& event) override {
        if (escapeSteps_ < 2 && Clock::now() >= end_) {
            event = {};
            event.kind =
                escapeSteps_++ == 0 ? standin::InputKind::KeyDown : standin::InputKind::KeyUp;
            event.virtualKey = VK_ESCAPE;
            return true;
        }
        return inner_.pollEvent(event);
    }
    std::uint32_t ticks() override {
        if (workAfterPresent_) {
            workMicroseconds.push_back(threadProcessorMicroseconds() - presentEnd_);
            workAfterPresent_ = false;
        }
        return inner_.ticks();
    }

    std::vector<Clock::time_point> presents; // those measured
    std::vector<double> presentMicroseconds; // processor time of each measured present
    std::vector<double> workMicroseconds;    // and of the work after it: messages, drawing
    double processorAtFirst = 0;
    double processorAtLast = 0;

  private:
    Clock::time_point settled_;
    Clock::time_point end_;
    int escapeSteps_ = 0;
    double presentEnd_ = 0;
    bool workAfterPresent_ = false;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * values.size()))];
}

void DemoRun(benchmark::State& state, const char* screenName) {
    const std::vector<std::string> arguments{std::string("--screen=") + screenName};
    std::ostringstream out, errors;
    standin::Startup startup =
        standin::startScreen("demo", arguments, standin::builtScreens(), out, errors);
    if (!startup.screen) {
        state.SkipWithError(("no " + std::string(screenName) + " screen: " + errors.str()).c_str());
        return;
    }
    for (auto _ : state) {
        // The first second is start-up and settling; the next five are measured.
        TimedScreen screen(*startup.screen, std::chrono::seconds(1), std::chrono::seconds(5));
        standin::runProgram(screen);
        standin::setScreen(startup.screen.get());

        const std::vector<Clock::time_point>& presents = screen.presents;
        if (presents.size() < 2) {
            state.SkipWithError("the demo presented nothing");
            return;
        }
        std::vector<double> gaps;
        for (std::size_t i = 1; i < presents.size(); ++i) {
            gaps.push_back(
                std::chrono::duration<double, std::milli>(presents[i] - presents[i - 1]).count());
        }
        const double seconds =
            std::chrono::duration<double>(presents.back() - presents.front()).count();
        state.counters["cpu_percent"] =
            100 * (screen.processorAtLast - screen.processorAtFirst) / seconds;
        state.counters["frames_per_s"] = double(gaps.size()) / seconds;
        state.counters["gap_median_ms"] = percentile(gaps, 0.5);
        state.counters["gap_p99_ms"] = percentile(gaps, 0.99);
        state.counters["gap_max_ms"] = percentile(gaps, 1.0);
        state.counters["present_cpu_us"] = percentile(screen.presentMicroseconds, 0.5);
        state.counters["frame_cpu_us"] = percentile(screen.workMicroseconds, 0.5);
    }
}

BENCHMARK_CAPTURE(DemoRun, sdl, "sdl")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(DemoRun, terminal, "terminal")->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
