// The nearest-neighbour stretch of a 320x200 picture into window-sized destinations, next to a
// memset of the largest destination in the same run (the goal: the 3840x2160 stretch within 1.3
// times that).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/stretch.h"

namespace {

using standin::raster::ImageView;
using standin::raster::MutableImageView;
using standin::raster::Rect;

void Stretch(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    std::vector<std::uint32_t> source(320 * 200);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = std::uint32_t(i * 0x010305u); // every pixel differs from its neighbours
    }
    std::vector<std::uint32_t> target(std::size_t(width) * height);
    const ImageView from{source.data(), 320, 200, 320};
    const MutableImageView to{target.data(), width, height, width};
    for (auto _ : state) {
        standin::raster::stretch(from, to, Rect{0, 0, width, height}, Rect{0, 0, width, height});
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * width * height * 4);
}
BENCHMARK(Stretch)
    ->Args({640, 400})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

void StretchYardstickMemset3840x2160(benchmark::State& state) {
    std::vector<unsigned char> target(std::size_t(3840) * 2160 * 4);
    int value = 0;
    for (auto _ : state) {
        std::memset(target.data(), ++value, target.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(target.size()));
}
BENCHMARK(StretchYardstickMemset3840x2160)->Unit(benchmark::kMicrosecond);

} // namespace
