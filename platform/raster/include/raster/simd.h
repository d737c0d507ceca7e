// Vectors for the pixel loops: GCC and Clang vector extensions for arithmetic, SSE2 or AVX2 for
// the conversions, packing and memory access that the portable forms compile poorly. A block of
// lanes covers 4 columns of one row, or with AVX2 (where the including file defines
// STANDIN_SIMD_AVX2 and compiles for it) 4 columns of two rows. Each width has a namespace of its
// own, so that files built for different widths can be linked together.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(STANDIN_SIMD_AVX2)
#include <immintrin.h>
#define STANDIN_SIMD_NAMESPACE avx2
#elif defined(__SSE2__)
#include <emmintrin.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif
#define STANDIN_SIMD_NAMESPACE sse2
#else
#define STANDIN_SIMD_NAMESPACE portable
#endif

namespace standin::raster::simd {
inline namespace STANDIN_SIMD_NAMESPACE {

inline constexpr int kBlockColumns = 4;
#if defined(STANDIN_SIMD_AVX2)
inline constexpr int kBlockRows = 2;
#else
inline constexpr int kBlockRows = 1;
#endif
inline constexpr int kLanes = kBlockColumns * kBlockRows;

using Floats = float __attribute__((vector_size(4 * kLanes)));
using Ints = std::int32_t __attribute__((vector_size(4 * kLanes)));
// Lanes in double precision. Only ever used inside one function, with __builtin_convertvector:
// passed by value, vectors wider than the target's registers would change the calling convention.
using Doubles = double __attribute__((vector_size(8 * kLanes)));

inline Floats splat(float value) {
    return Floats{} + value;
}
inline Ints splat(std::int32_t value) {
    return Ints{} + value;
}

// Where each lane lies in its block: lanes go along a row, then to the next row.
inline Ints laneColumn() {
    Ints column{};
    for (int lane = 0; lane < kLanes; ++lane) {
        column[lane] = lane % kBlockColumns;
    }
    return column;
}
inline Ints laneRow() {
    Ints row{};
    for (int lane = 0; lane < kLanes; ++lane) {
        row[lane] = lane / kBlockColumns;
    }
    return row;
}

inline Floats toFloats(Ints value) {
    return __builtin_convertvector(value, Floats);
}

// Lanes where `mask` is all ones take `ifSet`, the others `ifClear`.
inline Ints select(Ints mask, Ints ifSet, Ints ifClear) {
    return (ifSet & mask) | (ifClear & ~mask);
}

#if defined(STANDIN_SIMD_AVX2)

inline std::int32_t roundToInt(float value) {
    return _mm_cvt_ss2si(_mm_set_ss(value));
}
inline std::int32_t roundToInt(double value) {
    return _mm_cvtsd_si32(_mm_set_sd(value));
}
inline Ints roundToInts(Floats value) {
    return Ints(_mm256_cvtps_epi32(value));
}
inline Ints truncate(Floats value) {
    return Ints(_mm256_cvttps_epi32(value));
}

inline bool anyLane(Ints mask) {
    return _mm256_movemask_ps(__m256(mask)) != 0;
}

// A block's colours: four at `at` and four a row (`pitch` pixels) further.
inline Ints loadColors(const std::uint32_t* at, int pitch) {
    return Ints(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(at + pitch),
                                    reinterpret_cast<const __m128i*>(at)));
}
inline void storeColors(std::uint32_t* at, int pitch, Ints value) {
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(at + pitch), reinterpret_cast<__m128i*>(at),
                         __m256i(value));
}

// A block's 16-bit depths, widened to 32 bits, and narrowed back (they are in 0..65535).
inline Ints loadDepths(const std::uint16_t* at, int pitch) {
    const __m128i rows =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + pitch)));
    return Ints(_mm256_cvtepu16_epi32(rows));
}
// Each half packs to its row's four depths (twice over).
inline void storeDepths(std::uint16_t* at, int pitch, Ints value) {
    const __m256i packed = _mm256_packus_epi32(__m256i(value), __m256i(value));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + pitch), _mm256_extracti128_si256(packed, 1));
}

// Channels, clamped to 0..255 by saturation, packed as X8R8G8B8: in each half, the bytes
// b0 b1 b2 b3 g0 g1 g2 g3 r0 r1 r2 r3 0 0 0 0 as with SSE2, put in pixel order by one shuffle.
inline Ints packColor(Ints red, Ints green, Ints blue) {
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packs_epi32(__m256i(blue), __m256i(green)),
                            _mm256_packs_epi32(__m256i(red), _mm256_setzero_si256()));
    const __m256i pixelOrder =
        _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                         13, 2, 6, 10, 14, 3, 7, 11, 15);
    return Ints(_mm256_shuffle_epi8(bytes, pixelOrder));
}

#elif defined(__SSE2__)

#if defined(__wasm_simd128__)

// WebAssembly has no rounding conversion, and Emscripten's SSE2 forms of these convert lane by
// lane through lrint, which costs most of a frame. WebAssembly's own rounding and saturating
// conversion give the same results, with INT32_MIN for lanes out of range (or not a number) as
// SSE2 gives.
inline Ints outOfRangeToMin(Floats value, v128_t converted) {
    const v128_t inRange =
        wasm_f32x4_lt(wasm_f32x4_abs(v128_t(value)), wasm_f32x4_splat(2147483648.0f));
    return Ints(wasm_v128_bitselect(converted, wasm_i32x4_splat(INT32_MIN), inRange));
}
// To the nearest integer (ties to even).
inline Ints roundToInts(Floats value) {
    return outOfRangeToMin(value, wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(v128_t(value))));
}
inline std::int32_t roundToInt(float value) {
    return roundToInts(splat(value))[0];
}
// Towards zero; lanes out of range give INT32_MIN.
inline Ints truncate(Floats value) {
    return outOfRangeToMin(value, wasm_i32x4_trunc_sat_f32x4(v128_t(value)));
}

#else

// To the nearest integer (ties to even).
inline std::int32_t roundToInt(float value) {
    return _mm_cvt_ss2si(_mm_set_ss(value));
}
inline std::int32_t roundToInt(double value) {
    return _mm_cvtsd_si32(_mm_set_sd(value));
}
inline Ints roundToInts(Floats value) {
    return Ints(_mm_cvtps_epi32(value));
}
// Towards zero; lanes out of range give INT32_MIN.
inline Ints truncate(Floats value) {
    return Ints(_mm_cvttps_epi32(value));
}

#endif

inline bool anyLane(Ints mask) {
    return _mm_movemask_ps(__m128(mask)) != 0;
}

inline Ints loadColors(const std::uint32_t* at, int) {
    return Ints(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}
inline void storeColors(std::uint32_t* at, int, Ints value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), __m128i(value));
}

inline Ints loadDepths(const std::uint16_t* at, int) {
    const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    return Ints(_mm_unpacklo_epi16(packed, _mm_setzero_si128()));
}
// Moved into the signed range to pack them.
inline void storeDepths(std::uint16_t* at, int, Ints value) {
    const __m128i centred = __m128i(value - 0x8000);
    const __m128i packed =
        _mm_add_epi16(_mm_packs_epi32(centred, centred), _mm_set1_epi16(-0x8000));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), packed);
}

// Bytes b0 b1 b2 b3 g0 g1 g2 g3 r0 r1 r2 r3 0 0 0 0, then interleaved pixel by pixel.
inline Ints packColor(Ints red, Ints green, Ints blue) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(__m128i(blue), __m128i(green)),
                                           _mm_packs_epi32(__m128i(red), zero));
    const __m128i blueGreen = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 4));
    const __m128i redZero = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 8), zero);
    return Ints(_mm_unpacklo_epi16(blueGreen, redZero));
}

#else

inline std::int32_t roundToInt(float value) {
    return std::int32_t(std::lrint(value));
}
inline std::int32_t roundToInt(double value) {
    return std::int32_t(std::lrint(value));
}

inline Ints roundToInts(Floats value) {
    Ints result;
    for (int lane = 0; lane < kLanes; ++lane) {
        result[lane] = roundToInt(value[lane]);
    }
    return result;
}

inline Ints truncate(Floats value) {
    Ints result;
    for (int lane = 0; lane < kLanes; ++lane) {
        const float v = value[lane];
        result[lane] = v > -2147483520.0f && v < 2147483520.0f ? std::int32_t(v) : INT32_MIN;
    }
    return result;
}

inline bool anyLane(Ints mask) {
    std::int32_t any = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
        any |= mask[lane];
    }
    return any != 0;
}

inline Ints loadColors(const std::uint32_t* at, int) {
    Ints value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
inline void storeColors(std::uint32_t* at, int, Ints value) {
    std::memcpy(at, &value, sizeof value);
}

inline Ints loadDepths(const std::uint16_t* at, int) {
    Ints depths;
    for (int lane = 0; lane < kLanes; ++lane) {
        depths[lane] = at[lane];
    }
    return depths;
}
inline void storeDepths(std::uint16_t* at, int, Ints value) {
    for (int lane = 0; lane < kLanes; ++lane) {
        at[lane] = std::uint16_t(value[lane]);
    }
}

inline Ints packColor(Ints red, Ints green, Ints blue) {
    auto channel = [](Ints v) {
        const Ints low = v < 0 ? splat(0) : v;
        return low > 255 ? splat(255) : low;
    };
    return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

#endif

} // namespace STANDIN_SIMD_NAMESPACE
} // namespace standin::raster::simd
