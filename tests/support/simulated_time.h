// A screen whose clock is simulated in microseconds, passing everything else on to another
// screen: each read of the clock costs a microsecond, the program's work between two presents
// costs what the test says, and a wait for the clock jumps to the millisecond it asked for and
// is counted. So a test sees where the program's paced waits end, and how often they slept,
// without taking real time.
#pragma once

#include <cstdint>
#include <functional>

#include "forwarding_screen.h"

namespace demo_test {

class SimulatedTimeScreen final : public standin::testing::ForwardingScreen {
  public:
    // `workAfterPresent(n)`: the microseconds the program works after its n-th present (from 1).
    SimulatedTimeScreen(standin::Screen& inner, std::uint32_t startTick,
                        std::function<std::int64_t(int)> workAfterPresent = nullptr)
        : ForwardingScreen(inner), now_(std::int64_t{startTick} * 1000 + 500),
          workAfterPresent_(std::move(workAfterPresent)) {}

    // The program works for a while: the clock moves on.
    void work(std::int64_t microseconds) { now_ += microseconds; }
    // The tick the next read will show.
    std::uint32_t nextRead() const { return tickAt(now_ + 1); }
    int sleeps() const { return sleeps_; }

    std::uint32_t ticks() override {
        now_ += 1;
        return tickAt(now_);
    }
    void waitPastTick(std::uint32_t tick) override {
        const std::int32_t ahead = std::int32_t(tick - tickAt(now_));
        if (ahead >= 0) {
            now_ = (now_ / 1000 + ahead + 1) * 1000;
            ++sleeps_;
        }
    }

    void present(std::uintptr_t window, const standin::PictureView& picture,
                 const RECT& destination) override {
        inner_.present(window, picture, destination);
        ++presents_;
        if (onPresent) {
            onPresent(tickAt(now_), sleeps_);
        }
        if (workAfterPresent_) {
            work(workAfterPresent_(presents_));
        }
    }

    // Called at every present with the clock's tick and the sleeps so far.
    std::function<void(std::uint32_t tick, int sleeps)> onPresent;

  private:
    static std::uint32_t tickAt(std::int64_t microseconds) {
        return std::uint32_t(microseconds / 1000);
    }

    std::int64_t now_; // microseconds; the tick is its thousandth, wrapping at 2^32
    std::function<std::int64_t(int)> workAfterPresent_;
    int sleeps_ = 0;
    int presents_ = 0;
};

} // namespace demo_test
