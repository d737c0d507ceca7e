// The cursor counter, message boxes, the module handle, system icons and cursors, stock brushes
// and the tick count.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <vector>

#include "headless_screen.h"
#include "support/simulated_time.h"
#include "testing.h"
#include "state.h"

namespace control = standin::testing;

namespace {

class SystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        control::HeadlessConfig config;
        config.startTick = 500;
        config.tickStep = 3;
        control::useHeadlessScreen(config);
    }
};

} // namespace

TEST_F(SystemTest, TheCursorCounterStartsAtZeroAndCountsBothWays) {
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(control::record().cursorCount, -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(ShowCursor(TRUE), 1);
}

TEST_F(SystemTest, MessageBoxesAreRecordedAndAnsweredWithOk) {
    EXPECT_EQ(MessageBoxA(nullptr, "Couldn`t", "DirectX Error", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "text", nullptr, MB_OKCANCEL), IDOK);
    auto boxes = control::record().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "DirectX Error");
    EXPECT_EQ(boxes[0].text, "Couldn`t");
    EXPECT_EQ(boxes[0].type, unsigned(MB_OK));
    EXPECT_EQ(boxes[0].frame, 0);
    EXPECT_EQ(boxes[1].caption, "Error"); // the default caption
    EXPECT_EQ(boxes[1].type, unsigned(MB_OKCANCEL));
}

TEST_F(SystemTest, HandlesOfTheModuleIconsCursorsAndBrushes) {
    HMODULE module = GetModuleHandleA(nullptr);
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), module);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);

    EXPECT_NE(LoadIconA(nullptr, IDI_WINLOGO), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_WINLOGO), LoadIconA(nullptr, IDI_APPLICATION));
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(1)), nullptr); // the module has none

    std::set<HGDIOBJ> brushes;
    for (int brush : {WHITE_BRUSH, GRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH}) {
        EXPECT_NE(GetStockObject(brush), nullptr);
        brushes.insert(GetStockObject(brush));
    }
    EXPECT_EQ(brushes.size(), 4u);
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), GetStockObject(BLACK_BRUSH));
}

TEST_F(SystemTest, TheTickCountIsTheScreensClock) {
    EXPECT_EQ(GetTickCount(), 500u);
    EXPECT_EQ(GetTickCount(), 503u);
}

namespace {

// A headless screen whose clock shows the values it is given, and which records the waits the
// window system asks of it.
class ScriptedClockScreen : public standin::headless::HeadlessScreen {
  public:
    explicit ScriptedClockScreen(std::deque<std::uint32_t> values)
        : HeadlessScreen(control::HeadlessConfig{}), values_(std::move(values)) {}

    std::uint32_t ticks() override {
        const std::uint32_t value = values_.front();
        if (values_.size() > 1) {
            values_.pop_front();
        }
        return value;
    }
    void waitPastTick(std::uint32_t tick) override { waits.push_back(tick); }

    std::vector<std::uint32_t> waits;

  private:
    std::deque<std::uint32_t> values_;
};

// The seam's own clock and wait, on a screen that keeps them.
class SteadyClockScreen : public standin::headless::HeadlessScreen {
  public:
    SteadyClockScreen() : HeadlessScreen(control::HeadlessConfig{}) {}
    std::uint32_t ticks() override { return Screen::ticks(); }
    void waitPastTick(std::uint32_t tick) override { Screen::waitPastTick(tick); }
};

} // namespace

// Read again within the same millisecond, the clock waits for the next one and reads it anew:
// every value returned is one the screen's clock showed.
TEST(TickCount, AReadWithinTheSameMillisecondWaitsForTheNextOne) {
    struct Case {
        const char* name;
        std::deque<std::uint32_t> clock;
        std::vector<DWORD> returned;
        std::vector<std::uint32_t> waits;
    };
    const Case cases[] = {
        {"the clock moves between reads", {7, 8, 10}, {7, 8, 10}, {}},
        {"a read in the same millisecond", {7, 7, 8}, {7, 8}, {7}},
        {"twice in the same millisecond", {7, 7, 8, 8, 9}, {7, 8, 9}, {7, 8}},
        {"across the wrap", {0xFFFFFFFFu, 0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}, {0xFFFFFFFFu}},
        // A clock that has not moved after the wait is shown as it is.
        {"a clock that stands", {7, 7, 7}, {7, 7}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedClockScreen screen(c.clock);
        standin::setScreen(&screen);
        std::vector<DWORD> returned;
        for (std::size_t i = 0; i < c.returned.size(); ++i) {
            returned.push_back(GetTickCount());
        }
        EXPECT_EQ(returned, c.returned);
        EXPECT_EQ(screen.waits, c.waits);
        standin::setScreen(nullptr);
    }
}

TEST(TickCount, TheSeamsWaitReturnsOnceItsClockHasPassedTheTick) {
    SteadyClockScreen screen;
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t tick = screen.ticks();
        screen.waitPastTick(tick);
        const std::uint32_t after = screen.ticks();
        EXPECT_GT(std::int32_t(after - tick), 0) << "still at " << tick << " after the wait";
    }
    // A tick already past needs no wait: the clock is past it when the call returns.
    const std::uint32_t past = screen.ticks() - 5;
    screen.waitPastTick(past);
    EXPECT_GT(std::int32_t(screen.ticks() - past), 0);
    // A tick a few milliseconds ahead is waited for in full.
    const std::uint32_t ahead = screen.ticks() + 3;
    screen.waitPastTick(ahead);
    EXPECT_GT(std::int32_t(screen.ticks() - ahead), 0);
}

namespace {

// A program that paces itself as the demo does: after its work it reads the clock until
// `interval` milliseconds have passed since the value that ended its last wait, then turns to
// its messages. Each frame's wait must end on the tick where a wait that reads the true clock
// a millisecond at a time ends: the first value read, if the interval has passed by then, else
// the last wait's end plus the interval.
struct PacedProgram {
    struct Frame {
        std::int64_t workMicroseconds;
        std::int32_t interval;
        bool extraRead = false; // a read of the clock after the turn, outside the wait
    };

    demo_test::SimulatedTimeScreen& screen;
    DWORD last;
    int frames = 0;
    int lateFrames = 0;
    std::int32_t latest = 0; // how late the latest late frame was, in milliseconds
    std::vector<int> sleepsPerFrame;

    void run(const Frame& frame) {
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        if (frame.extraRead) {
            last = GetTickCount();
        }
        screen.work(frame.workMicroseconds);
        const DWORD firstRead = screen.nextRead();
        const DWORD expected =
            std::int32_t(firstRead - last) >= frame.interval ? firstRead : last + frame.interval;
        const int sleepsBefore = screen.sleeps();
        DWORD now = GetTickCount();
        while (std::int32_t(now - last) < frame.interval) {
            now = GetTickCount();
        }
        sleepsPerFrame.push_back(screen.sleeps() - sleepsBefore);
        if (now != expected) {
            ++lateFrames;
            latest = std::int32_t(now - expected);
        }
        last = now;
        ++frames;
    }
};

struct PacedRun {
    standin::headless::HeadlessScreen inner{control::HeadlessConfig{}};
    demo_test::SimulatedTimeScreen screen;
    PacedProgram program;

    explicit PacedRun(std::uint32_t startTick)
        : screen(inner, startTick), program{screen, 0, 0, 0, 0, {}} {
        standin::win32::windowSystem().clock = standin::win32::TickClock{}; // nothing learned
        standin::setScreen(&screen);
        program.last = GetTickCount(); // as the display's constructor reads it
    }
    ~PacedRun() { standin::setScreen(nullptr); }
};

int MostSleeps(const std::vector<int>& sleeps, std::size_t from, std::size_t to) {
    int most = 0;
    for (std::size_t i = from; i < to && i < sleeps.size(); ++i) {
        most = std::max(most, sleeps[i]);
    }
    return most;
}

} // namespace

// The clock learns the length of the program's waits and sleeps once per wait, and every wait
// still ends on the tick where reading a millisecond at a time ends it.
TEST(TickCount, PacedWaitsSleepOnceAndEndWhereTheyWouldAMillisecondAtATime) {
    struct Case {
        const char* name;
        std::uint32_t startTick;
        std::vector<std::int64_t> work; // microseconds, frame by frame, repeated
        std::int32_t interval;
        bool extraReads;
    };
    const Case cases[] = {
        {"a steady frame", 100000, {600}, 10, false},
        {"frames of every length, some longer than the interval",
         100000,
         {600, 3000, 12500, 9990, 10000, 150, 25000, 8700},
         10,
         false},
        {"across the wrap", 0xFFFFFF00u, {600, 4000}, 10, false},
        {"a longer interval", 100000, {600, 17000}, 20, false},
        // A read after the turn moves the program's base later than the clock's: waits end
        // no later for it.
        {"reads outside the waits", 100000, {600, 2500}, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacedRun run(c.startTick);
        for (int i = 0; i < 400; ++i) {
            run.program.run({c.work[i % c.work.size()], c.interval, c.extraReads && i % 3 == 0});
        }
        EXPECT_EQ(run.program.lateFrames, 0) << "the latest by " << run.program.latest << " ms";
        // The first waits go a millisecond at a time; once their length is known, one sleep
        // each (two more after a read outside the wait), but for the one in every hundred that
        // measures it again.
        EXPECT_GE(MostSleeps(run.program.sleepsPerFrame, 0, 2), 5);
        int longWaits = 0;
        for (std::size_t i = 2; i < run.program.sleepsPerFrame.size(); ++i) {
            longWaits += run.program.sleepsPerFrame[i] > 3;
        }
        EXPECT_LE(longWaits, 400 / standin::win32::TickClock::remeasureEvery + 1);
    }
}

// A program whose waits become shorter has waits that end late until the clock measures one
// again, within a hundred waits; from then on they end on time.
TEST(TickCount, WaitsThatBecomeShorterAreCaughtUpWith) {
    PacedRun run(100000);
    for (int i = 0; i < 50; ++i) {
        run.program.run({600, 10});
    }
    ASSERT_EQ(run.program.lateFrames, 0);
    for (int i = 0; i < standin::win32::TickClock::remeasureEvery + 1; ++i) {
        run.program.run({600, 5});
    }
    EXPECT_GT(run.program.lateFrames, 0);
    EXPECT_LE(run.program.latest, 5);
    const int lateBefore = run.program.lateFrames;
    for (int i = 0; i < 200; ++i) {
        run.program.run({600, 5});
    }
    EXPECT_EQ(run.program.lateFrames, lateBefore);
}
