// Rasterizing one triangle in screen space: coverage by the top-left rule on snapped positions,
// the depth test, and perspective-correct Gouraud colour.
#pragma once

#include "raster/draw_state.h"
#include "raster/render_target.h"

#include <cstdint>

namespace standin::raster {

// Sub-pixel precision of screen positions: 1/256 of a pixel.
inline constexpr int kSubpixelBits = 8;
inline constexpr int kSubpixelScale = 1 << kSubpixelBits;

// Screen positions must stay within this many pixels of the origin, in both directions.
inline constexpr int kMaxScreenCoordinate = 16384;

struct ScreenVertex {
    std::int32_t x = 0; // in 1/256 pixel, pixel centres on multiples of 256
    std::int32_t y = 0;
    float depth = 0;    // z/w scaled to 0..65535
    float inverseW = 1; // 1/w, for perspective-correct colour
    float red = 0;      // 0..255
    float green = 0;
    float blue = 0;
};

// Draws the triangle, or nothing when it has no area or the cull mode removes it.
void drawTriangle(RenderTarget& target, const DrawState& state, const ScreenVertex& a,
                  const ScreenVertex& b, const ScreenVertex& c);

} // namespace standin::raster
