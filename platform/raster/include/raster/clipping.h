// Clip-space vertices, their outcodes, clipping a triangle against the view volume, and the
// viewport transform that snaps them to the screen.
#pragma once

#include "raster/simd.h"
#include "raster/triangle.h"

namespace standin::raster {

struct ClipVertex {
    float x = 0, y = 0, z = 0, w = 1;
    float red = 0, green = 0, blue = 0; // 0..255
};

// Planes a vertex lies outside of. Near and far are the view volume's (0 <= z <= w); the sides are
// the edges of the target's pixels (see ClipBounds).
enum OutsideBits : unsigned {
    kOutsideNear = 1u << 0,
    kOutsideFar = 1u << 1,
    kOutsideLeft = 1u << 2,
    kOutsideRight = 1u << 3,
    kOutsideBottom = 1u << 4,
    kOutsideTop = 1u << 5,
    kClipPlanes = (1u << 6) - 1,
    // Not a plane: the vertex cannot be placed on the screen (so neither can its triangle).
    kUnplaceable = 1u << 6,
};

// Where the four side planes lie, in units of w: -left w <= x <= right w, -bottom w <= y <= top w.
// They run along the outer edges of the target's pixels, X = -1/2 and W - 1/2, Y = -1/2 and
// H - 1/2 (the pixel centres lie on whole numbers), where an OpenGL pipeline's view volume ends.
// Triangles that cross them are clipped as such a pipeline clips them: the corners made by
// clipping, snapped, decide which pixels near the triangle's cut sides are covered.
struct ClipBounds {
    float left, right, bottom, top;
};

// A polygon clipped against up to six planes has at most nine corners.
inline constexpr int kMaxClippedVertices = 9;

// The viewport transform: X = (x/w + 1) * width/2, Y = (1 - y/w) * height/2, Z = z/w. x/w and y/w
// are single floats, as a hardware pipeline has them; X and Y are worked out from them exactly (in
// double precision), so that points placed symmetrically about the centre land symmetrically, and
// are snapped to 1/256 pixel only for coverage. Written once for single floats and for lanes, so
// that a corner made by clipping and an original vertex land on the screen by the very same
// arithmetic.
class Viewport {
  public:
    Viewport(int width, int height)
        : halfWidth_(width * 0.5f),
          halfHeight_(height * 0.5f), bounds_{1.0f + 1.0f / float(width),
                                              1.0f - 1.0f / float(width),
                                              1.0f - 1.0f / float(height),
                                              1.0f + 1.0f / float(height)} {}

    const ClipBounds& bounds() const { return bounds_; }

    // Planes the vertices lie outside of; a coordinate that is not a number counts as outside.
    template <class F> auto outcodes(F x, F y, F z, F w) const {
        return bitWhere(!(z >= 0), kOutsideNear) | bitWhere(!(z <= w), kOutsideFar) |
               bitWhere(!(x >= -bounds_.left * w), kOutsideLeft) |
               bitWhere(!(x <= bounds_.right * w), kOutsideRight) |
               bitWhere(!(y >= -bounds_.bottom * w), kOutsideBottom) |
               bitWhere(!(y <= bounds_.top * w), kOutsideTop);
    }

    // Normalised device coordinates x/w and y/w, depth scaled to 0..65535, and whether the vertex
    // can be placed at all (w > 0, on the screen within its limits, finite).
    template <class F>
    auto place(F x, F y, F z, F w, F& inverseW, F& ndcX, F& ndcY, F& depth) const {
        inverseW = 1.0f / w;
        ndcX = x * inverseW;
        ndcY = y * inverseW;
        depth = z * inverseW * 65535.0f;
        const F screenX = (ndcX + 1.0f) * halfWidth_ * float(kSubpixelScale);
        const F screenY = (1.0f - ndcY) * halfHeight_ * float(kSubpixelScale);
        constexpr float limit = float(kMaxScreenCoordinate) * kSubpixelScale;
        return (w > 0) & (screenX >= -limit) & (screenX <= limit) & (screenY >= -limit) &
               (screenY <= limit);
    }

    // The screen position, in 1/256 pixel, of normalised device coordinates widened to double
    // precision: (ndc + 1) * scaleX and (1 - ndc) * scaleY.
    double scaleX() const { return double(halfWidth_) * kSubpixelScale; }
    double scaleY() const { return double(halfHeight_) * kSubpixelScale; }

    // False for a vertex that cannot be placed on the screen.
    bool project(const ClipVertex& v, ScreenVertex& screen) const {
        float ndcX, ndcY;
        if (!place(v.x, v.y, v.z, v.w, screen.inverseW, ndcX, ndcY, screen.depth)) {
            return false;
        }
        screen.x = (double(ndcX) + 1.0) * scaleX();
        screen.y = (1.0 - double(ndcY)) * scaleY();
        screen.red = v.red;
        screen.green = v.green;
        screen.blue = v.blue;
        return true;
    }

  private:
    static unsigned bitWhere(bool condition, unsigned bit) { return condition ? bit : 0u; }
    static simd::Ints bitWhere(simd::Ints condition, unsigned bit) {
        return condition & std::int32_t(bit);
    }

    float halfWidth_;
    float halfHeight_;
    ClipBounds bounds_;
};

// Clips the triangle against the planes named in `planes` (outcode bits), the sides where
// `bounds` puts them, and returns the corners of what is left, in order.
int clipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, unsigned planes,
                 const ClipBounds& bounds, ClipVertex (&corners)[kMaxClippedVertices]);

} // namespace standin::raster
