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

// Planes a vertex lies outside of. Near and far are the view volume's (0 <= z <= w); the side
// bits mean outside a guard band around -w <= x, y <= w, inside which triangles are left to the
// rasterizer's own bounds.
enum OutsideBits : unsigned {
    kOutsideNear = 1u << 0,
    kOutsideFar = 1u << 1,
    kOutsideLeft = 1u << 2,
    kOutsideRight = 1u << 3,
    kOutsideBottom = 1u << 4,
    kOutsideTop = 1u << 5,
};

// A polygon clipped against up to six planes has at most nine corners.
inline constexpr int kMaxClippedVertices = 9;

// The viewport transform: X = (x/w + 1) * width/2, Y = (1 - y/w) * height/2, Z = z/w, with X
// and Y snapped to 1/256 pixel. Written once for single floats and for lanes, so that a corner
// made by clipping and an original vertex land on the screen by the very same arithmetic.
class Viewport {
  public:
    Viewport(int width, int height)
        : halfWidth_(width * 0.5f), halfHeight_(height * 0.5f),
          guardX_(1.0f + 2.0f * kGuardBandPixels / float(width)),
          guardY_(1.0f + 2.0f * kGuardBandPixels / float(height)) {}

    // Planes the vertices lie outside of; a coordinate that is not a number counts as outside.
    template <class F> auto outcodes(F x, F y, F z, F w) const {
        return bitWhere(!(z >= 0), kOutsideNear) | bitWhere(!(z <= w), kOutsideFar) |
               bitWhere(!(x >= -guardX_ * w), kOutsideLeft) |
               bitWhere(!(x <= guardX_ * w), kOutsideRight) |
               bitWhere(!(y >= -guardY_ * w), kOutsideBottom) |
               bitWhere(!(y <= guardY_ * w), kOutsideTop);
    }

    // Screen position in 1/256 pixel before rounding, depth scaled to 0..65535, and whether the
    // vertex can be placed at all (w > 0, in range, finite).
    template <class F>
    auto place(F x, F y, F z, F w, F& inverseW, F& screenX, F& screenY, F& depth) const {
        inverseW = 1.0f / w;
        screenX = (x * inverseW + 1.0f) * halfWidth_ * float(kSubpixelScale);
        screenY = (1.0f - y * inverseW) * halfHeight_ * float(kSubpixelScale);
        depth = z * inverseW * 65535.0f;
        constexpr float limit = float(kMaxScreenCoordinate) * kSubpixelScale;
        return (w > 0) & (screenX >= -limit) & (screenX <= limit) & (screenY >= -limit) &
               (screenY <= limit);
    }

    // False for a vertex that cannot be placed on the screen.
    bool project(const ClipVertex& v, ScreenVertex& screen) const {
        float x, y;
        if (!place(v.x, v.y, v.z, v.w, screen.inverseW, x, y, screen.depth)) {
            return false;
        }
        screen.x = simd::roundToInt(x);
        screen.y = simd::roundToInt(y);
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

    // How far screen positions may reach past the target before triangles are clipped at its
    // sides.
    static constexpr float kGuardBandPixels = 4096;

    float halfWidth_;
    float halfHeight_;
    float guardX_; // the guard band's half extent, in units of w
    float guardY_;
};

// Clips the triangle against the planes named in `planes` (outcode bits; a side bit clips
// against the side itself) and returns the corners of what is left, in order.
int clipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, unsigned planes,
                 ClipVertex (&corners)[kMaxClippedVertices]);

} // namespace standin::raster
