// The pixel loops at eight lanes, for processors with AVX2. Everything shared with other files
// is included before the target switch, so that only this file's own loops use AVX2.
#include "fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#define STANDIN_SIMD_AVX2 1
#define STANDIN_FILL_FUNCTION fillTriangleAvx2
#include "fill_loops.h"

#if defined(__clang__)
#pragma clang attribute pop
#endif

#else

namespace standin::raster {

void fillTriangleAvx2(RenderTarget& target, const DrawState& state, const TriangleSetup& setup) {
    fillTrianglePortable(target, state, setup);
}

} // namespace standin::raster

#endif
