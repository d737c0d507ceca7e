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

// A vertex on the screen. Its position is kept as the viewport transform gives it: coverage takes
// it snapped to whole units of 1/256 pixel (to the nearest, ties to even), the colour planes take
// it as it is, so that colour follows the vertices' true positions rather than the snapped ones.
struct ScreenVertex {
    double x = 0; // in 1/256 pixel, pixel centres on multiples of 256
    double y = 0;
    float depth = 0;    // z/w scaled to 0..65535
    float inverseW = 1; // 1/w, for perspective-correct colour
    float red = 0;      // 0..255
    float green = 0;
    float blue = 0;
};

// Draws the triangle, or nothing when it has no area or the cull mode removes it. Its depth and
// colour come from the planes through the three corners `shading` points to, when given (those of
// the triangle that clipping cut this one from: clipping decides what is covered, not how it is
// shaded), else through its own.
void drawTriangle(RenderTarget& target, const DrawState& state, const ScreenVertex& a,
                  const ScreenVertex& b, const ScreenVertex& c,
                  const ScreenVertex* shading = nullptr);

} // namespace standin::raster
