// Clearing colour and depth, whole or in part.
#include "raster/clear.h"

#include <gtest/gtest.h>

namespace {

using standin::raster::clearColor;
using standin::raster::clearDepth;
using standin::raster::Rect;
using standin::raster::RenderTarget;

// The loops compare the pixels outside the rectangles with 0 and 0xFFFF, the colour and depth a
// new target starts with.
TEST(Clear, FillsOnlyTheRectangleInsideTheTarget) {
    RenderTarget target(10, 6, true);
    // The rectangle gives left, top, right and bottom, with right and bottom exclusive. Cut to the
    // 10x6 target, this one leaves columns 0..2 of rows 4..5, and the depth one below leaves
    // columns 8..9 of rows 0..1.
    clearColor(target, Rect{-5, 4, 3, 20}, 0x123456);
    clearDepth(target, Rect{8, -1, 30, 2}, 0x4321);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(target.color(x, y), (x < 3 && y >= 4) ? 0x123456u : 0u) << x << ", " << y;
            EXPECT_EQ(target.depth(x, y), (x >= 8 && y < 2) ? 0x4321 : 0xFFFF) << x << ", " << y;
        }
    }
}

// Values whose bytes are all alike take a faster path; both must fill the same pixels.
TEST(Clear, UniformAndMixedValuesFillAlike) {
    // The first three colours repeat a single byte and 0x010203 does not; among the depths, 0x0102
    // is the mixed one.
    for (std::uint32_t color : {0x000000u, 0xFFFFFFu, 0x010101u, 0x010203u}) {
        for (std::uint16_t depth :
             {std::uint16_t{0}, std::uint16_t{0x4242}, std::uint16_t{0x0102}}) {
            RenderTarget target(9, 5, true);
            // A background other than 0 makes a clear to 0x000000 visible, since a new target is
            // already 0.
            clearColor(target, target.bounds(), 0xABCDEF);
            clearColor(target, Rect{1, 1, 8, 4}, color);
            // The two rectangles overlap only in part: row 1 changes colour alone and row 4 depth
            // alone, so a clear that touched the other buffer would show.
            clearDepth(target, Rect{0, 2, 9, 5}, depth);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 9; ++x) {
                    const bool inColor = x >= 1 && x < 8 && y >= 1 && y < 4;
                    ASSERT_EQ(target.color(x, y), inColor ? color : 0xABCDEFu) << x << ", " << y;
                    ASSERT_EQ(target.depth(x, y), y >= 2 ? depth : 0xFFFF) << x << ", " << y;
                }
            }
        }
    }
}

TEST(Clear, EmptyOrInvertedRectanglesChangeNothing) {
    RenderTarget target(4, 4, true);
    // Inverted both ways; the next has zero width (left and right both 2), and the depth one is
    // inverted only vertically.
    clearColor(target, Rect{3, 3, 1, 1}, 0xFFFFFF);
    clearColor(target, Rect{2, 0, 2, 4}, 0xFFFFFF);
    clearDepth(target, Rect{0, 3, 4, 0}, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(target.color(x, y), 0u);
            EXPECT_EQ(target.depth(x, y), 0xFFFF);
        }
    }
}

TEST(Clear, TargetWithoutDepthIgnoresDepth) {
    RenderTarget target(4, 4, false);
    EXPECT_FALSE(target.hasDepth());
    clearDepth(target, target.bounds(), 0); // must not touch memory it does not have
    clearColor(target, target.bounds(), 0xABCDEF);
    EXPECT_EQ(target.color(3, 3), 0xABCDEFu);
}

} // namespace
