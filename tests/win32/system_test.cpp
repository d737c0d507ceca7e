// The cursor counter, message boxes, the module handle, system icons and cursors, stock brushes
// and the tick count.
#include <gtest/gtest.h>

#include <set>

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
