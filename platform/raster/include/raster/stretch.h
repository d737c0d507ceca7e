// The nearest-neighbour stretch that screens use to show a presented picture in a window.
#pragma once

#include "raster/image.h"

namespace standin::raster {

// The source pixel that the stretch puts at destination pixel `offset` (from the destination's
// start): floor((offset + 0.5) * sourceSize / destinationSize), for a non-empty destination.
inline int nearestSource(long long offset, int sourceSize, int destinationSize) {
    return int((2 * offset + 1) * sourceSize / (2LL * destinationSize));
}

// Draws `source` scaled to fill `destination` (target coordinates; it may reach past the
// target), touching only pixels inside both `clip` and the target. Destination pixel d takes
// source pixel floor((d + 0.5) * sourceSize / destinationSize), in each direction. Empty
// sources or destinations draw nothing.
void stretch(const ImageView& source, const MutableImageView& target, const Rect& destination,
             const Rect& clip);

} // namespace standin::raster
