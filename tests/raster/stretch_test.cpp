// The nearest-neighbour stretch: exact source pixels for each destination pixel, clipping, and
// empty sizes.
#include "raster/stretch.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using standin::raster::ImageView;
using standin::raster::MutableImageView;
using standin::raster::Rect;
using standin::raster::stretch;

// Checks stretch against a separate floating-point account of which source pixel each destination
// pixel takes. Source numbers its pixels by their coordinates and Target starts out filled with
// kBackground, so reading one target pixel tells both whether it was written and where its value
// came from. The sweeping tests visit the whole target: a pixel inside both destination and clip
// must match nearest(), fed with its offset from the destination's corner, and any other must
// still be background.
constexpr std::uint32_t kBackground = 0xDEADBEEF;

// A source whose every pixel says where it came from: column in the low half, row in the high.
struct Source {
    // Members are initialised in this order, and the size of pixels is worked out from pitch, so
    // pitch has to stay above it.
    int width, height, pitch;
    std::vector<std::uint32_t> pixels;

    // The three spare pixels per row make pitch differ from width. At width 320 row 1 starts at
    // index 323; stepping by width would land on padding, which holds 0 instead of 0x00010000.
    Source(int w, int h) : width(w), height(h), pitch(w + 3), pixels(std::size_t(pitch) * h) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels[y * pitch + x] = std::uint32_t(y) << 16 | std::uint32_t(x);
            }
        }
    }
    ImageView view() const { return {pixels.data(), width, height, pitch}; }
};

struct Target {
    int width, height;
    std::vector<std::uint32_t> pixels;

    Target(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h, kBackground) {}
    MutableImageView view() { return {pixels.data(), width, height, width}; }
    std::uint32_t at(int x, int y) const { return pixels[y * width + x]; }
};

// floor((d + 0.5) * source / destination), worked out in floating point.
int nearest(int d, int sourceSize, int destinationSize) {
    // The half takes the sample at the destination pixel's centre. From 320 to 640, d = 1 gives
    // 0.75, so column 0, and d = 2 gives 1.25, so column 1. d counts from the destination's own
    // edge, and destinationSize must not be zero.
    return int(std::floor((d + 0.5) * sourceSize / destinationSize));
}

struct StretchCase {
    int sourceWidth, sourceHeight;
    int destinationWidth, destinationHeight;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside StretchCase;
// failures then name the sizes.
void PrintTo(const StretchCase& c, std::ostream* os) {
    *os << c.sourceWidth << "x" << c.sourceHeight << " to " << c.destinationWidth << "x"
        << c.destinationHeight;
}

class StretchSizes : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchSizes, EveryPixelTakesItsNearestSource) {
    const StretchCase& c = GetParam();
    const Source source(c.sourceWidth, c.sourceHeight);
    // The spare room leaves three columns on the left, one on the right and a row above and below,
    // where a write past the destination's edges shows up.
    Target target(c.destinationWidth + 4, c.destinationHeight + 2);
    const Rect destination{3, 1, 3 + c.destinationWidth, 1 + c.destinationHeight};
    stretch(source.view(), target.view(), destination, Rect{0, 0, target.width, target.height});

    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            const bool inside = x >= destination.left && x < destination.right &&
                                y >= destination.top && y < destination.bottom;
            if (!inside) {
                ASSERT_EQ(target.at(x, y), kBackground) << x << ", " << y;
                continue;
            }
            const int sx = nearest(x - destination.left, c.sourceWidth, c.destinationWidth);
            const int sy = nearest(y - destination.top, c.sourceHeight, c.destinationHeight);
            // The rule other screens sample by is the stretch's.
            ASSERT_EQ(standin::raster::nearestSource(x - destination.left, c.sourceWidth,
                                                     c.destinationWidth),
                      sx);
            ASSERT_EQ(target.at(x, y), std::uint32_t(sy) << 16 | std::uint32_t(sx))
                << x << ", " << y;
        }
    }
}

// Doubling, enlarging by 3.125, a plain copy, shrinking, and a small uneven enlargement. Shrinking
// skips source pixels: from 320 to 100, column 0 takes 1.6, so source column 1, and column 1 takes
// 4.8, so 4.
INSTANTIATE_TEST_SUITE_P(Sizes, StretchSizes,
                         ::testing::Values(StretchCase{320, 200, 640, 400},
                                           StretchCase{320, 200, 1000, 625},
                                           StretchCase{320, 200, 320, 200},
                                           StretchCase{320, 200, 100, 77},
                                           StretchCase{3, 2, 7, 5}));

TEST(Stretch, DoublingRepeatsEachPixelTwice) {
    const Source source(320, 200);
    Target target(640, 400);
    stretch(source.view(), target.view(), Rect{0, 0, 640, 400}, Rect{0, 0, 640, 400});
    EXPECT_EQ(target.at(0, 0), 0u);
    EXPECT_EQ(target.at(1, 1), 0u);
    EXPECT_EQ(target.at(2, 0), 1u);
    EXPECT_EQ(target.at(639, 399), 199u << 16 | 319u);
    EXPECT_EQ(target.at(637, 397), 198u << 16 | 318u);
}

TEST(Stretch, ClippingKeepsTheDestinationsMapping) {
    const Source source(320, 200);
    Target target(300, 200);
    // The destination reaches past the target's left and top; the clip cuts it further.
    const Rect destination{-100, -50, 540, 350};
    // The first pixel drawn, (10, 20), lies 110 columns and 70 rows into the destination and takes
    // source (55, 35). A mapping restarted at the clip's corner would give (0, 0) there.
    const Rect clip{10, 20, 250, 180};
    stretch(source.view(), target.view(), destination, clip);
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            const bool inside =
                x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            const std::uint32_t expected = inside ? std::uint32_t(nearest(y + 50, 200, 400)) << 16 |
                                                        std::uint32_t(nearest(x + 100, 320, 640))
                                                  : kBackground;
            ASSERT_EQ(target.at(x, y), expected) << x << ", " << y;
        }
    }
}

// Rows of the same width are copied, rows of twice the width doubled pixel by pixel, any other
// width gathered: clipped to start on an odd or even column and end on either, each keeps the
// mapping of its whole destination.
TEST(Stretch, ClippedRowsOfEveryKindKeepTheMapping) {
    // 642 is the near miss: just short of half scale, it must not be treated as doubling. Its last
    // drawn column, 598, takes 298.3, so source column 298, where doubling would give 299.
    struct Case {
        int destinationWidth;
        int clipLeft, clipRight;
    } cases[] = {{640, 1, 300}, {640, 2, 301}, {640, 3, 14}, {640, 0, 7},
                 {320, 5, 318}, {960, 1, 300}, {642, 7, 599}};
    const Source source(320, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.destinationWidth) + " wide, columns " +
                     std::to_string(c.clipLeft) + " to " + std::to_string(c.clipRight));
        Target target(c.destinationWidth, 40);
        const Rect destination{0, 0, c.destinationWidth, 40};
        stretch(source.view(), target.view(), destination, Rect{c.clipLeft, 0, c.clipRight, 40});
        for (int y = 0; y < target.height; ++y) {
            for (int x = 0; x < target.width; ++x) {
                const bool inside = x >= c.clipLeft && x < c.clipRight;
                const std::uint32_t expected =
                    inside ? std::uint32_t(nearest(y, 20, 40)) << 16 |
                                 std::uint32_t(nearest(x, 320, c.destinationWidth))
                           : kBackground;
                ASSERT_EQ(target.at(x, y), expected) << x << ", " << y;
            }
        }
    }
}

// In order: no width, no height, right edge before left, empty source, empty clip, and a
// destination wholly outside the target. The last clip reaches to 300, so it is the target's own
// size of 64 that must stop the drawing. One target serves all six calls, since none may change
// it.
TEST(Stretch, EmptySizesDrawNothing) {
    const Source source(320, 200);
    const Source empty(0, 0);
    Target target(64, 64);
    stretch(source.view(), target.view(), Rect{10, 10, 10, 50}, Rect{0, 0, 64, 64});
    stretch(source.view(), target.view(), Rect{10, 10, 50, 10}, Rect{0, 0, 64, 64});
    stretch(source.view(), target.view(), Rect{20, 20, 10, 50}, Rect{0, 0, 64, 64});
    stretch(empty.view(), target.view(), Rect{0, 0, 64, 64}, Rect{0, 0, 64, 64});
    stretch(source.view(), target.view(), Rect{0, 0, 64, 64}, Rect{30, 30, 30, 40});
    stretch(source.view(), target.view(), Rect{100, 100, 200, 200}, Rect{0, 0, 300, 300});
    for (std::uint32_t pixel : target.pixels) {
        ASSERT_EQ(pixel, kBackground);
    }
}

} // namespace
