// The pixel loops, compiled once for each vector width by the file that includes this one
// (which names the function it defines in STANDIN_FILL_FUNCTION). The triangle's bounds are
// walked in tiles, so that edge values fit 32-bit lanes and tiles wholly inside the triangle
// skip the edge tests; within a tile, rows are walked in blocks of lanes.
#include "fill.h"
#include "raster/simd.h"

#include <algorithm>

namespace standin::raster {
namespace {

using simd::Floats;
using simd::Ints;

constexpr int kTileSize = 64;

// Whether blocks wholly outside the edges are skipped. On small triangles that branch goes either
// way: with blocks of two rows it costs more than their masked work saves, with blocks of one row
// less.
constexpr bool kSkipBlocksOutside = simd::kBlockRows == 1;

// The three ways of colouring a triangle; each gives the colours of one block, whose lanes lie
// at offsets `x` and (set per row of blocks) `y` from the planes' origin.
struct FlatShader {
    static constexpr bool kCostly = false; // worth a branch to skip
    Ints color;

    explicit FlatShader(const TriangleSetup& setup) : color(simd::splat(int(setup.flatColor))) {}
    void startRow(Floats) {}
    Ints shade(Floats) const { return color; }
};

// A colour plane over a block's lanes: each row's value at the planes' origin worked out in
// double precision and rounded to float once (startRow), then stepped along the row in float.
struct ColorPlane {
    PrecisePlane plane;
    float perX;
    Floats row{};

    explicit ColorPlane(const PrecisePlane& from) : plane(from), perX(float(from.perX)) {}
    void startRow(Floats y) {
        const simd::Doubles rowY = __builtin_convertvector(y, simd::Doubles);
        row = __builtin_convertvector(plane.at + plane.perY * rowY, Floats);
    }
    Floats at(Floats x) const { return row + perX * x; }
};

// Channels come with one half added, so that truncating rounds them, an exact half up.
struct AffineShader {
    static constexpr bool kCostly = true;
    ColorPlane red, green, blue;

    explicit AffineShader(const TriangleSetup& setup)
        : red(setup.channels[0]), green(setup.channels[1]), blue(setup.channels[2]) {}
    void startRow(Floats y) {
        red.startRow(y);
        green.startRow(y);
        blue.startRow(y);
    }
    Ints shade(Floats x) const {
        return simd::packColor(simd::truncate(red.at(x)), simd::truncate(green.at(x)),
                               simd::truncate(blue.at(x)));
    }
};

// Colour over w and 1/w in single precision: the quotient is rounded anyway.
struct PerspectiveShader {
    static constexpr bool kCostly = true;
    Plane inverseW, red, green, blue;
    Floats inverseWRow{}, redRow{}, greenRow{}, blueRow{};

    static Plane single(const PrecisePlane& plane) {
        return {float(plane.at), float(plane.perX), float(plane.perY)};
    }
    explicit PerspectiveShader(const TriangleSetup& setup)
        : inverseW(single(setup.inverseW)), red(single(setup.channels[0])),
          green(single(setup.channels[1])), blue(single(setup.channels[2])) {}
    void startRow(Floats y) {
        inverseWRow = inverseW.at + inverseW.perY * y;
        redRow = red.at + red.perY * y;
        greenRow = green.at + green.perY * y;
        blueRow = blue.at + blue.perY * y;
    }
    Ints shade(Floats x) const {
        const Floats w = 1.0f / (inverseWRow + inverseW.perX * x);
        const Floats half = simd::splat(0.5f);
        return simd::packColor(simd::truncate((redRow + red.perX * x) * w + half),
                               simd::truncate((greenRow + green.perX * x) * w + half),
                               simd::truncate((blueRow + blue.perX * x) * w + half));
    }
};

enum class DepthMode { Off, LessEqual, AnyFunction };

Ints depthPasses(CompareFunction function, Ints depth, Ints stored) {
    switch (function) {
    case CompareFunction::Never:
        return simd::splat(0);
    case CompareFunction::Less:
        return depth < stored;
    case CompareFunction::Equal:
        return depth == stored;
    case CompareFunction::LessEqual:
        return depth <= stored;
    case CompareFunction::Greater:
        return depth > stored;
    case CompareFunction::NotEqual:
        return depth != stored;
    case CompareFunction::GreaterEqual:
        return depth >= stored;
    case CompareFunction::Always:
        break;
    }
    return simd::splat(-1);
}

// One edge over a tile, in 32-bit lanes: its values for the first block of the tile's first
// row and how they change from block to block and from row to row. An edge that the whole tile
// lies inside of is all zeros.
struct TileEdge {
    Ints start;
    Ints blockStep;
    Ints rowStep;
};

// Fills what the edges cover of the blocks whose top-left pixels are columns
// firstColumn..lastColumn, rows top..bottom. Lanes may reach past the triangle's bounds; they
// are outside the triangle there, or in the buffers' padding.
template <bool kTestEdges, DepthMode kDepth, class Shader>
void fillTile(RenderTarget& target, const TriangleSetup& setup, const DrawState& state,
              Shader shader, const TileEdge (&edges)[3], int firstColumn, int lastColumn, int top,
              int bottom) {
    const int pitch = target.pitch();
    const Floats firstX =
        simd::splat(float(firstColumn - setup.left)) + simd::toFloats(simd::laneColumn());
    // Offsets from the planes' origin are small whole numbers, so stepping them is exact.
    Floats rowY = simd::splat(float(top - setup.top)) + simd::toFloats(simd::laneRow());
    const Floats blockY = simd::splat(float(simd::kBlockRows));
    const Floats blockX = simd::splat(float(simd::kBlockColumns));
    // Copied out of the setup and state: the stores below could alias them, so the compiler
    // would otherwise load them again for every block.
    const Plane depthPlane = setup.depth;
    const bool depthWrite = state.depthWrite;
    const CompareFunction depthFunction = state.depthFunction;
    Ints rowEdges[3] = {edges[0].start, edges[1].start, edges[2].start};

    for (int y = top; y <= bottom; y += simd::kBlockRows, rowY += blockY) {
        std::uint32_t* colors = target.colorRow(y);
        std::uint16_t* depths = kDepth == DepthMode::Off ? nullptr : target.depthRow(y);
        shader.startRow(rowY);
        const Floats depthRow = depthPlane.at + depthPlane.perY * rowY;
        Ints edge0 = rowEdges[0], edge1 = rowEdges[1], edge2 = rowEdges[2];
        for (int i = 0; i < 3; ++i) {
            rowEdges[i] += edges[i].rowStep;
        }

        Floats x = firstX;
        for (int column = firstColumn; column <= lastColumn;
             column += simd::kBlockColumns, x += blockX) {
            Ints mask = simd::splat(-1);
            if constexpr (kTestEdges) {
                mask = (edge0 | edge1 | edge2) >= 0;
                edge0 += edges[0].blockStep;
                edge1 += edges[1].blockStep;
                edge2 += edges[2].blockStep;
                if (kSkipBlocksOutside && !simd::anyLane(mask)) {
                    continue;
                }
            }

            if constexpr (kDepth != DepthMode::Off) {
                const Ints depth = simd::truncate(depthRow + depthPlane.perX * x);
                const Ints stored = simd::loadDepths(depths + column, pitch);
                if constexpr (kDepth == DepthMode::LessEqual) {
                    mask &= depth <= stored;
                } else {
                    mask &= depthPasses(depthFunction, depth, stored);
                }
                // Skipping costs a branch that often goes either way: worth it only when
                // shading is dear (it skips the blocks outside the edges too).
                if (Shader::kCostly && !simd::anyLane(mask)) {
                    continue;
                }
                if (depthWrite) {
                    simd::storeDepths(depths + column, pitch, simd::select(mask, depth, stored));
                }
            }
            const Ints color = shader.shade(x);
            simd::storeColors(colors + column, pitch,
                              simd::select(mask, color, simd::loadColors(colors + column, pitch)));
        }
    }
}

// Walks the triangle's bounds tile by tile: tiles outside an edge are skipped, edges that a
// tile lies wholly inside of are not tested there. Tiles are classified over whole blocks, so
// that an edge left untested holds for every lane.
template <DepthMode kDepth, class Shader>
void fillTiles(RenderTarget& target, const DrawState& state, const TriangleSetup& setup) {
    constexpr int columns = simd::kBlockColumns, rows = simd::kBlockRows;
    const Shader shader(setup);
    // Blocks start at the bounds' top-left pixel rather than on a grid, which wastes fewer lanes
    // on small triangles; near the right edge they start further left, to end inside the row.
    const int blockColumns = (setup.right - setup.left) / columns + 1;
    const int firstColumn = std::min(setup.left, target.pitch() - blockColumns * columns);
    const int endColumn = firstColumn + blockColumns * columns;
    const int firstRow = setup.top;
    const int endRow = firstRow + ((setup.bottom - setup.top) / rows + 1) * rows;
    const Ints laneColumn = simd::laneColumn(), laneRow = simd::laneRow();
    for (int top = firstRow; top < endRow; top += kTileSize) {
        const int bottom = std::min(endRow, top + kTileSize) - 1;
        for (int left = firstColumn; left < endColumn; left += kTileSize) {
            const int right = std::min(endColumn, left + kTileSize) - 1;

            TileEdge edges[3];
            bool outside = false;
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                const Edge& edge = setup.edges[i];
                const std::int64_t corner = edge.at(left, top);
                const std::int64_t acrossX = -edge.dy * (right - left);
                const std::int64_t acrossY = edge.dx * (bottom - top);
                const std::int64_t lowest = corner + std::min<std::int64_t>(0, acrossX) +
                                            std::min<std::int64_t>(0, acrossY);
                const std::int64_t highest = corner + std::max<std::int64_t>(0, acrossX) +
                                             std::max<std::int64_t>(0, acrossY);
                outside = outside || highest < 0;
                if (lowest >= 0) {
                    edges[i] = {simd::splat(0), simd::splat(0), simd::splat(0)};
                    continue;
                }
                // The edge crosses the tile, so its values here are bounded by its steps across
                // the tile and fit 32 bits.
                inside = false;
                const std::int32_t dx = std::int32_t(edge.dx), dy = std::int32_t(edge.dy);
                edges[i] = {simd::splat(std::int32_t(corner)) - laneColumn * dy + laneRow * dx,
                            simd::splat(-dy * columns), simd::splat(dx * rows)};
            }
            if (outside) {
                continue;
            }
            const int lastColumn = right + 1 - columns;
            const int lastRow = bottom + 1 - rows;
            if (inside) {
                fillTile<false, kDepth>(target, setup, state, shader, edges, left, lastColumn, top,
                                        lastRow);
            } else {
                fillTile<true, kDepth>(target, setup, state, shader, edges, left, lastColumn, top,
                                       lastRow);
            }
        }
    }
}

template <class Shader>
void fillWithDepth(RenderTarget& target, const DrawState& state, const TriangleSetup& setup) {
    if (!state.depthTest || !target.hasDepth()) {
        fillTiles<DepthMode::Off, Shader>(target, state, setup);
    } else if (state.depthFunction == CompareFunction::LessEqual) {
        fillTiles<DepthMode::LessEqual, Shader>(target, state, setup);
    } else {
        fillTiles<DepthMode::AnyFunction, Shader>(target, state, setup);
    }
}

} // namespace

void STANDIN_FILL_FUNCTION(RenderTarget& target, const DrawState& state,
                           const TriangleSetup& setup) {
    switch (setup.shading) {
    case Shading::Flat:
        fillWithDepth<FlatShader>(target, state, setup);
        break;
    case Shading::Affine:
        fillWithDepth<AffineShader>(target, state, setup);
        break;
    case Shading::Perspective:
        fillWithDepth<PerspectiveShader>(target, state, setup);
        break;
    }
}

} // namespace standin::raster
