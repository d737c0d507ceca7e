// What triangle setup hands to the pixel loops, and the loops' entry point. The loops are
// compiled twice, for the portable vector width and for AVX2; the widest one the processor
// runs is used.
#pragma once

#include "raster/draw_state.h"
#include "raster/render_target.h"

#include <cstdint>

namespace standin::raster {

// Coverage by one edge: pixel (i, j) lies on the inner side when
// g(i, j) = j * dx - i * dy - offset >= 0, which is the edge function at the pixel centre
// divided by 256 and rounded so that the test stays exact.
struct Edge {
    std::int64_t dx;
    std::int64_t dy;
    std::int64_t offset;

    std::int64_t at(std::int64_t i, std::int64_t j) const { return j * dx - i * dy - offset; }
};

// A quantity that varies linearly over the screen: at pixel (originX + x, originY + y) it is
// at + perX * x + perY * y.
struct Plane {
    float at;
    float perX;
    float perY;
};

// The same in double precision, for colour. Where colour is linear on the screen the loops work
// out each row's start in double precision and round it to float once, so that a value that is
// exact at a pixel (a tie between two levels above all) stays exact there, and step along the row
// in float; perspective-correct colour, a quotient, is worked out in float.
struct PrecisePlane {
    double at;
    double perX;
    double perY;
};

enum class Shading {
    Flat,        // one colour
    Affine,      // equal w at the corners: colour is linear on the screen
    Perspective, // colour over w and 1/w are linear; their quotient is the colour
};

struct TriangleSetup {
    Edge edges[3];
    int left, top, right, bottom; // the covered pixels lie inside, inclusive; planes' origin
    Plane depth;                  // 0..65535, plus one half
    Shading shading;
    std::uint32_t flatColor;
    PrecisePlane inverseW; // perspective only
    // Red, green, blue: plus one half when affine, over w when perspective.
    PrecisePlane channels[3];
};

void fillTriangle(RenderTarget& target, const DrawState& state, const TriangleSetup& setup);

// The instantiations of the loops; fillTriangle picks one.
void fillTrianglePortable(RenderTarget& target, const DrawState& state, const TriangleSetup& setup);
void fillTriangleAvx2(RenderTarget& target, const DrawState& state, const TriangleSetup& setup);

// Whether fillTriangle uses the AVX2 loops; tests turn them off to check the portable ones.
bool wideLoopsAvailable();
void useWideLoops(bool use);

} // namespace standin::raster
