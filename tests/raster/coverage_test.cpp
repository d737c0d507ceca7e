// Which pixels a triangle covers: shared edges split pixels without gaps or overlaps, and pixel
// centres on an edge go by the top-left rule.
#include "raster_test_util.h"

#include "fill.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <numbers>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace raster_test;
using standin::raster::CullMode;
using standin::raster::DrawState;
using standin::raster::drawTriangle;

struct Triangle {
    ScreenVertex a, b, c;
};

DrawState noCulling() {
    DrawState state;
    state.cullMode = CullMode::None;
    return state;
}

// How many of the triangles cover each pixel.
std::vector<int> coverageCounts(int width, int height, const std::vector<Triangle>& triangles) {
    std::vector<int> counts(width * height, 0);
    for (const Triangle& t : triangles) {
        RenderTarget target(width, height, false);
        drawTriangle(target, noCulling(), t.a, t.b, t.c);
        const std::vector<bool> covered = coveredPixels(target);
        for (std::size_t i = 0; i < covered.size(); ++i) {
            counts[i] += covered[i];
        }
    }
    return counts;
}

void expectEveryPixelOnce(int width, int height, const std::vector<Triangle>& triangles) {
    const std::vector<int> counts = coverageCounts(width, height, triangles);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(counts[y * width + x], 1) << "pixel (" << x << ", " << y << ")";
        }
    }
}

// A grid of quads reaching past a 40x30 target, each split into two triangles, with corners
// moved by up to `jitter` (1/256 pixel) in a fixed pseudo-random pattern. Windings and diagonals
// alternate.
std::vector<Triangle> mesh(int cellPixels, int jitter, unsigned seed) {
    const int columns = 40 / cellPixels + 3;
    const int rows = 30 / cellPixels + 3;
    std::vector<ScreenVertex> corners;
    unsigned state = seed;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return range == 0 ? 0 : int((state >> 8) % unsigned(2 * range + 1)) - range;
    };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            corners.push_back(at((column - 1) * cellPixels * 256 + next(jitter),
                                 (row - 1) * cellPixels * 256 + next(jitter)));
        }
    }
    std::vector<Triangle> triangles;
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            const ScreenVertex& topLeft = corners[row * columns + column];
            const ScreenVertex& topRight = corners[row * columns + column + 1];
            const ScreenVertex& bottomLeft = corners[(row + 1) * columns + column];
            const ScreenVertex& bottomRight = corners[(row + 1) * columns + column + 1];
            if ((row + column) % 2 == 0) {
                triangles.push_back({topLeft, topRight, bottomRight});
                triangles.push_back({topLeft, bottomLeft, bottomRight}); // counter-clockwise
            } else {
                triangles.push_back({topRight, bottomLeft, topLeft}); // counter-clockwise
                triangles.push_back({topRight, bottomRight, bottomLeft});
            }
        }
    }
    return triangles;
}

struct MeshCase {
    std::string name;
    int cellPixels;
    int jitter;
    unsigned seed;
};

void PrintTo(const MeshCase& c, std::ostream* os) {
    *os << c.name;
}

class SharedEdges : public ::testing::TestWithParam<MeshCase> {};

TEST_P(SharedEdges, CoverEveryPixelExactlyOnce) {
    const MeshCase& c = GetParam();
    expectEveryPixelOnce(40, 30, mesh(c.cellPixels, c.jitter, c.seed));
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, SharedEdges,
    ::testing::Values(
        // Corners on pixel centres: horizontal, vertical and 45-degree edges through centres.
        MeshCase{"OnPixelCentres", 4, 0, 1},
        // Corners anywhere: edges in many directions at arbitrary sub-pixel positions.
        MeshCase{"Jittered", 6, 300, 7}, MeshCase{"JitteredFine", 3, 200, 11},
        MeshCase{"JitteredLarge", 17, 1500, 3}),
    [](const ::testing::TestParamInfo<MeshCase>& info) { return info.param.name; });

// Spokes in many directions from a centre exactly on a pixel centre, reaching well past the
// target: the centre pixel and every other one belong to exactly one triangle.
TEST(SharedEdges, FanAroundAPixelCentre) {
    const ScreenVertex centre = atPixel(20, 15);
    std::vector<Triangle> fan;
    const int spokes = 13;
    for (int i = 0; i < spokes; ++i) {
        auto spoke = [&](int k) {
            const double angle = 2 * std::numbers::pi * k / spokes + 0.1;
            return atPixel(20 + 100 * std::cos(angle), 15 + 100 * std::sin(angle));
        };
        fan.push_back({centre, spoke(i), spoke(i + 1)});
    }
    expectEveryPixelOnce(40, 30, fan);
}

// A rectangle from pixel centre (2, 3) to pixel centre (6, 7): its top and left edges take the
// centres on them, its bottom and right edges do not, whichever way it is split and wound.
TEST(TopLeftRule, PixelAlignedRectangle) {
    const ScreenVertex topLeft = atPixel(2, 3), topRight = atPixel(6, 3);
    const ScreenVertex bottomLeft = atPixel(2, 7), bottomRight = atPixel(6, 7);
    const std::vector<std::vector<Triangle>> splits = {
        {{topLeft, topRight, bottomRight}, {topLeft, bottomRight, bottomLeft}},
        {{topLeft, bottomRight, topRight}, {topLeft, bottomLeft, bottomRight}},
        {{topRight, bottomLeft, topLeft}, {topRight, bottomRight, bottomLeft}},
        {{topRight, topLeft, bottomLeft}, {topRight, bottomLeft, bottomRight}},
    };
    for (std::size_t s = 0; s < splits.size(); ++s) {
        const std::vector<int> counts = coverageCounts(10, 10, splits[s]);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
                EXPECT_EQ(counts[y * 10 + x], inside ? 1 : 0)
                    << "split " << s << ", pixel (" << x << ", " << y << ")";
            }
        }
    }
}

// A sliver thinner than a pixel between two centres covers nothing; one that reaches a centre
// on its left edge covers it.
TEST(TopLeftRule, ThinTriangles) {
    {
        RenderTarget target(8, 8, false);
        drawTriangle(target, noCulling(), atPixel(3.2, 1), atPixel(3.8, 1), atPixel(3.5, 6));
        EXPECT_EQ(countCovered(target), 0);
    }
    {
        RenderTarget target(8, 8, false);
        // Left edge vertical through the centres of column 3, rows 1..5 (6 is the bottom tip).
        drawTriangle(target, noCulling(), atPixel(3, 1), atPixel(3.5, 1), atPixel(3, 6));
        EXPECT_EQ(countCovered(target), 5);
        for (int y = 1; y < 6; ++y) {
            EXPECT_NE(target.color(3, y), 0u) << "row " << y;
        }
    }
}

TEST(Culling, ByScreenWinding) {
    const ScreenVertex a = atPixel(1, 1), b = atPixel(7, 1), c = atPixel(1, 7);
    // a, b, c runs clockwise on the screen (y grows downwards).
    struct Case {
        CullMode mode;
        bool clockwiseDrawn;
        bool counterClockwiseDrawn;
    };
    for (const Case& k : {Case{CullMode::None, true, true}, Case{CullMode::Clockwise, false, true},
                          Case{CullMode::CounterClockwise, true, false}}) {
        DrawState state;
        state.cullMode = k.mode;
        RenderTarget clockwise(8, 8, false), counterClockwise(8, 8, false);
        drawTriangle(clockwise, state, a, b, c);
        drawTriangle(counterClockwise, state, a, c, b);
        EXPECT_EQ(countCovered(clockwise) > 0, k.clockwiseDrawn) << int(k.mode);
        EXPECT_EQ(countCovered(counterClockwise) > 0, k.counterClockwiseDrawn) << int(k.mode);
    }
}

// Whether the triangle covers pixel (x, y), worked out from its edge functions alone: the centre
// lies inside every edge, or on a top or left one.
bool coversPixel(const Triangle& t, int x, int y) {
    // The triangles' positions are whole units of 1/256 pixel.
    struct Point {
        std::int64_t x, y;
    };
    auto point = [](const ScreenVertex& v) { return Point{std::int64_t(v.x), std::int64_t(v.y)}; };
    Point v[3] = {point(t.a), point(t.b), point(t.c)};
    const std::int64_t area =
        (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    if (area < 0) {
        std::swap(v[1], v[2]); // clockwise on the screen
    }
    for (int i = 0; i < 3; ++i) {
        const Point& from = v[i];
        const Point& to = v[(i + 1) % 3];
        const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
        const std::int64_t value =
            dx * (std::int64_t{y} * 256 - from.y) - dy * (std::int64_t{x} * 256 - from.x);
        const bool topOrLeft = dy < 0 || (dy == 0 && dx > 0);
        if (value < 0 || (value == 0 && !topOrLeft)) {
            return false;
        }
    }
    return true;
}

// Triangles placed at every pixel of targets whose width is and is not a multiple of the block
// width, up to and past the right and bottom edges, small ones and ones reaching far past the
// target, each drawn alone: the pixels drawn are exactly those covered, with both widths of the
// pixel loops.
TEST(TrianglesNearTheEdges, DrawExactlyWhatTheyCover) {
    const bool wide = standin::raster::wideLoopsAvailable();
    int drawn = 0;
    for (const bool useWide : {false, true}) {
        standin::raster::useWideLoops(useWide);
        for (const int width : {20, 23}) {
            const int height = 11;
            for (const int size : {3, 8, 70}) {
                for (int y = -2; y < height + 1; ++y) {
                    for (int x = -3; x < width + 1; ++x) {
                        const int shape = (x * 7 + y * 3) % 4;
                        const Triangle t = {at(x * 256 + 37 * shape, y * 256 + 90),
                                            at((x + size) * 256 - 20, y * 256 + 11 * shape),
                                            at(x * 256 + 128, (y + size - shape) * 256 + 3)};
                        RenderTarget target(width, height, false);
                        drawTriangle(target, noCulling(), t.a, t.b, t.c);
                        drawn += countCovered(target);
                        for (int j = 0; j < height; ++j) {
                            for (int i = 0; i < width; ++i) {
                                ASSERT_EQ(target.color(i, j) != 0, coversPixel(t, i, j))
                                    << "triangle at (" << x << ", " << y << "), size " << size
                                    << ", width " << width << ", wide " << useWide << ": pixel ("
                                    << i << ", " << j << ")";
                            }
                        }
                    }
                }
            }
        }
    }
    standin::raster::useWideLoops(wide);
    EXPECT_GT(drawn, 20000);
}

// Triangles larger than one tile of the rasterizer, and reaching past the target's edge in a
// width that is not a multiple of the rasterizer's block width.
TEST(SharedEdges, LargeTrianglesAcrossTilesAndUnevenWidth) {
    const int width = 203, height = 150;
    const ScreenVertex a = atPixel(-50.3, -20.7), b = atPixel(260.1, -10.2);
    const ScreenVertex c = atPixel(230.6, 190.4), d = atPixel(-30.9, 170.8);
    const std::vector<int> counts = coverageCounts(width, height, {{a, b, c}, {a, c, d}});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(counts[y * width + x], 1) << "pixel (" << x << ", " << y << ")";
        }
    }
}

} // namespace
