#include "tick_clock.h"

#include "screen/screen.h"

namespace standin::win32 {

DWORD TickClock::read(Screen& screen) {
    DWORD tick = screen.ticks();
    if (tick == lastRead_) {
        DWORD end = 0;
        // The first read after a turn is no part of a wait yet, as far as the clock can tell:
        // it goes a millisecond on, as a wait's first step would.
        if (readsSinceTurn_ > 0 && knownWaitEnd(end) && std::int32_t(end - tick) > 1) {
            screen.waitPastTick(end - 1);
            sleptToEnd_ = true;
        } else {
            screen.waitPastTick(tick);
        }
        slept_ = true;
        tick = screen.ticks();
    }
    lastRead_ = tick;
    ++readsSinceTurn_;
    return tick;
}

bool TickClock::knownWaitEnd(DWORD& end) const {
    if (waitsMeasured_ < 2 || waitsSinceMeasured_ >= remeasureEvery) {
        return false;
    }
    end = lastReadBeforeTurn_ + DWORD(waitLength_);
    return true;
}

void TickClock::measured(std::int32_t length) {
    if (length <= 0) {
        return;
    }
    if (waitsMeasured_ == 0 || length < waitLength_) {
        waitLength_ = length;
    }
    ++waitsMeasured_;
    waitsSinceMeasured_ = 0;
}

void TickClock::programTurnedToMessages() {
    if (sleptToEnd_) {
        ++waitsSinceMeasured_;
    } else if (slept_) {
        // A wait that went to its end a millisecond at a time shows its length.
        measured(std::int32_t(lastRead_ - lastReadBeforeTurn_));
    }
    slept_ = false;
    sleptToEnd_ = false;
    readsSinceTurn_ = 0;
    lastReadBeforeTurn_ = lastRead_;
}

} // namespace standin::win32
