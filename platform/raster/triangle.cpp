// Triangle setup: winding and culling, the covered pixels' bounds, the three edge functions in
// exact integer arithmetic, and the planes of depth and colour, handed to the pixel loops.
#include "raster/triangle.h"

#include "raster/fill.h"

#include <algorithm>

namespace standin::raster {
namespace {

// The edge from `from` to `to` of a triangle that runs clockwise on the screen (y down).
Edge makeEdge(const ScreenVertex& from, const ScreenVertex& to) {
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    // The edge function at (256 i, 256 j) is 256 (j dx - i dy) + c. A pixel centre is covered
    // when it is positive, or zero on a top or a left edge.
    const std::int64_t c = std::int64_t{from.x} * dy - std::int64_t{from.y} * dx;
    const bool topOrLeft = dy < 0 || (dy == 0 && dx > 0);
    const std::int64_t bias = topOrLeft ? 0 : 1;
    return {dx, dy, (bias - c + (kSubpixelScale - 1)) >> kSubpixelBits}; // divided, rounded up
}

class PlaneBuilder {
  public:
    PlaneBuilder(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                 std::int64_t doubleArea, int originX, int originY)
        : e1x_(double(b.x - a.x) / kSubpixelScale), e1y_(double(b.y - a.y) / kSubpixelScale),
          e2x_(double(c.x - a.x) / kSubpixelScale), e2y_(double(c.y - a.y) / kSubpixelScale),
          inverseArea_(double(kSubpixelScale) * kSubpixelScale / double(doubleArea)),
          toOriginX_(originX - double(a.x) / kSubpixelScale),
          toOriginY_(originY - double(a.y) / kSubpixelScale) {}

    // The plane through the values at the three vertices, plus `bias`.
    Plane make(double atA, double atB, double atC, double bias = 0) const {
        const double d1 = atB - atA;
        const double d2 = atC - atA;
        const double perX = (d1 * e2y_ - d2 * e1y_) * inverseArea_;
        const double perY = (d2 * e1x_ - d1 * e2x_) * inverseArea_;
        return {float(atA + bias + perX * toOriginX_ + perY * toOriginY_), float(perX),
                float(perY)};
    }

  private:
    double e1x_, e1y_, e2x_, e2y_;
    double inverseArea_;
    double toOriginX_, toOriginY_;
};

int floorDiv256(std::int32_t value) {
    return value >> kSubpixelBits;
}
int ceilDiv256(std::int32_t value) {
    return (value + kSubpixelScale - 1) >> kSubpixelBits;
}

std::uint32_t roundChannel(float value) {
    return std::uint32_t(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

} // namespace

void drawTriangle(RenderTarget& target, const DrawState& state, const ScreenVertex& a,
                  const ScreenVertex& first, const ScreenVertex& second) {
    // Twice the signed area, positive when the triangle runs clockwise on the screen.
    std::int64_t doubleArea = (std::int64_t{first.x} - a.x) * (std::int64_t{second.y} - a.y) -
                              (std::int64_t{second.x} - a.x) * (std::int64_t{first.y} - a.y);
    if (doubleArea == 0 || (state.cullMode == CullMode::CounterClockwise && doubleArea < 0) ||
        (state.cullMode == CullMode::Clockwise && doubleArea > 0)) {
        return;
    }
    const bool clockwise = doubleArea > 0;
    const ScreenVertex& b = clockwise ? first : second;
    const ScreenVertex& c = clockwise ? second : first;
    doubleArea = clockwise ? doubleArea : -doubleArea;

    TriangleSetup setup;
    setup.left = std::max(0, ceilDiv256(std::min({a.x, b.x, c.x})));
    setup.top = std::max(0, ceilDiv256(std::min({a.y, b.y, c.y})));
    setup.right = std::min(target.width() - 1, floorDiv256(std::max({a.x, b.x, c.x})));
    setup.bottom = std::min(target.height() - 1, floorDiv256(std::max({a.y, b.y, c.y})));
    if (setup.left > setup.right || setup.top > setup.bottom) {
        return;
    }
    setup.edges[0] = makeEdge(a, b);
    setup.edges[1] = makeEdge(b, c);
    setup.edges[2] = makeEdge(c, a);

    const PlaneBuilder planes(a, b, c, doubleArea, setup.left, setup.top);
    setup.depth = planes.make(a.depth, b.depth, c.depth, 0.5);

    const bool flat = a.red == b.red && a.red == c.red && a.green == b.green &&
                      a.green == c.green && a.blue == b.blue && a.blue == c.blue;
    if (flat) {
        setup.shading = Shading::Flat;
        setup.flatColor =
            roundChannel(a.red) << 16 | roundChannel(a.green) << 8 | roundChannel(a.blue);
    } else if (a.inverseW == b.inverseW && a.inverseW == c.inverseW) {
        setup.shading = Shading::Affine;
        setup.channels[0] = planes.make(a.red, b.red, c.red, 0.5);
        setup.channels[1] = planes.make(a.green, b.green, c.green, 0.5);
        setup.channels[2] = planes.make(a.blue, b.blue, c.blue, 0.5);
    } else {
        setup.shading = Shading::Perspective;
        setup.inverseW = planes.make(a.inverseW, b.inverseW, c.inverseW);
        setup.channels[0] = planes.make(a.red * a.inverseW, b.red * b.inverseW, c.red * c.inverseW);
        setup.channels[1] =
            planes.make(a.green * a.inverseW, b.green * b.inverseW, c.green * c.inverseW);
        setup.channels[2] =
            planes.make(a.blue * a.inverseW, b.blue * b.inverseW, c.blue * c.inverseW);
    }
    fillTriangle(target, state, setup);
}

} // namespace standin::raster
