// The X server's nearest-neighbour sampling (pixman's, which every X server with RENDER uses)
// and the search for a transform under which it agrees with the stretch.
#include "server_sampling.h"

#include <algorithm>
#include <array>
#include <limits>

#include "raster/stretch.h"

namespace standin::sdl::x11 {
namespace {

constexpr long long fixedOne = 65536;

// The rounded product of the scale and a pixel centre's half.
long long halfStep(long long scale) {
    return (scale * (fixedOne / 2) + fixedOne / 2) >> 16;
}

} // namespace

// The server takes source pixel floor((d * scale + half + translation - 1) / 65536) for
// destination pixel d: the pixel's centre goes through the transform, the product of its half
// rounded to a unit, and one unit is taken off before the fraction is dropped, so that a centre
// on the edge between two source pixels takes the first of them.
std::optional<ServerScale> serverScaleFor(int sourceSize, int destinationSize) {
    if (sourceSize <= 0 || destinationSize <= 0) {
        return std::nullopt;
    }
    // The scales nearest the true one first.
    const long long below = sourceSize * fixedOne / destinationSize;
    const std::array<long long, 6> scales = {below,     below + 1, below - 1,
                                             below + 2, below - 2, below + 3};
    for (const long long scale : scales) {
        if (scale <= 0 || scale > std::numeric_limits<std::int32_t>::max()) {
            continue;
        }
        // Destination pixel d takes the stretch's source pixel n when n * 65536 <= d * scale +
        // half + translation - 1 < (n + 1) * 65536: each pixel bounds the translation on both
        // sides.
        const long long half = halfStep(scale);
        long long lowest = std::numeric_limits<long long>::min();
        long long highest = std::numeric_limits<long long>::max();
        for (int d = 0; d < destinationSize && lowest <= highest; ++d) {
            const long long n = raster::nearestSource(d, sourceSize, destinationSize);
            lowest = std::max(lowest, n * fixedOne - d * scale - half + 1);
            highest = std::min(highest, (n + 1) * fixedOne - d * scale - half);
        }
        if (lowest <= highest) {
            return ServerScale{std::int32_t(scale), std::int32_t(lowest + (highest - lowest) / 2)};
        }
    }
    return std::nullopt;
}

} // namespace standin::sdl::x11
