// Gouraud colour: perspective-correct, evaluated at pixel centres, rounded per channel.
#include "raster_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace raster_test;
using standin::raster::CullMode;
using standin::raster::DrawState;
using standin::raster::drawTriangle;

DrawState noCulling() {
    DrawState state;
    state.cullMode = CullMode::None;
    return state;
}

// Corners at (0, 0), (16, 0) and (0, 16): at pixel (4, 4) the screen-space weights are 1/2, 1/4
// and 1/4. Red comes from the second corner, green from the third, blue is 100 everywhere.
struct Corners {
    ScreenVertex a = atPixel(0, 0, 0x000064);
    ScreenVertex b = atPixel(16, 0, 0xFF0064);
    ScreenVertex c = atPixel(0, 16, 0x00FF64);
};

TEST(Shading, PerspectiveCorrectWithDifferentW) {
    Corners t;
    t.a.inverseW = 1.0f;  // w = 1
    t.b.inverseW = 0.5f;  // w = 2
    t.c.inverseW = 0.25f; // w = 4
    RenderTarget target(16, 16, false);
    drawTriangle(target, noCulling(), t.a, t.b, t.c);
    // red = (1/4 * 255/2) / (1/2 + 1/4 * 1/2 + 1/4 * 1/4) = 46.36; green = 23.18.
    EXPECT_EQ(target.color(4, 4), 0x2E1764u);
    // The first corner sits on a pixel centre that the top-left rule gives to the triangle.
    EXPECT_EQ(target.color(0, 0), 0x000064u);
}

TEST(Shading, LinearWhenWIsEqual) {
    Corners t;
    t.a.inverseW = t.b.inverseW = t.c.inverseW = 0.25f;
    RenderTarget target(16, 16, false);
    drawTriangle(target, noCulling(), t.a, t.b, t.c);
    EXPECT_EQ(target.color(4, 4), 0x404064u); // 63.75 rounds up
    EXPECT_EQ(target.color(1, 0), 0x100064u); // 15.94 rounds up
    EXPECT_EQ(target.color(0, 9), 0x008F64u); // 143.44 rounds down
}

TEST(Shading, ChannelsStayApart) {
    // Full-intensity corners: rounding must never carry into the next channel.
    ScreenVertex a = atPixel(0, 0, 0xFFFFFF), b = atPixel(16, 0, 0xFFFFFF), c = atPixel(0, 16, 0);
    RenderTarget target(16, 16, false);
    drawTriangle(target, noCulling(), a, b, c);
    for (int x = 0; x < 16; ++x) {
        const std::uint32_t pixel = target.color(x, 0);
        EXPECT_EQ(pixel, 0xFFFFFFu) << "column " << x;
    }
    const std::uint32_t inside = target.color(3, 8); // (1/2 * 255) per channel = 127.5 -> 128
    EXPECT_EQ(inside & 0xFF, (inside >> 8) & 0xFF);
    EXPECT_EQ(inside & 0xFF, (inside >> 16) & 0xFF);
}

// A gradient down the screen from 0 at Y = -0.66 to `bottom` at Y = 200.66, corners placed
// symmetrically about row 100 and off the 1/256-pixel grid, as the demo's backdrop has them: row
// 100 lies exactly halfway.
RenderTarget verticalGradient(int bottom, double top = -0.66 * 256) {
    ScreenVertex a = at(0, 0, 0), b = at(0, 0, 0), c = at(0, 0, 0);
    a.x = -5.3 * 256;
    b.x = c.x = 325.3 * 256;
    a.y = b.y = top;
    c.y = 200 * 256 - top;
    c.green = float(bottom);
    a.inverseW = b.inverseW = c.inverseW = 0.25f;
    RenderTarget target(320, 200, false);
    drawTriangle(target, noCulling(), a, b, c);
    return target;
}

TEST(Shading, AnExactTieRoundsUpAtEveryPixel) {
    // 255/2 = 127.5 gives 128; 253/2 = 126.5 gives 127, not the even 126.
    for (int bottom : {255, 253}) {
        const RenderTarget target = verticalGradient(bottom);
        for (int x = 0; x < 320; ++x) {
            if (target.color(x, 100) != 0) { // right of the triangle's left side
                EXPECT_EQ(target.color(x, 100), std::uint32_t(bottom / 2 + 1) << 8)
                    << "bottom " << bottom << ", column " << x;
            }
        }
    }
}

TEST(Shading, ColourFollowsTheCornersAsPlacedNotAsSnapped) {
    // Corners at Y = 0 and Y = 100.0016 (0.4/256 below row 100): at row 50, 255 * 50 / 100.0016
    // = 127.498 gives 127, where the snapped corners (Y = 100) would make it a tie, 128.
    ScreenVertex a = at(0, 0, 0), b = at(64 * 256, 0, 0), c = at(0, 100 * 256, 0x00FF00);
    c.y += 0.4;
    RenderTarget target(64, 101, false);
    drawTriangle(target, noCulling(), a, b, c);
    EXPECT_EQ(target.color(2, 50), 0x007F00u);
}

TEST(Shading, CornersInALineUntilSnappedShadeFromTheirSnappedPositions) {
    // Unsnapped, the third corner is twice the second: no plane runs through them. Snapped, the
    // corners are pixels (0, 0), (8, 0) and (16, 1/256), whose red plane along row 0 is
    // 255 * x / 8: 63.75 at pixel 2, which rounds to 64; green is 0 all along that row.
    ScreenVertex a = at(0, 0, 0), b = at(8 * 256, 0, 0xFF0000), c = at(16 * 256, 0, 0x00FF00);
    b.y = 0.4;
    c.y = 0.8;
    RenderTarget target(17, 2, false);
    drawTriangle(target, noCulling(), a, b, c);
    EXPECT_EQ(target.color(2, 0), 0x400000u) << "red of pixel (2, 0), from the snapped corners";
}

TEST(Shading, FlatTrianglesKeepTheirColour) {
    ScreenVertex a = atPixel(0, 0, 0x123456), b = atPixel(16, 0, 0x123456),
                 c = atPixel(0, 16, 0x123456);
    a.inverseW = 1.0f;
    b.inverseW = 0.1f;
    c.inverseW = 0.37f;
    RenderTarget target(16, 16, false);
    drawTriangle(target, noCulling(), a, b, c);
    EXPECT_EQ(target.color(5, 3), 0x123456u);
    EXPECT_EQ(target.color(1, 13), 0x123456u);
}

} // namespace
