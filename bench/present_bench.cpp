// The CPU path of presenting a frame: a 320x240 or 640x480 back surface scaled, nearest neighbour, into
// the 32-bit pixels of a 640x480 window or of a 1920x1080 or 3840x2160 screen with its aspect kept
// (frames per second).
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

#include "host/platform/platform_scale.h"

namespace {

void BM_PresentScale(benchmark::State& state) {
    const int sourceWidth = static_cast<int>(state.range(0)), sourceHeight = sourceWidth * 3 / 4;
    const int screenWidth = static_cast<int>(state.range(1)), screenHeight = static_cast<int>(state.range(2));
    // The picture's rectangle on the screen: its height, 4:3 wide.
    const int height = screenHeight, width = screenHeight * 4 / 3;
    std::vector<uint16_t> source(static_cast<size_t>(sourceWidth) * sourceHeight);
    uint32_t seed = 1;
    for (uint16_t& p : source) {
        seed = seed * 214013u + 2531011u;
        p = static_cast<uint16_t>(seed >> 16);
    }
    std::vector<uint32_t> screen(static_cast<size_t>(screenWidth) * screenHeight);
    PlatformScaleTables tables;
    for (auto _ : state) {
        PlatformScalePicture(
            source.data(), sourceWidth * 2, sourceWidth, sourceHeight, PlatformScaleColours::Rgb565To32,
            nullptr, screen.data() + (screenWidth - width) / 2, screenWidth * 4, width, height, &tables);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentScale)
    ->Args({320, 640, 480})
    ->Args({640, 640, 480})
    ->Args({320, 1920, 1080})
    ->Args({640, 1920, 1080})
    ->Args({320, 3840, 2160})
    ->Args({640, 3840, 2160})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
