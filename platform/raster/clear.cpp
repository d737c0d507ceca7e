// Clearing colour and depth.
#include "raster/clear.h"

#include "raster/simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace standin::raster {
namespace {

// Values whose bytes are all alike (black, the far depth) go to memset; others are written a
// vector block at a time, since std::fill_n is not vectorised at the build's optimisation level.
template <class T> void fillSpan(T* out, std::size_t count, T value) {
    const unsigned char low = static_cast<unsigned char>(value);
    if (value == T(low * (T(-1) / 0xFF))) {
        std::memset(out, low, count * sizeof(T));
        return;
    }
    constexpr std::size_t perBlock = sizeof(simd::Ints) / sizeof(T);
    T pattern[perBlock];
    std::fill_n(pattern, perBlock, value);
    std::size_t i = 0;
    for (; i + perBlock <= count; i += perBlock) {
        std::memcpy(out + i, pattern, sizeof pattern);
    }
    std::fill_n(out + i, count - i, value);
}

// Clears rows top..bottom-1, columns left..right-1 of a buffer; a rectangle of whole rows is
// filled as one span, padding included.
template <class T> void fill(T* rows, int pitch, const Rect& area, int width, T value) {
    if (area.empty()) {
        return;
    }
    if (area.left == 0 && area.right == width) {
        fillSpan(rows + std::size_t(area.top) * pitch, std::size_t(area.height()) * pitch, value);
        return;
    }
    for (int y = area.top; y < area.bottom; ++y) {
        fillSpan(rows + std::size_t(y) * pitch + area.left, std::size_t(area.width()), value);
    }
}

} // namespace

std::uint16_t depthValue(float z) {
    const double clamped = std::clamp(double{z}, 0.0, 1.0);
    return static_cast<std::uint16_t>(std::floor(clamped * 65535.0 + 0.5));
}

void clearColor(RenderTarget& target, const Rect& area, std::uint32_t color) {
    fill(target.colorRow(0), target.pitch(), intersect(area, target.bounds()), target.width(),
         color);
}

void clearDepth(RenderTarget& target, const Rect& area, std::uint16_t depth) {
    if (!target.hasDepth()) {
        return;
    }
    fill(target.depthRow(0), target.pitch(), intersect(area, target.bounds()), target.width(),
         depth);
}

} // namespace standin::raster
