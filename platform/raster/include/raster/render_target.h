// The buffers a device draws into: colour in X8R8G8B8 and an optional 16-bit depth buffer.
#pragma once

#include "raster/image.h"

#include <cstdint>
#include <vector>

namespace standin::raster {

// The rasterizer works on blocks of pixels, four columns wide and one or two rows high, that lie
// within a row. Rows are padded to a multiple of four pixels and there is a spare row below the
// last, so that a block never reaches past the buffers; what lands in the padding is never shown.
inline constexpr int kBlockWidth = 4;

// The largest width or height a target may have: screen positions then fit the rasterizer's
// fixed-point arithmetic with room to spare.
inline constexpr int kMaxTargetSize = 8192;

class RenderTarget {
  public:
    // Colour starts black, depth at its far value.
    RenderTarget(int width, int height, bool hasDepth);

    int width() const { return width_; }
    int height() const { return height_; }
    int pitch() const { return pitch_; } // in pixels, for colour and depth alike
    bool hasDepth() const { return !depth_.empty(); }
    Rect bounds() const { return {0, 0, width_, height_}; }

    std::uint32_t* colorRow(int y) { return color_.data() + std::size_t(y) * pitch_; }
    const std::uint32_t* colorRow(int y) const { return color_.data() + std::size_t(y) * pitch_; }
    std::uint16_t* depthRow(int y) { return depth_.data() + std::size_t(y) * pitch_; }
    const std::uint16_t* depthRow(int y) const { return depth_.data() + std::size_t(y) * pitch_; }

    std::uint32_t color(int x, int y) const { return colorRow(y)[x]; }
    std::uint16_t depth(int x, int y) const { return depthRow(y)[x]; }

    ImageView colorView() const { return {color_.data(), width_, height_, pitch_}; }
    MutableImageView mutableColorView() { return {color_.data(), width_, height_, pitch_}; }

  private:
    int width_;
    int height_;
    int pitch_;
    std::vector<std::uint32_t> color_;
    std::vector<std::uint16_t> depth_;
};

} // namespace standin::raster
