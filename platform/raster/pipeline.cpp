// Vertex processing and primitive assembly for triangle lists, strips and fans.
#include "raster/pipeline.h"

#include "raster/simd.h"

#include <algorithm>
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
// for lanes alike, with the same arithmetic.
template <class F, class I>
void toClipSpace(const Matrix& transform, F x, F y, F z, I color, F (&clip)[4], F (&channels)[3]) {
    const auto& m = transform.m;
    for (int column = 0; column < 4; ++column) {
        clip[column] = x * m[0][column] + y * m[1][column] + z * m[2][column] + m[3][column];
    }
    channels[0] = channel((color >> 16) & 0xFF);
    channels[1] = channel((color >> 8) & 0xFF);
    channels[2] = channel(color & 0xFF);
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

// Vertices are transformed a block of lanes at a time; a short last block repeats its last
// vertex in the lanes it does not fill.
void Pipeline::transformVertices(const Viewport& viewport, const Source& source, int count) {
    using simd::Floats;
    using simd::Ints;
    if (vertices_.size() < std::size_t(count)) {
        vertices_.resize(count);
    }
    for (int block = 0; block < count; block += simd::kLanes) {
        Floats x, y, z;
        Ints color;
        for (int lane = 0; lane < simd::kLanes; ++lane) {
            float position[3];
            std::uint32_t diffuse;
            readVertex(source.stream, source.first + std::min(block + lane, count - 1), position,
                       diffuse);
            x[lane] = position[0];
            y[lane] = position[1];
            z[lane] = position[2];
            color[lane] = std::int32_t(diffuse);
        }
        Floats clip[4], channels[3];
        toClipSpace(source.transform, x, y, z, color, clip, channels);
        Floats inverseW, screenX, screenY, depth;
        const Ints placed =
            viewport.place(clip[0], clip[1], clip[2], clip[3], inverseW, screenX, screenY, depth);
        // A vertex inside every plane that still cannot be placed is left to clipping, which
        // drops it.
        const Ints outcodes = viewport.outcodes(clip[0], clip[1], clip[2], clip[3]);
        const Ints outside = outcodes | (~placed & (outcodes == 0) & std::int32_t(kOutsideNear));
        const Ints snappedX = simd::roundToInts(screenX);
        const Ints snappedY = simd::roundToInts(screenY);

        for (int lane = 0; lane < simd::kLanes && block + lane < count; ++lane) {
            Vertex& vertex = vertices_[block + lane];
            vertex.screen = {snappedX[lane],    snappedY[lane],    depth[lane],      inverseW[lane],
                             channels[0][lane], channels[1][lane], channels[2][lane]};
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
    if (first.outcode & second.outcode & third.outcode) {
        return; // wholly outside one plane
    }
    ClipVertex corners[3];
    for (int i = 0; i < 3; ++i) {
        float position[3], clip[4], channels[3];
        std::uint32_t color;
        readVertex(source.stream, source.first + (i == 0 ? a : i == 1 ? b : c), position, color);
        toClipSpace(source.transform, position[0], position[1], position[2], color, clip, channels);
        corners[i] = {clip[0], clip[1], clip[2], clip[3], channels[0], channels[1], channels[2]};
    }
    ClipVertex clipped[kMaxClippedVertices];
    const int count = clipTriangle(corners[0], corners[1], corners[2], outside, clipped);
    ScreenVertex screen[kMaxClippedVertices];
    for (int i = 0; i < count; ++i) {
        if (!viewport.project(clipped[i], screen[i])) {
            return;
        }
    }
    for (int i = 2; i < count; ++i) {
        raster::drawTriangle(target, state, screen[0], screen[i - 1], screen[i]);
    }
}

} // namespace standin::raster
