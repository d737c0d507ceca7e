// Plain views of 32-bit pixel rectangles, shared by the rasterizer, the stretch and the screens.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace standin::raster {

// Pixels in X8R8G8B8, rows from the top, `pitch` pixels apart.
struct ImageView {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

// Copies the view's pixels into `to`, rows packed one after another (a pitch of `width`).
inline void copyPixels(const ImageView& from, std::vector<std::uint32_t>& to) {
    to.resize(std::size_t(std::max(from.width, 0)) * std::size_t(std::max(from.height, 0)));
    for (int y = 0; y < from.height; ++y) {
        std::copy_n(from.pixels + std::ptrdiff_t(y) * from.pitch, from.width,
                    to.data() + std::ptrdiff_t(y) * from.width);
    }
}

struct MutableImageView {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

// A half-open rectangle: columns left..right-1, rows top..bottom-1.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

inline Rect intersect(const Rect& a, const Rect& b) {
    return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
            a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

} // namespace standin::raster
