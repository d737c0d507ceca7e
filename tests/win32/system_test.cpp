// The cursor counter, message boxes, the module handle, system icons and cursors, stock brushes
// and the tick count.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <vector>

#include "screen/headless/headless_screen.h"
#include "testing.h"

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
}
