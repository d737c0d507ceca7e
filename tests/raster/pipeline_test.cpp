// The vertex side of a draw: the row-vector transform, the viewport, clipping against the near
// and far planes and the sides, and the three topologies.
#include "raster_test_util.h"

#include "raster/clipping.h"
#include "raster/pipeline.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace raster_test;
using standin::raster::CullMode;
using standin::raster::DrawState;
using standin::raster::identityMatrix;
using standin::raster::Matrix;
using standin::raster::Pipeline;
using standin::raster::Topology;
using standin::raster::VertexStream;
using standin::raster::Viewport;

struct Vertex {
    float x, y, z;
    std::uint32_t color;
};

VertexStream streamOf(const std::vector<Vertex>& vertices) {
    VertexStream stream;
    stream.data = reinterpret_cast<const unsigned char*>(vertices.data());
    stream.stride = sizeof(Vertex);
    stream.count = int(vertices.size());
    stream.colorOffset = offsetof(Vertex, color);
    return stream;
}

DrawState noCulling() {
    DrawState state;
    state.cullMode = CullMode::None;
    return state;
}

RenderTarget drawn(const std::vector<Vertex>& vertices, const Matrix& transform = identityMatrix(),
                   Topology topology = Topology::TriangleList, int size = 20) {
    RenderTarget target(size, size, true);
    Pipeline pipeline;
    const int triangles =
        topology == Topology::TriangleList ? int(vertices.size()) / 3 : int(vertices.size()) - 2;
    DrawState state = noCulling();
    state.depthTest = true;
    pipeline.draw(target, state, transform, streamOf(vertices), topology, 0, triangles);
    return target;
}

TEST(Viewport, MapsClipSpaceToPixels) {
    // (0.5, 0.5) in clip space is pixel (15, 5) of a 20x20 target: X = (x + 1) * 10,
    // Y = (1 - y) * 10. A triangle 0.4 pixels around it covers that pixel only.
    const float d = 0.04f;
    const RenderTarget target = drawn({{0.5f - d, 0.5f + d, 0.5f, 0xFFFFFF},
                                       {0.5f + d, 0.5f + d, 0.5f, 0xFFFFFF},
                                       {0.5f, 0.5f - d, 0.5f, 0xFFFFFF}});
    EXPECT_EQ(countCovered(target), 1);
    EXPECT_EQ(target.color(15, 5), 0xFFFFFFu);
    EXPECT_EQ(target.depth(15, 5), 32768); // Z = z / w = 0.5
}

TEST(Transform, PositionsAreRowVectorsTimesTheMatrix) {
    // The bottom row translates; x feeds into y through element [0][1]; w = 2 halves both.
    Matrix m = identityMatrix();
    m.m[3][0] = 0.2f;
    m.m[0][1] = 1.0f;
    m.m[3][3] = 2.0f;
    // (0.2, 0.2, 1) -> (0.4, 0.4, 1, 2) -> x/w = y/w = 0.2 -> pixel (12, 8).
    const float d = 0.05f;
    const RenderTarget target = drawn({{0.2f - d, 0.2f - d, 1, 0xFFFFFF},
                                       {0.2f + d, 0.2f - d, 1, 0xFFFFFF},
                                       {0.2f, 0.2f + 2 * d, 1, 0xFFFFFF}},
                                      m);
    EXPECT_EQ(countCovered(target), 1);
    EXPECT_EQ(target.color(12, 8), 0xFFFFFFu);
}

// A triangle over the whole width whose depth runs along y, so that a plane at z = 0 or z = w
// cuts it along the row of pixel centres at Y = 10.
std::vector<Vertex> slopedTriangle(float zBottom, float zTop) {
    return {{-1, -1, zBottom, 0xFFFFFF}, {1, -1, zBottom, 0xFFFFFF}, {0, 1, zTop, 0xFFFFFF}};
}

std::vector<bool> rowsOf(const std::vector<bool>& pixels, int firstRow, int endRow) {
    std::vector<bool> kept = pixels;
    for (int i = 0; i < int(kept.size()); ++i) {
        const int row = i / 20;
        kept[i] = kept[i] && row >= firstRow && row < endRow;
    }
    return kept;
}

TEST(Clipping, NearAndFarPlanesCutAlongTheirLine) {
    const std::vector<bool> whole = coveredPixels(drawn(slopedTriangle(0.25f, 0.75f)));
    ASSERT_GT(countCovered(drawn(slopedTriangle(0.25f, 0.75f))), 150);

    // z = y / 2: the near plane keeps the top half (its cut is the bottom edge, rows 0..9).
    const RenderTarget nearCut = drawn(slopedTriangle(-0.5f, 0.5f));
    EXPECT_EQ(coveredPixels(nearCut), rowsOf(whole, 0, 10));
    EXPECT_EQ(nearCut.depth(10, 2), 26214); // y = 0.8, Z = 0.4

    // z = 1 + y / 2: the far plane keeps the bottom half (its cut is the top edge, rows 10..19).
    const RenderTarget farCut = drawn(slopedTriangle(0.5f, 1.5f));
    EXPECT_EQ(coveredPixels(farCut), rowsOf(whole, 10, 20));
    EXPECT_EQ(farCut.depth(10, 16), 45875); // y = -0.6, Z = 0.7
}

TEST(Clipping, TrianglesWhollyOutsideDrawNothing) {
    EXPECT_EQ(countCovered(drawn(slopedTriangle(-0.5f, -0.1f))), 0); // in front of the near plane
    EXPECT_EQ(countCovered(drawn(slopedTriangle(1.1f, 3.0f))), 0);   // behind the far plane
}

TEST(Clipping, PartBehindTheEyeIsNotMirrored) {
    // Clip space (x, y, z - 1, z): the eye looks along z with its near plane at z = 1. The third
    // corner is behind the eye; what is left is a trapezoid from (5, 15), (15, 15) up to
    // (17.5, 12.5), (2.5, 12.5): columns 3..16 of row 13 and 4..15 of row 14.
    Matrix projection = identityMatrix();
    projection.m[2][3] = 1;
    projection.m[3][2] = -1;
    projection.m[3][3] = 0;
    const RenderTarget target =
        drawn({{-1, -1, 2, 0xFFFFFF}, {1, -1, 2, 0xFFFFFF}, {0, 2, -2, 0xFFFFFF}}, projection);
    EXPECT_EQ(countCovered(target), 14 + 12);
    for (int x = 3; x < 17; ++x) {
        EXPECT_NE(target.color(x, 13), 0u) << x;
    }
    for (int x = 4; x < 16; ++x) {
        EXPECT_NE(target.color(x, 14), 0u) << x;
    }
}

// Two triangles making a square of half-size `extent` in clip space around the target, crossing
// its sides a little or far past them: clipped, they still cover every pixel once.
TEST(Clipping, HugeTrianglesCoverTheTargetOnce) {
    for (float extent : {1.5f, 40.0f, 1.0e6f}) {
        const Vertex a{-extent, -extent * 0.9f, 0.5f, 0xFF0000};
        const Vertex b{extent * 1.1f, -extent, 0.5f, 0xFF0000};
        const Vertex c{extent, extent, 0.5f, 0xFF0000};
        const Vertex d{-extent * 0.8f, extent * 1.2f, 0.5f, 0x00FF00};
        const RenderTarget first = drawn({a, b, c});
        const RenderTarget second = drawn({a, c, d});
        const std::vector<bool> one = coveredPixels(first), two = coveredPixels(second);
        for (std::size_t i = 0; i < one.size(); ++i) {
            EXPECT_NE(one[i], two[i]) << "extent " << extent << ", pixel " << i;
        }
    }
}

// The side planes run along the outer edges of the target's pixels, half a pixel outside the
// viewport's X = 0..W and Y = 0..H.
TEST(Clipping, TheSidesAreTheEdgesOfThePixels) {
    const Viewport viewport(20, 10);
    // In normalised device coordinates half a pixel is 1/20 across and 1/10 up and down.
    auto outcode = [&](float x, float y) { return viewport.outcodes(x, y, 0.5f, 1.0f); };
    EXPECT_EQ(outcode(-1.04f, 0), 0u);
    EXPECT_EQ(outcode(-1.06f, 0), unsigned(standin::raster::kOutsideLeft));
    EXPECT_EQ(outcode(0.94f, 0), 0u);
    EXPECT_EQ(outcode(0.96f, 0), unsigned(standin::raster::kOutsideRight));
    EXPECT_EQ(outcode(0, 1.09f), 0u);
    EXPECT_EQ(outcode(0, 1.11f), unsigned(standin::raster::kOutsideTop));
    EXPECT_EQ(outcode(0, -0.89f), 0u);
    EXPECT_EQ(outcode(0, -0.91f), unsigned(standin::raster::kOutsideBottom));
}

// Clipping decides what a triangle covers, not how it is shaded: a triangle reaching far past
// the target has the colours and depths of the planes through its own corners wherever it is
// drawn.
TEST(Clipping, ClippedTrianglesAreShadedFromTheirOwnCorners) {
    const std::vector<Vertex> vertices = {{-3.0f, 2.0f, 0.5f, 0xFF0000},
                                          {6.0f, 1.0f, 0.75f, 0x00FF00},
                                          {1.0f, -5.0f, 0.25f, 0x2040FF}};
    const RenderTarget clipped = drawn(vertices);

    // The same corners placed on the screen by hand and drawn without clipping.
    RenderTarget whole(20, 20, true);
    ScreenVertex screen[3];
    for (int i = 0; i < 3; ++i) {
        screen[i] = at(0, 0, vertices[i].color);
        screen[i].x = (double(vertices[i].x) + 1.0) * 10 * 256;
        screen[i].y = (1.0 - double(vertices[i].y)) * 10 * 256;
        screen[i].depth = vertices[i].z * 65535.0f;
    }
    DrawState state = noCulling();
    state.depthTest = true;
    standin::raster::drawTriangle(whole, state, screen[0], screen[1], screen[2]);
    int compared = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            if (clipped.color(x, y) != 0 && whole.color(x, y) != 0) {
                EXPECT_EQ(clipped.color(x, y), whole.color(x, y)) << x << ", " << y;
                EXPECT_EQ(clipped.depth(x, y), whole.depth(x, y)) << x << ", " << y;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 100);
}

TEST(Topology, StripsAndFansDrawWhatTheirListsDraw) {
    const Vertex p0{-0.9f, 0.8f, 0.2f, 0xFF0000}, p1{-0.7f, -0.9f, 0.4f, 0x00FF00};
    const Vertex p2{0.1f, 0.7f, 0.6f, 0x0000FF}, p3{0.3f, -0.6f, 0.3f, 0xFFFF00};
    const Vertex p4{0.9f, 0.9f, 0.5f, 0x00FFFF};
    auto pixels = [](const RenderTarget& target) {
        std::vector<std::uint32_t> all;
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                all.push_back(target.color(x, y));
            }
        }
        return all;
    };
    EXPECT_EQ(pixels(drawn({p0, p1, p2, p3, p4}, identityMatrix(), Topology::TriangleStrip)),
              pixels(drawn({p0, p1, p2, p2, p1, p3, p2, p3, p4})));
    EXPECT_EQ(pixels(drawn({p0, p1, p3, p4, p2}, identityMatrix(), Topology::TriangleFan)),
              pixels(drawn({p0, p1, p3, p0, p3, p4, p0, p4, p2})));
}

TEST(Topology, StripKeepsOneWindingForCulling) {
    // A strip whose triangles all run clockwise on the screen once every second one is turned.
    const std::vector<Vertex> strip = {{-0.8f, 0.8f, 0.5f, 0xFFFFFF},
                                       {0.8f, 0.8f, 0.5f, 0xFFFFFF},
                                       {-0.8f, -0.8f, 0.5f, 0xFFFFFF},
                                       {0.8f, -0.8f, 0.5f, 0xFFFFFF}};
    for (CullMode mode : {CullMode::Clockwise, CullMode::CounterClockwise}) {
        RenderTarget target(20, 20, false);
        DrawState state;
        state.cullMode = mode;
        Pipeline pipeline;
        pipeline.draw(target, state, identityMatrix(), streamOf(strip), Topology::TriangleStrip, 0,
                      2);
        EXPECT_EQ(countCovered(target), mode == CullMode::Clockwise ? 0 : 16 * 16);
    }
}

TEST(VertexStream, ConstantColourAndShortStreams) {
    std::vector<Vertex> vertices = slopedTriangle(0.5f, 0.5f);
    VertexStream stream = streamOf(vertices);
    stream.colorOffset = -1;
    stream.constantColor = 0xFF102030;
    RenderTarget target(20, 20, false);
    Pipeline pipeline;
    pipeline.draw(target, noCulling(), identityMatrix(), stream, Topology::TriangleList, 0, 1);
    EXPECT_EQ(target.color(10, 10), 0x102030u);

    RenderTarget untouched(20, 20, false);
    pipeline.draw(untouched, noCulling(), identityMatrix(), stream, Topology::TriangleList, 1, 1);
    pipeline.draw(untouched, noCulling(), identityMatrix(), stream, Topology::TriangleList, 0, 2);
    EXPECT_EQ(countCovered(untouched), 0);
}

// Vertices are read in blocks: the same triangles, from streams laid out in other ways, starting
// past the first vertex and ending in a part block, draw the same colours and depths.
TEST(VertexStream, EveryLayoutDrawsAlike) {
    std::vector<Vertex> vertices;
    for (int i = 0; i < 22; ++i) {
        vertices.push_back({float(i % 5) * 0.4f - 0.9f, float(i % 7) * 0.3f - 0.9f,
                            0.1f + float(i % 3) * 0.3f, 0x10305070u * std::uint32_t(i + 1)});
    }
    const int first = 1, triangles = 7; // vertices 1..21: five blocks of four and one more
    auto picture = [&](const VertexStream& stream) {
        RenderTarget target(24, 24, true);
        DrawState state = noCulling();
        state.depthTest = true;
        Pipeline pipeline;
        pipeline.draw(target, state, identityMatrix(), stream, Topology::TriangleList, first,
                      triangles);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                pixels.push_back(target.color(x, y));
                pixels.push_back(target.depth(x, y));
            }
        }
        return pixels;
    };
    const std::vector<std::uint32_t> packed = picture(streamOf(vertices));
    ASSERT_GT(countCovered(drawn(vertices, identityMatrix(), Topology::TriangleList, 24)), 100);

    // Colour apart from the position, with padding between.
    struct Spread {
        float x, y, z;
        float padding[2];
        std::uint32_t color;
    };
    std::vector<Spread> spread;
    for (const Vertex& v : vertices) {
        spread.push_back({v.x, v.y, v.z, {-1.0f, 7.0f}, v.color});
    }
    VertexStream spreadStream;
    spreadStream.data = reinterpret_cast<const unsigned char*>(spread.data());
    spreadStream.stride = sizeof(Spread);
    spreadStream.count = int(spread.size());
    spreadStream.colorOffset = offsetof(Spread, color);
    EXPECT_EQ(picture(spreadStream), packed);

    // Positions only, against the same vertices all in one colour.
    std::vector<float> positions;
    std::vector<Vertex> oneColour = vertices;
    for (Vertex& v : oneColour) {
        positions.insert(positions.end(), {v.x, v.y, v.z});
        v.color = 0xFF123456;
    }
    VertexStream positionStream;
    positionStream.data = reinterpret_cast<const unsigned char*>(positions.data());
    positionStream.stride = 3 * sizeof(float);
    positionStream.count = int(vertices.size());
    positionStream.constantColor = 0xFF123456;
    EXPECT_EQ(picture(positionStream), picture(streamOf(oneColour)));
}

} // namespace
