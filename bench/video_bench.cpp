// RenderFrame in each render mode on a full frame of 240 line records of random colour indices, all
// 320-pixel or all 256-pixel lines, with palette changes recorded on every eighth line (re-recorded before
// each frame, as the frame loop would). The surface's clearing is done, as in steady play. Reports frames
// per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "common/picture.h"
#include "common/render_settings.h"
#include "common/shared_state.h"
#include "video/render.h"

namespace {

constexpr uint8_t kPathCodes[] = {kRenderPathSingle, kRenderPathDouble, kRenderPathScanlines, kRenderPathTv};

void BuildFrame(uint8_t head) {
    std::mt19937 random(2026);
    DisplayFormat = static_cast<uint8_t>(SurfaceFormat::Rgb565);
    VdpInterlaceMode2 = 0;
    for (unsigned n = 0; n < 64; ++n)
        VdpStoreColour(n, random() & 0xF7DE);
    for (int k = 0; k < kLineBufferRecords; ++k) {
        LineBuffer[k].Head = (k % 37 == 5) ? (head | 0x80) : head; // some shadow/highlight lines
        for (uint8_t& p : LineBuffer[k].Pixels)
            p = static_cast<uint8_t>(random());
    }
}

void RecordPaletteChanges() {
    for (int k = 0; k < kFrameLines; k += 8) {
        uint32_t* record = LinePaletteChanges[k];
        record[0] |= kLinePaletteRecordFlag;
        for (unsigned n = 1; n < 64; n += 16)
            record[n] = ((k * 97 + n * 31) & 0xF7DE) | kLinePaletteEntryFlag;
    }
}

void BM_RenderFrame(benchmark::State& state) {
    const auto mode = static_cast<uint8_t>(state.range(0));
    BuildFrame(static_cast<uint8_t>(state.range(1) == 320 ? 40 : 32));
    std::vector<uint16_t> surface(640 * 480);
    DisplaySurface = {reinterpret_cast<uint8_t*>(surface.data()), 640 * 2};
    CurrentRenderMode = mode;
    SurfaceClearState = kPathCodes[mode];
    for (auto _ : state) {
        RecordPaletteChanges();
        RenderFrame();
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations()); // items per second = frames per second
}
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"mode", "width"})
    ->ArgsProduct({{0, 1, 2, 3}, {320, 256}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
