// Small helpers for the rasterizer's tests: vertices in whole or sub-pixel screen positions, and
// reading which pixels a draw touched.
#pragma once

#include "raster/render_target.h"
#include "raster/triangle.h"

#include <cstdint>
#include <vector>

namespace raster_test {

using standin::raster::RenderTarget;
using standin::raster::ScreenVertex;

// A vertex at (x, y) given in 1/256 pixel.
inline ScreenVertex at(std::int32_t x, std::int32_t y, std::uint32_t color = 0xFFFFFF) {
    ScreenVertex v;
    v.x = x;
    v.y = y;
    v.red = float((color >> 16) & 0xFF);
    v.green = float((color >> 8) & 0xFF);
    v.blue = float(color & 0xFF);
    return v;
}

// A vertex at pixel position (x, y).
inline ScreenVertex atPixel(double x, double y, std::uint32_t color = 0xFFFFFF) {
    return at(std::int32_t(x * 256), std::int32_t(y * 256), color);
}

// Pixels whose colour is not black, row by row.
inline std::vector<bool> coveredPixels(const RenderTarget& target) {
    std::vector<bool> covered;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            covered.push_back(target.color(x, y) != 0);
        }
    }
    return covered;
}

inline int countCovered(const RenderTarget& target) {
    int count = 0;
    for (bool covered : coveredPixels(target)) {
        count += covered;
    }
    return count;
}

} // namespace raster_test
