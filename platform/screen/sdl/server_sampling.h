// How the X server's RENDER extension samples a picture that it scales with the nearest filter,
// in one direction, and the transform under which it picks exactly the stretch's pixels.
#pragma once

#include <cstdint>
#include <optional>

namespace standin::sdl::x11 {

// One direction of a scaling transform in RENDER's 16.16 fixed point: destination coordinate u
// maps to source coordinate u * scale + translation (both in units of 1/65536).
struct ServerScale {
    std::int32_t scale = 0;
    std::int32_t translation = 0;

    bool operator==(const ServerScale&) const = default;
};

// A transform under which the server takes the stretch's source pixel (raster::nearestSource)
// for every one of `destinationSize` pixels, with the most room on either side of the
// translation; none where 16.16 is too coarse for that (past some 750 pixels, for about half the
// sizes). Each scale tried costs a pass over the destination.
std::optional<ServerScale> serverScaleFor(int sourceSize, int destinationSize);

} // namespace standin::sdl::x11
