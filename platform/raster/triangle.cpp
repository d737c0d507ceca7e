// Triangle setup: winding and culling, the covered pixels' bounds, the three edge functions in
// exact integer arithmetic, and the planes of depth and colour, handed to the pixel loops.
#include "raster/triangle.h"

#include "fill.h"
#include "raster/simd.h"

#include <algorithm>
#include <cmath>

namespace standin::raster {
namespace {

// A vertex's position snapped to whole units of 1/256 pixel.
struct Snapped {
    std::int32_t x;
    std::int32_t y;
};

Snapped snap(const ScreenVertex& v) {
    return {simd::roundToInt(v.x), simd::roundToInt(v.y)};
}

// The edge from `from` to `to` of a triangle that runs clockwise on the screen (y down).
Edge makeEdge(const Snapped& from, const Snapped& to) {
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    // The edge function at (256 i, 256 j) is 256 (j dx - i dy) + c. A pixel centre is covered
    // when it is positive, or zero on a top or a left edge.
    const std::int64_t c = std::int64_t{from.x} * dy - std::int64_t{from.y} * dx;
    // Not a top or a left edge; bitwise, since a branch here goes either way from edge to edge.
    const std::int64_t bias = (dy > 0) | ((dy == 0) & (dx <= 0));
    return {dx, dy, (bias - c + (kSubpixelScale - 1)) >> kSubpixelBits}; // divided, rounded up
}

// Planes through values at the three vertices, from the vertices' unsnapped positions, in
// double precision.
class PlaneBuilder {
  public:
    PlaneBuilder(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
        : ax_(a.x / kSubpixelScale), ay_(a.y / kSubpixelScale), e1x_((b.x - a.x) / kSubpixelScale),
          e1y_((b.y - a.y) / kSubpixelScale), e2x_((c.x - a.x) / kSubpixelScale),
          e2y_((c.y - a.y) / kSubpixelScale), inverseArea_(1.0 / (e1x_ * e2y_ - e2x_ * e1y_)) {}

    // Puts the planes' origin at pixel (x, y).
    void setOrigin(int x, int y) {
        toOriginX_ = x - ax_;
        toOriginY_ = y - ay_;
    }

    // The plane through the values at the three vertices, plus `bias`, with its origin at the
    // bounds' top-left pixel.
    PrecisePlane make(double atA, double atB, double atC, double bias = 0) const {
        const double d1 = atB - atA;
        const double d2 = atC - atA;
        const double perX = (d1 * e2y_ - d2 * e1y_) * inverseArea_;
        const double perY = (d2 * e1x_ - d1 * e2x_) * inverseArea_;
        return {atA + bias + perX * toOriginX_ + perY * toOriginY_, perX, perY};
    }

    // Whether the unsnapped positions still make a triangle (snapping can make one of a sliver).
    bool hasArea() const { return std::isfinite(inverseArea_); }

  private:
    double ax_, ay_;
    double e1x_, e1y_, e2x_, e2y_;
    double inverseArea_;
    double toOriginX_ = 0, toOriginY_ = 0;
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

// The depth and colour planes through the corners, and the fill.
void shadeTriangle(RenderTarget& target, const DrawState& state, TriangleSetup& setup,
                   const PlaneBuilder& planes, const ScreenVertex* const (&corners)[3]) {
    const ScreenVertex &a = *corners[0], &b = *corners[1], &c = *corners[2];
    const PrecisePlane depth = planes.make(a.depth, b.depth, c.depth, 0.5);
    setup.depth = {float(depth.at), float(depth.perX), float(depth.perY)};

    const bool flat = (a.red == b.red) & (a.red == c.red) & (a.green == b.green) &
                      (a.green == c.green) & (a.blue == b.blue) & (a.blue == c.blue);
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
        setup.channels[0] = planes.make(double(a.red) * a.inverseW, double(b.red) * b.inverseW,
                                        double(c.red) * c.inverseW);
        setup.channels[1] = planes.make(double(a.green) * a.inverseW, double(b.green) * b.inverseW,
                                        double(c.green) * c.inverseW);
        setup.channels[2] = planes.make(double(a.blue) * a.inverseW, double(b.blue) * b.inverseW,
                                        double(c.blue) * c.inverseW);
    }
    fillTriangle(target, state, setup);
}

// A triangle that has area only once snapped takes its planes from its snapped corners. Kept
// apart from drawTriangle, which would otherwise construct the corners for every triangle.
[[gnu::noinline]] void shadeFromSnapped(RenderTarget& target, const DrawState& state,
                                        TriangleSetup& setup, const ScreenVertex* const (&own)[3],
                                        const Snapped* const (&from)[3]) {
    ScreenVertex snapped[3];
    const ScreenVertex* corners[3];
    for (int i = 0; i < 3; ++i) {
        snapped[i] = *own[i];
        snapped[i].x = from[i]->x;
        snapped[i].y = from[i]->y;
        corners[i] = &snapped[i];
    }
    PlaneBuilder planes(snapped[0], snapped[1], snapped[2]);
    planes.setOrigin(setup.left, setup.top);
    shadeTriangle(target, state, setup, planes, corners);
}

} // namespace

void drawTriangle(RenderTarget& target, const DrawState& state, const ScreenVertex& a,
                  const ScreenVertex& first, const ScreenVertex& second,
                  const ScreenVertex* shading) {
    const Snapped sa = snap(a), sFirst = snap(first), sSecond = snap(second);
    // Twice the signed area, positive when the triangle runs clockwise on the screen.
    std::int64_t doubleArea = (std::int64_t{sFirst.x} - sa.x) * (std::int64_t{sSecond.y} - sa.y) -
                              (std::int64_t{sSecond.x} - sa.x) * (std::int64_t{sFirst.y} - sa.y);
    if (doubleArea == 0 || (state.cullMode == CullMode::CounterClockwise && doubleArea < 0) ||
        (state.cullMode == CullMode::Clockwise && doubleArea > 0)) {
        return;
    }
    const bool clockwise = doubleArea > 0;
    const ScreenVertex& b = clockwise ? first : second;
    const ScreenVertex& c = clockwise ? second : first;
    const Snapped& sb = clockwise ? sFirst : sSecond;
    const Snapped& sc = clockwise ? sSecond : sFirst;

    // The planes come from the corners given for shading, else from the triangle's own unsnapped
    // corners (set up first: the division takes a while).
    const ScreenVertex* corners[3] = {&a, &b, &c};
    if (shading) {
        corners[0] = &shading[0];
        corners[1] = &shading[1];
        corners[2] = &shading[2];
    }
    PlaneBuilder planes(*corners[0], *corners[1], *corners[2]);

    TriangleSetup setup;
    setup.left = std::max(0, ceilDiv256(std::min({sa.x, sb.x, sc.x})));
    setup.top = std::max(0, ceilDiv256(std::min({sa.y, sb.y, sc.y})));
    setup.right = std::min(target.width() - 1, floorDiv256(std::max({sa.x, sb.x, sc.x})));
    setup.bottom = std::min(target.height() - 1, floorDiv256(std::max({sa.y, sb.y, sc.y})));
    if (setup.left > setup.right || setup.top > setup.bottom) {
        return;
    }
    setup.edges[0] = makeEdge(sa, sb);
    setup.edges[1] = makeEdge(sb, sc);
    setup.edges[2] = makeEdge(sc, sa);
    if (!planes.hasArea()) {
        shadeFromSnapped(target, state, setup, {&a, &b, &c}, {&sa, &sb, &sc});
        return;
    }
    planes.setOrigin(setup.left, setup.top);
    shadeTriangle(target, state, setup, planes, corners);
}

} // namespace standin::raster
