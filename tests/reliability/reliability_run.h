// What the reliability tests share: their lengths (short in the default suite, full in the long
// runs' executable), the program's WinMain run with a hook between frames, and the reading of
// the record's memory samples.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/render_frame.h"
#include "support/run_demo.h"
#include "testing.h"

namespace reliability {

// AddressSanitizer keeps freed memory in quarantine for a while, so resident memory tells
// nothing about leaks there; its own leak check does.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryMeaningful = false;
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif

#ifdef RELIABILITY_LONG_RUNS
constexpr int kLongRunFrames = 100000;
constexpr int kHostileFrames = 10000;
#else
// The sanitizer build draws a frame some 25 times slower.
constexpr int kLongRunFrames = kResidentMemoryMeaningful ? 5000 : 2000;
constexpr int kHostileFrames = 2000;
#endif
constexpr int kRebuilds = 1000;

// What is alive while the program runs: the Direct3D object, the device and the scene's two
// vertex buffers.
constexpr int kLiveObjectsWhileRunning = 4;

constexpr std::int64_t kMegabyte = 1 << 20;

// How far resident memory rose above its level at the first sample from `warmUpFrames` on; -1
// when no later sample follows that one.
inline std::int64_t GrowthAfterWarmUp(const std::vector<standin::testing::Sample>& samples,
                                      int warmUpFrames) {
    auto start = std::find_if(samples.begin(), samples.end(),
                              [&](const auto& sample) { return sample.frame >= warmUpFrames; });
    if (start == samples.end() || start + 1 == samples.end()) {
        return -1;
    }
    std::int64_t highest = start->residentBytes;
    for (auto it = start; it != samples.end(); ++it) {
        highest = std::max(highest, it->residentBytes);
    }
    return highest - start->residentBytes;
}

inline std::string Megabytes(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MB", double(bytes) / kMegabyte);
    return text;
}

// 64-bit FNV-1a of a picture, to compare pictures that the record does not keep.
inline std::uint64_t Checksum(const std::vector<std::uint32_t>& pixels) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (std::uint32_t pixel : pixels) {
        hash = (hash ^ pixel) * 0x100000001B3ull;
    }
    return hash;
}

// render-frame's pictures, to compare with what the run presented.
using demo_test::ClockOfPresent;
using demo_test::RenderedFrame;

} // namespace reliability
