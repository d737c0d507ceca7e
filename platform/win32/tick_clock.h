// The millisecond tick that GetTickCount reads. A program that waits for the clock by reading it
// again and again costs no processor time: a read within the same millisecond as the last one
// sleeps until the next millisecond, and every value is still the screen's true tick.
//
// The program reads the clock only to wait, at most once between two turns to its message
// queue, for a tick a fixed number of milliseconds after the last value it read before the turn
// (and once before its first turn, as the display's constructor does). Once the clock has seen
// two such waits go to their end a millisecond at a time, it takes the shorter length as the
// program's, and a later wait sleeps straight to the tick where it ends: one sleep instead of
// one a millisecond, and the wait ends where it would a millisecond at a time. One wait in
// every `remeasureEvery` goes a millisecond at a time again, so that a program whose waits become
// shorter is caught up with.
#pragma once

#include <windows.h>

#include <cstdint>

namespace standin {
class Screen;
}

namespace standin::win32 {

class TickClock {
  public:
    static constexpr int remeasureEvery = 100;

    // GetTickCount: the screen's tick, waited for as above.
    DWORD read(Screen& screen);
    // The program turns to its message queue (PeekMessageA): a wait since the last turn has
    // ended.
    void programTurnedToMessages();
    // The last value read: the time stamp of new messages, since reading would move the clock.
    DWORD lastRead() const { return lastRead_; }

  private:
    // The tick where the wait since the last turn ends, once the waits' length is known.
    bool knownWaitEnd(DWORD& end) const;
    void measured(std::int32_t length);

    DWORD lastRead_ = 0;
    DWORD lastReadBeforeTurn_ = 0;
    int readsSinceTurn_ = 0;
    bool slept_ = false;          // since the last turn, a read slept
    bool sleptToEnd_ = false;     // since the last turn, a read slept straight to a known end
    std::int32_t waitLength_ = 0; // the shortest of the waits measured
    int waitsMeasured_ = 0;
    int waitsSinceMeasured_ = 0;
};

} // namespace standin::win32
