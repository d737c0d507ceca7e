// The nearest-neighbour stretch that screens use to show a presented picture in a window.
#pragma once

#include "raster/image.h"

namespace standin::raster {

// Draws `source` scaled to fill `destination` (target coordinates; it may reach past the
// target), touching only pixels inside both `clip` and the target. Destination pixel d takes
// source pixel floor((d + 0.5) * sourceSize / destinationSize), in each direction. Empty
// sources or destinations draw nothing.
void stretch(const ImageView& source, const MutableImageView& target, const Rect& destination,
             const Rect& clip);

} // namespace standin::raster
