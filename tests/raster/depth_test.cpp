// The 16-bit depth buffer: values written, the compare functions, and depth order.
#include "raster_test_util.h"

#include "raster/clear.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace raster_test;
using standin::raster::CompareFunction;
using standin::raster::CullMode;
using standin::raster::depthValue;
using standin::raster::DrawState;
using standin::raster::drawTriangle;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;

// Culling is off, so the winding of the test triangles never decides whether they are drawn.
DrawState depthState(CompareFunction function = CompareFunction::LessEqual) {
    DrawState state;
    state.cullMode = CullMode::None;
    state.depthTest = true;
    state.depthFunction = function;
    return state;
}

// A triangle over most of an 8x8 target at depth z (0..1) everywhere.
void drawFlat(RenderTarget& target, const DrawState& state, float z, std::uint32_t color) {
    // The slanted edge runs along x + y = 19, and the farthest pixel, (7, 7), sums to 14, so the
    // triangle covers the whole 8x8 target, including the pixels the tests read.
    ScreenVertex a = atPixel(-1, -1, color), b = atPixel(20, -1, color), c = atPixel(-1, 20, color);
    // Vertex depth is in units of the 16-bit buffer, 0..65535, so z is scaled here. Equal depths
    // at all three corners keep the interpolated depth constant.
    a.depth = b.depth = c.depth = z * 65535.0f;
    drawTriangle(target, state, a, b, c);
}

TEST(Depth, ValuesAreRoundedToSixteenBits) {
    // Scaling by 65535 is followed by rounding to nearest: cutting off the fraction of 16383.75
    // would give 16383. Values above 1 are clamped, so 2.0 gives 0xFFFF instead of wrapping round.
    EXPECT_EQ(depthValue(1.0f), 0xFFFF);
    EXPECT_EQ(depthValue(0.0f), 0);
    EXPECT_EQ(depthValue(0.25f), 16384); // 16383.75
    EXPECT_EQ(depthValue(2.0f), 0xFFFF);

    RenderTarget target(8, 8, true);
    // The same rounding has to come out of a real draw, not just out of the helper function.
    drawFlat(target, depthState(), 0.25f, kRed);
    EXPECT_EQ(target.depth(3, 3), 16384);
}

TEST(Depth, InterpolatedAtPixelCentres) {
    // Depth grows from 0 at x = 0 to 0.5 at x = 16: z = x / 32.
    RenderTarget target(16, 16, true);
    ScreenVertex a = atPixel(0, 0), b = atPixel(16, 0), c = atPixel(0, 16);
    // Only b gets a depth; a and c keep their default, which the test relies on being 0. Depth
    // then depends on x alone.
    b.depth = 0.5f * 65535.0f;
    drawTriangle(target, depthState(), a, b, c);
    EXPECT_EQ(target.depth(4, 2), 8192); // 0.125 * 65535 = 8191.875
    // This centre lies on the left edge, which belongs to the triangle, so 0 also shows that the
    // pixel was drawn; an untouched one would hold 0xFFFF.
    EXPECT_EQ(target.depth(0, 5), 0);
    EXPECT_EQ(target.depth(10, 1), 20480); // 0.3125 * 65535 = 20479.69
}

TEST(Depth, NearerSurfaceWinsInEitherOrder) {
    for (bool nearFirst : {true, false}) {
        RenderTarget target(8, 8, true);
        // Red is the surface at 0.3 in both rounds. Drawn first, it must make the later green
        // fail; drawn second, it must replace green's colour and depth.
        const float first = nearFirst ? 0.3f : 0.6f, second = nearFirst ? 0.6f : 0.3f;
        drawFlat(target, depthState(), first, nearFirst ? kRed : kGreen);
        drawFlat(target, depthState(), second, nearFirst ? kGreen : kRed);
        EXPECT_EQ(target.color(2, 2), kRed) << "near drawn first: " << nearFirst;
        EXPECT_EQ(target.depth(2, 2), depthValue(0.3f));
    }
}

// Nearer, equal and farther describe the incoming depth against the stored one.
struct CompareCase {
    CompareFunction function;
    bool passesNearer, passesEqual, passesFarther;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter.
void PrintTo(const CompareCase& c, std::ostream* os) {
    *os << "function " << int(c.function);
}

class CompareFunctions : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareFunctions, DecideWhichPixelsPass) {
    const CompareCase& c = GetParam();
    const struct {
        float z;
        bool passes;
    } draws[] = {{0.4f, c.passesNearer}, {0.5f, c.passesEqual}, {0.6f, c.passesFarther}};
    for (const auto& draw : draws) {
        RenderTarget target(8, 8, true);
        // The base layer uses LessEqual, which passes against the initial 0xFFFF. Drawn with the
        // function under test, it would be missing for Never, Less-than-stored cases aside, and
        // for Equal or Greater.
        drawFlat(target, depthState(), 0.5f, kRed);
        drawFlat(target, depthState(c.function), draw.z, kGreen);
        EXPECT_EQ(target.color(2, 2), draw.passes ? kGreen : kRed) << "z " << draw.z;
        // A pixel that fails must keep its old depth as well as its old colour.
        EXPECT_EQ(target.depth(2, 2), depthValue(draw.passes ? draw.z : 0.5f)) << "z " << draw.z;
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, CompareFunctions,
    ::testing::Values(CompareCase{CompareFunction::Never, false, false, false},
                      CompareCase{CompareFunction::Less, true, false, false},
                      CompareCase{CompareFunction::Equal, false, true, false},
                      CompareCase{CompareFunction::LessEqual, true, true, false},
                      CompareCase{CompareFunction::Greater, false, false, true},
                      CompareCase{CompareFunction::NotEqual, true, false, true},
                      CompareCase{CompareFunction::GreaterEqual, false, true, true},
                      CompareCase{CompareFunction::Always, true, true, true}));

TEST(Depth, WritesCanBeTurnedOff) {
    RenderTarget target(8, 8, true);
    DrawState state = depthState();
    // The test itself stays on: 0.5 passes against 0xFFFF, so the colour changes while the stored
    // depth does not.
    state.depthWrite = false;
    drawFlat(target, state, 0.5f, kRed);
    EXPECT_EQ(target.color(2, 2), kRed);
    EXPECT_EQ(target.depth(2, 2), 0xFFFF);
}

TEST(Depth, WithoutTheTestDepthIsIgnoredAndKept) {
    RenderTarget target(8, 8, true);
    drawFlat(target, depthState(), 0.2f, kRed);
    DrawState state = depthState();
    // At 0.9 the green triangle would fail LessEqual against the stored 0.2. With the test off it
    // is drawn, and depth is not written either, although depthWrite is left at its default.
    state.depthTest = false;
    drawFlat(target, state, 0.9f, kGreen);
    EXPECT_EQ(target.color(2, 2), kGreen);
    EXPECT_EQ(target.depth(2, 2), depthValue(0.2f));
}

} // namespace
