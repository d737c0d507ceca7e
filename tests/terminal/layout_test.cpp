// Where the terminal screen's desktop lies on the cells: the factor that fits a framed window,
// and the half-cells a rectangle of pixels covers.
#include <gtest/gtest.h>

#include "screen/terminal/layout.h"

namespace {

using namespace standin::terminal;

struct FitCase {
    int columns;
    int rows;
    LONG clientWidth;
    LONG clientHeight;
    int factor;
};

TEST(TerminalLayout, TheFactorIsTheSmallestAtWhichTheFramedWindowFits) {
    const FitCase cases[] = {
        {160, 50, 640, 400, 5},  // 128 + 2 columns; 4 would need 162
        {240, 67, 640, 400, 4},  // 3 would need 71 rows
        {80, 24, 640, 400, 10},  // 9 would need 26 rows
        {80, 40, 640, 480, 9},   // a tall one, for the 4:3 client
        {700, 250, 640, 400, 1}, // the window fits at its own size
        {10, 5, 640, 400, 134},  // a tiny terminal shows a tiny window: 5 x 3 half-cells
    };
    for (const FitCase& c : cases) {
        EXPECT_EQ(fittingFactor(c.columns, c.rows, {c.clientWidth, c.clientHeight}), c.factor)
            << c.columns << "x" << c.rows;
    }
}

TEST(TerminalLayout, ATallTerminalIsMadeForA4To3Window) {
    // The desktop is columns x (2 * rows) half-cells: tall from a height of 0.74 of the width.
    EXPECT_EQ(referenceClient(100, 37).height, 480); // exactly 0.74
    EXPECT_EQ(referenceClient(100, 36).height, 400);
    EXPECT_EQ(referenceClient(160, 50).height, 400);
    EXPECT_EQ(referenceClient(80, 30).height, 480);
    EXPECT_EQ(referenceClient(80, 30).width, 640);
}

TEST(TerminalLayout, AHalfCellBelongsToTheRectangleThatHoldsItsSamplingPoint) {
    // At factor 5 half-cell i samples pixel 5i + 2.
    EXPECT_EQ(halfCellsOf(80, 720, 5).first, 16); // 82 is the first inside
    EXPECT_EQ(halfCellsOf(80, 720, 5).end, 144);  // 717 is the last
    EXPECT_EQ(halfCellsOf(83, 87, 5).first, 17);  // 87 is outside [83, 87): none
    EXPECT_TRUE(halfCellsOf(83, 87, 5).empty());
    EXPECT_EQ(halfCellsOf(-10, 3, 5).first, -2); // -8 and -3 lie left of the desktop
    EXPECT_EQ(halfCellsOf(-10, 3, 5).end, 1);
    EXPECT_EQ(halfCellsOf(0, 1, 1).end, 1); // factor 1: pixel for half-cell
    EXPECT_EQ(samplePixel(3, 4), 14);
}

} // namespace
