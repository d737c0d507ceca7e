// The path of a draw call: vertices transformed to clip space, triangles assembled, clipped,
// culled, and rasterized with depth into a render target.
#pragma once

#include "raster/clipping.h"
#include "raster/draw_state.h"
#include "raster/matrix.h"
#include "raster/render_target.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace standin::raster {

// Where the vertices are: each begins with its position as three floats, and holds its colour
// as 0xAARRGGBB at `colorOffset`; with no colour offset, every vertex has `constantColor`.
struct VertexStream {
    const unsigned char* data = nullptr;
    int stride = 0;
    int count = 0; // vertices the data holds
    int colorOffset = -1;
    std::uint32_t constantColor = 0xFFFFFFFF;
};

enum class Topology { TriangleList, TriangleStrip, TriangleFan };

// Vertices a topology needs for `triangles` triangles.
int verticesFor(Topology topology, int triangles);

class Pipeline {
  public:
    // Draws `triangles` triangles from vertex `first` on; nothing if the stream is too short.
    // Positions are transformed by `transform` (world x view x projection).
    void draw(RenderTarget& target, const DrawState& state, const Matrix& transform,
              const VertexStream& stream, Topology topology, int first, int triangles);

  private:
    // A vertex as the rasterizer takes it; its clip-space form is worked out again for the few
    // triangles that need clipping.
    struct Vertex {
        ScreenVertex screen;
        unsigned outcode = 0;
    };
    static_assert(offsetof(ScreenVertex, y) == offsetof(ScreenVertex, x) + sizeof(double) &&
                      offsetof(ScreenVertex, green) == offsetof(ScreenVertex, depth) + 12,
                  "a vertex's position and its next four fields are written in one piece each");

    // What the current draw reads its vertices from.
    struct Source {
        const Matrix& transform;
        const VertexStream& stream;
        int first;
    };

    void transformVertices(const Viewport& viewport, const Source& source, int count);
    void drawTriangle(RenderTarget& target, const DrawState& state, const Viewport& viewport,
                      const Source& source, int a, int b, int c);

    std::vector<Vertex> vertices_; // kept from draw to draw, so drawing does not allocate
};

} // namespace standin::raster
