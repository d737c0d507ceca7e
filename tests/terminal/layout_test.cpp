// Where the terminal screen's desktop lies on the cells: the factor that fits a framed window,
// and the half-cells a rectangle of pixels covers.
#include <gtest/gtest.h>

#include "layout.h"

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

struct MoveCase {
    const char* name;
    LONG top, bottom, centredBy;
    int factor, rows;
};

TEST(TerminalLayout, AClientAreaIsMovedOntoWholeCellsNearTheCentre) {
    const MoveCase cases[] = {
        {"400 high at 7 (57 or 58 half-cells)", 23, 423, 5, 7, 35},
        {"400 high at 5 (80 half-cells)", 23, 423, 30, 5, 50},
        {"480 high at 9, tall", 23, 503, 100, 9, 40},
        {"400 high at 8", 23, 423, 60, 8, 30},
        {"400 high at 10", 23, 423, 40, 10, 24},
        {"from far above", 0, 400, 300, 6, 60},
    };
    for (const MoveCase& c : cases) {
        const LONG move = evenVerticalMove(c.top, c.bottom, c.centredBy, c.factor, c.rows);
        const Span span = halfCellsOf(c.top + move, c.bottom + move, c.factor);
        EXPECT_EQ(span.first % 2, 0) << c.name << ": starts in a cell's lower half";
        EXPECT_EQ(span.end % 2, 0) << c.name << ": ends in a cell's upper half";
        EXPECT_LE(std::abs(move - c.centredBy), 2 * c.factor) << c.name << ": off the centre";
        EXPECT_GE(span.first, 2) << c.name;
        EXPECT_LE(span.end / 2 + 1, c.rows) << c.name;
    }
    // 400 high at 16 is always 25 half-cells: no move helps, and the centre stays.
    EXPECT_EQ(evenVerticalMove(23, 423, 50, 16, 40), 50);
}

} // namespace
