// The current screen, set once by the start-up code or a test and used by the whole stand-in,
// and the seam's default clock.
#include "screen/screen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace standin {

namespace {

Screen* current = nullptr;

} // namespace

Screen& screen() {
    if (!current) {
        std::fputs("standin: no screen is set; call standin::setScreen before the program runs\n",
                   stderr);
        std::abort();
    }
    return *current;
}

std::uint32_t Screen::ticks() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Screen::waitPastTick(std::uint32_t tick) {
    using std::chrono::milliseconds;
    const auto now = std::chrono::steady_clock::now();
    const auto millisecond = std::chrono::floor<milliseconds>(now);
    const std::int32_t ahead =
        std::int32_t(tick - std::uint32_t(millisecond.time_since_epoch().count()));
    if (ahead >= 0) {
        std::this_thread::sleep_until(millisecond + milliseconds(ahead + 1));
    }
}

void setScreen(Screen* screen) {
    current = screen;
}

} // namespace standin
