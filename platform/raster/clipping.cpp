// Sutherland-Hodgman clipping in clip space.
#include "raster/clipping.h"

#include <algorithm>

namespace standin::raster {
namespace {

// Clipping works in double precision: a corner cut from a very long edge would otherwise lose
// the few units that decide where it lands on the screen.
struct Corner {
    double x, y, z, w, red, green, blue;
};

Corner toCorner(const ClipVertex& v) {
    return {v.x, v.y, v.z, v.w, v.red, v.green, v.blue};
}

ClipVertex toClipVertex(const Corner& c) {
    return {float(c.x),   float(c.y),     float(c.z),   float(c.w),
            float(c.red), float(c.green), float(c.blue)};
}

// Signed distance to a plane of the view volume, positive inside.
double distance(const Corner& c, unsigned plane, const ClipBounds& bounds) {
    switch (plane) {
    case kOutsideNear:
        return c.z;
    case kOutsideFar:
        return c.w - c.z;
    case kOutsideLeft:
        return c.x + c.w * bounds.left;
    case kOutsideRight:
        return c.w * bounds.right - c.x;
    case kOutsideBottom:
        return c.y + c.w * bounds.bottom;
    default:
        return c.w * bounds.top - c.y;
    }
}

Corner between(const Corner& from, const Corner& to, double t) {
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(from.x, to.x),      mix(from.y, to.y),     mix(from.z, to.z),
            mix(from.w, to.w),      mix(from.red, to.red), mix(from.green, to.green),
            mix(from.blue, to.blue)};
}

// One Sutherland-Hodgman pass. New corners are always computed from the inside end of an edge
// towards its outside end, so that two triangles sharing the edge get the same point.
int clipAgainst(const Corner* in, int count, unsigned plane, const ClipBounds& bounds,
                Corner* out) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const Corner& current = in[i];
        const Corner& next = in[(i + 1) % count];
        const double currentDistance = distance(current, plane, bounds);
        const double nextDistance = distance(next, plane, bounds);
        const bool currentInside = currentDistance >= 0;
        const bool nextInside = nextDistance >= 0;
        if (currentInside) {
            out[kept++] = current;
        }
        if (currentInside && !nextInside) {
            out[kept++] =
                between(current, next, currentDistance / (currentDistance - nextDistance));
        } else if (!currentInside && nextInside) {
            out[kept++] = between(next, current, nextDistance / (nextDistance - currentDistance));
        }
    }
    return kept;
}

} // namespace

int clipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, unsigned planes,
                 const ClipBounds& bounds, ClipVertex (&corners)[kMaxClippedVertices]) {
    Corner polygon[kMaxClippedVertices] = {toCorner(a), toCorner(b), toCorner(c)};
    Corner scratch[kMaxClippedVertices];
    int count = 3;
    for (unsigned plane = kOutsideNear; plane <= kOutsideTop && count > 0; plane <<= 1) {
        if ((planes & plane) == 0) {
            continue;
        }
        count = clipAgainst(polygon, count, plane, bounds, scratch);
        std::copy(scratch, scratch + count, polygon);
    }
    for (int i = 0; i < count; ++i) {
        corners[i] = toClipVertex(polygon[i]);
    }
    return count;
}

} // namespace standin::raster
