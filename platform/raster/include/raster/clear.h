// Clearing a render target's colour or depth inside a rectangle.
#pragma once

#include "raster/image.h"
#include "raster/render_target.h"

#include <cstdint>

namespace standin::raster {

// The 16-bit depth of a depth value in 0..1: round(z * 65535), clamped to that range.
std::uint16_t depthValue(float z);

// Both fill the part of `area` that lies inside the target.
void clearColor(RenderTarget& target, const Rect& area, std::uint32_t color);
void clearDepth(RenderTarget& target, const Rect& area, std::uint16_t depth);

} // namespace standin::raster
