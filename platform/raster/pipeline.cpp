// Vertex processing and primitive assembly for triangle lists, strips and fans.
#include "raster/pipeline.h"

#include "raster/simd.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace standin::raster {

int verticesFor(Topology topology, int triangles) {
    if (triangles <= 0) {
        return 0;
    }
    return topology == Topology::TriangleList ? triangles * 3 : triangles + 2;
}

namespace {

// Position and colour of vertex `index` of the stream.
void readVertex(const VertexStream& stream, int index, float (&position)[3], std::uint32_t& color) {
    const unsigned char* data = stream.data + std::size_t(index) * stream.stride;
    std::memcpy(position, data, sizeof position);
    color = stream.constantColor;
    if (stream.colorOffset >= 0) {
        std::memcpy(&color, data + stream.colorOffset, sizeof color);
    }
}

float channel(std::uint32_t value) {
    return float(value);
}
simd::Floats channel(simd::Ints value) {
    return simd::toFloats(value);
}

// The row vector (x, y, z, 1) times the matrix, and the colour's channels: for single floats and
// for lanes alike, with the same arithmetic. `m` holds the matrix's entries as floats, or each
// spread over the lanes.
template <class F, class I, class Entries>
void toClipSpace(const Entries& m, F x, F y, F z, I color, F (&clip)[4], F (&channels)[3]) {
    // Written out: a loop here is kept as one, with a branch per column.
    clip[0] = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    clip[1] = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    clip[2] = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    clip[3] = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    channels[0] = channel((color >> 16) & 0xFF);
    channels[1] = channel((color >> 8) & 0xFF);
    channels[2] = channel(color & 0xFF);
}

// The corner of a convex polygon from which a fan has the smallest bounds in all.
int fanApex(const ScreenVertex* corners, int count) {
    int best = 0;
    double bestArea = 0;
    for (int apex = 0; apex < count; ++apex) {
        double area = 0;
        for (int i = 2; i < count; ++i) {
            const ScreenVertex* v[3] = {&corners[apex], &corners[(apex + i - 1) % count],
                                        &corners[(apex + i) % count]};
            const double width =
                std::max({v[0]->x, v[1]->x, v[2]->x}) - std::min({v[0]->x, v[1]->x, v[2]->x});
            const double height =
                std::max({v[0]->y, v[1]->y, v[2]->y}) - std::min({v[0]->y, v[1]->y, v[2]->y});
            area += width * height;
        }
        if (apex == 0 || area < bestArea) {
            best = apex;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

void Pipeline::draw(RenderTarget& target, const DrawState& state, const Matrix& transform,
                    const VertexStream& stream, Topology topology, int first, int triangles) {
    const int count = verticesFor(topology, triangles);
    if (count == 0 || first < 0 || first > stream.count || count > stream.count - first) {
        return;
    }
    const Viewport viewport(target.width(), target.height());
    const Source source{transform, stream, first};
    transformVertices(viewport, source, count);

    for (int t = 0; t < triangles; ++t) {
        switch (topology) {
        case Topology::TriangleList:
            drawTriangle(target, state, viewport, source, 3 * t, 3 * t + 1, 3 * t + 2);
            break;
        case Topology::TriangleStrip:
            // Every second triangle of a strip is turned round to keep the strip's winding.
            if (t % 2 == 0) {
                drawTriangle(target, state, viewport, source, t, t + 1, t + 2);
            } else {
                drawTriangle(target, state, viewport, source, t + 1, t, t + 2);
            }
            break;
        case Topology::TriangleFan:
            drawTriangle(target, state, viewport, source, 0, t + 1, t + 2);
            break;
        }
    }
}

namespace {

// Four vectors of four lanes turned so that lane j of vector i becomes lane i of vector j.
void transpose(simd::Floats (&rows)[4]) {
    using simd::Floats;
    const Floats low01 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5);
    const Floats high01 = __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
    const Floats low23 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5);
    const Floats high23 = __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
    rows[0] = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
    rows[1] = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
    rows[2] = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
    rows[3] = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
}

} // namespace

// Vertices are transformed four at a time: their first 16 bytes are read as four rows and
// turned into lanes of x, y, z (and the colour, where it follows the position); a short last
// block repeats its last vertex in the lanes it does not fill.
void Pipeline::transformVertices(const Viewport& placement, const Source& source, int count) {
    using simd::Floats;
    using simd::Ints;
    static_assert(simd::kLanes == 4, "the vertex side runs at the portable width");
    if (vertices_.size() < std::size_t(count)) {
        vertices_.resize(count);
    }
    // Copied out: the vertices written below could alias them, so the compiler would otherwise
    // load them again for every block.
    const Viewport viewport = placement;
    const VertexStream stream = source.stream;
    Vertex* const vertices = vertices_.data();
    const unsigned char* data = stream.data + std::size_t(source.first) * stream.stride;
    const bool wholeRows = stream.stride >= int(sizeof(Floats));
    const bool colorInRow = wholeRows && stream.colorOffset == 3 * int(sizeof(float));
    // The matrix's entries spread over the lanes once per draw, each copied as it is (a -0 too).
    Floats transform[4][4];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            for (int lane = 0; lane < simd::kLanes; ++lane) {
                transform[row][column][lane] = source.transform.m[row][column];
            }
        }
    }
    for (int block = 0; block < count; block += simd::kLanes) {
        Floats rows[4];
        const unsigned char* lanes[4];
        for (int lane = 0; lane < 4; ++lane) {
            lanes[lane] = data + std::size_t(std::min(block + lane, count - 1)) * stream.stride;
        }
        if (wholeRows) {
            for (int lane = 0; lane < 4; ++lane) {
                std::memcpy(&rows[lane], lanes[lane], sizeof(Floats));
            }
        } else {
            for (int lane = 0; lane < 4; ++lane) {
                rows[lane] = Floats{};
                std::memcpy(&rows[lane], lanes[lane], 3 * sizeof(float));
            }
        }
        transpose(rows);
        Ints color = simd::splat(std::int32_t(stream.constantColor));
        if (colorInRow) {
            color = Ints(rows[3]);
        } else if (stream.colorOffset >= 0) {
            for (int lane = 0; lane < 4; ++lane) {
                // Clang takes no address of a vector's element.
                std::int32_t value;
                std::memcpy(&value, lanes[lane] + stream.colorOffset, sizeof value);
                color[lane] = value;
            }
        }

        Floats clip[4], channels[3];
        toClipSpace(transform, rows[0], rows[1], rows[2], color, clip, channels);
        Floats inverseW, ndcX, ndcY, depth;
        const Ints placed =
            viewport.place(clip[0], clip[1], clip[2], clip[3], inverseW, ndcX, ndcY, depth);
        // A vertex inside every plane that still cannot be placed is left to clipping, which
        // drops it.
        const Ints outcodes = viewport.outcodes(clip[0], clip[1], clip[2], clip[3]);
        const Ints outside = outcodes | (~placed & (outcodes == 0) & std::int32_t(kOutsideNear)) |
                             (~placed & std::int32_t(kUnplaceable));
        // The same arithmetic as Viewport::project.
        using simd::Doubles;
        const Doubles screenX = (__builtin_convertvector(ndcX, Doubles) + 1.0) * viewport.scaleX();
        const Doubles screenY = (1.0 - __builtin_convertvector(ndcY, Doubles)) * viewport.scaleY();

        // Each vertex written in four pieces: its position, four floats, its blue, its outcode.
        Floats fields[4] = {depth, inverseW, channels[0], channels[1]};
        transpose(fields);
        const int filled = std::min(simd::kLanes, count - block);
        for (int lane = 0; lane < filled; ++lane) {
            Vertex& vertex = vertices[block + lane];
            const double position[2] = {screenX[lane], screenY[lane]};
            std::memcpy(&vertex.screen.x, position, sizeof position);
            std::memcpy(&vertex.screen.depth, &fields[lane], sizeof(Floats));
            vertex.screen.blue = channels[2][lane];
            vertex.outcode = unsigned(outside[lane]);
        }
    }
}

void Pipeline::drawTriangle(RenderTarget& target, const DrawState& state, const Viewport& viewport,
                            const Source& source, int a, int b, int c) {
    const Vertex& first = vertices_[a];
    const Vertex& second = vertices_[b];
    const Vertex& third = vertices_[c];
    const unsigned outside = first.outcode | second.outcode | third.outcode;
    if (outside == 0) {
        raster::drawTriangle(target, state, first.screen, second.screen, third.screen);
        return;
    }
    if (first.outcode & second.outcode & third.outcode & kClipPlanes) {
        return; // wholly outside one plane
    }
    ClipVertex corners[3];
    for (int i = 0; i < 3; ++i) {
        float position[3], clip[4], channels[3];
        std::uint32_t color;
        readVertex(source.stream, source.first + (i == 0 ? a : i == 1 ? b : c), position, color);
        toClipSpace(source.transform.m, position[0], position[1], position[2], color, clip,
                    channels);
        corners[i] = {clip[0], clip[1], clip[2], clip[3], channels[0], channels[1], channels[2]};
    }
    ClipVertex clipped[kMaxClippedVertices];
    const int count = clipTriangle(corners[0], corners[1], corners[2], outside & kClipPlanes,
                                   viewport.bounds(), clipped);
    ScreenVertex screen[kMaxClippedVertices];
    for (int i = 0; i < count; ++i) {
        if (!viewport.project(clipped[i], screen[i])) {
            return;
        }
    }
    // Clipping decides what is covered; where the triangle's own corners can be placed, its
    // colour and depth come from them.
    const ScreenVertex own[3] = {first.screen, second.screen, third.screen};
    const ScreenVertex* shading = outside & kUnplaceable ? nullptr : own;
    // The polygon is drawn as a fan. Which corner the fan starts from changes nothing drawn (the
    // shared sides follow the top-left rule, the planes are the triangle's), only the work: the
    // corner whose triangles have the smallest bounds in all, so that no long sliver sweeps the
    // whole target.
    const int apex = fanApex(screen, count);
    for (int i = 2; i < count; ++i) {
        raster::drawTriangle(target, state, screen[apex], screen[(apex + i - 1) % count],
                             screen[(apex + i) % count], shading);
    }
}

} // namespace standin::raster
