// The pixel loops exist at two vector widths; both must draw exactly the same pixels.
#include "raster_test_util.h"

#include "fill.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace raster_test;
using standin::raster::CompareFunction;
using standin::raster::CullMode;
using standin::raster::DrawState;
using standin::raster::drawTriangle;

// Overlapping triangles of every shading kind and depth mode, large and small, on a target
// whose width is not a multiple of either width's block.
RenderTarget drawScene() {
    RenderTarget target(203, 150, true);
    DrawState state;
    state.cullMode = CullMode::None;
    state.depthTest = true;
    // The seed restarts with each call, so both scenes in the test get the same triangles.
    unsigned seed = 5;
    // Unsigned arithmetic wraps by definition. The low bits of such a generator repeat quickly, so
    // the shift drops eight of them; the result runs from 0 to range - 1.
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(range));
    };
    for (int i = 0; i < 300; ++i) {
        const int size = i % 10 == 0 ? 200 : 12;
        // Starting at -10 and reaching past the far edges makes some triangles cross the target's
        // border.
        const int x = next(230) - 10, y = next(170) - 10;
        ScreenVertex a = at((x + next(size)) * 256 + next(256), (y + next(size)) * 256 + next(256),
                            0xFF0000u * (i % 3 == 0) + 0x00FF00u);
        // When i is a multiple of 4 but not of 3, all three corners are 0x00FF00 and the triangle
        // is flat; i = 5 mixes colours.
        ScreenVertex b = at((x + next(size)) * 256 + next(256), (y + next(size)) * 256 + next(256),
                            i % 4 == 0 ? 0x00FF00u : 0x123456u);
        ScreenVertex c = at((x + next(size)) * 256 + next(256), (y + next(size)) * 256 + next(256),
                            0x00FF00u + 0x0000FFu * (i % 2));
        a.depth = float(next(65535));
        b.depth = float(next(65535));
        c.depth = float(next(65535));
        // Every fifth triangle keeps the inverseW that at() left; the others get w from 1 to 9,
        // never zero.
        if (i % 5 != 0) {
            a.inverseW = 1.0f / float(1 + next(9));
            b.inverseW = 1.0f / float(1 + next(9));
            c.inverseW = 1.0f / float(1 + next(9));
        }
        state.depthFunction = i % 7 == 0 ? CompareFunction::Greater : CompareFunction::LessEqual;
        state.depthTest = i % 11 != 0;
        drawTriangle(target, state, a, b, c);
    }
    return target;
}

TEST(WideLoops, DrawWhatThePortableLoopsDraw) {
    if (!standin::raster::wideLoopsAvailable()) {
        GTEST_SKIP() << "this processor has no wide loops";
    }
    // The choice holds for later draws, so it must precede each drawScene.
    standin::raster::useWideLoops(false);
    const RenderTarget portable = drawScene();
    standin::raster::useWideLoops(true);
    const RenderTarget wide = drawScene();
    // Two blank targets would also compare equal, so the scene must have drawn something.
    ASSERT_GT(countCovered(portable), 1000);
    for (int y = 0; y < portable.height(); ++y) {
        for (int x = 0; x < portable.width(); ++x) {
            ASSERT_EQ(wide.color(x, y), portable.color(x, y)) << x << ", " << y;
            // Depth is compared too, because a wrong depth can hide behind a matching colour.
            ASSERT_EQ(wide.depth(x, y), portable.depth(x, y)) << x << ", " << y;
        }
    }
}

} // namespace
