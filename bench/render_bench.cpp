// The VDP line renderer on a busy picture: both planes 64 x 32 cells of varied patterns, scrolled per
// line horizontally and per two-cell column vertically, the window off, and 80 sprites of 2 x 2 to
// 4 x 4 cells spread over the screen (so some lines reach the sprite limits). Reports lines per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "bench/bench_support.h"
#include "common/byte_order.h"
#include "common/picture.h"
#include "common/shared_state.h"
#include "genesis/gen_machine.h"
#include "genesis/vdp.h"

namespace {

void SetRegister(unsigned n, uint8_t value) {
    VdpWritePort(4, static_cast<uint16_t>(0x8000 | n << 8 | value));
}

void BuildPicture() {
    GenPowerUp(0, 2, 1);
    std::mt19937 random(12345);
    // Patterns 0-1023: random pixels (a quarter of them transparent).
    for (uint32_t a = 0; a < 0x8000; ++a)
        Vram[a] = static_cast<uint8_t>(random());
    SetRegister(1, 0x44);  // display on
    SetRegister(12, 0x81); // H40
    SetRegister(2, 0xC000 / 0x400);
    SetRegister(4, 0xE000 / 0x2000);
    SetRegister(5, 0xB800 / 0x200);
    SetRegister(13, 0xB000 / 0x400);
    SetRegister(16, 0x01); // 64 x 32 cells
    SetRegister(11, 0x07); // per-line horizontal scroll, per-two-cell vertical scroll
    SetRegister(17, 0x00); // no window
    SetRegister(18, 0x00);
    for (unsigned i = 0; i < 64 * 32; ++i) {
        const auto entry = [&] {
            return static_cast<uint16_t>(random() & 0xFBFF);
        }; // any palette, flips, priority
        WriteBe16(&Vram[0xC000 + 2 * i], entry());
        WriteBe16(&Vram[0xE000 + 2 * i], entry());
    }
    for (unsigned line = 0; line < 240; ++line) {
        WriteBe16(&Vram[0xB000 + 4 * line], static_cast<uint16_t>(line * 3));
        WriteBe16(&Vram[0xB000 + 4 * line + 2], static_cast<uint16_t>(-static_cast<int>(line)));
    }
    for (unsigned w = 0; w < 40; ++w)
        WriteBe16(&Vsram[2 * w], static_cast<uint16_t>(w * 5));
    for (unsigned s = 0; s < 80; ++s) {
        uint8_t* e = &Vram[0xB800 + 8 * s];
        WriteBe16(e, static_cast<uint16_t>(128 + (s * 37) % 240));
        e[2] = static_cast<uint8_t>(((1 + s % 3) << 2) | (1 + (s / 3) % 3));
        e[3] = static_cast<uint8_t>(s + 1 < 80 ? s + 1 : 0);
        WriteBe16(e + 4, static_cast<uint16_t>(random() & 0xFFFF));
        WriteBe16(e + 6, static_cast<uint16_t>(128 + (s * 53) % 336));
    }
    for (unsigned c = 0; c < 64; ++c) {
        VdpWritePort(4, static_cast<uint16_t>(0xC000 | (2 * c)));
        VdpWritePort(4, 0);
        VdpWritePort(0, static_cast<uint16_t>(random() & 0x0EEE));
    }
}

// Draws the 224 lines of one frame the way the frame loop does.
void DrawFrame() {
    LineBufferCursor = 0;
    LinePaletteCursor = 0;
    VdpLatchFrame();
    VdpWriteBorderLines();
    for (int line = 0; line < 224; ++line) {
        VdpRenderParams.RenderLine = line;
        VdpRenderLine();
        VdpEndLine();
    }
    VdpWriteBorderLines();
}

void BM_RenderBusyFrame(benchmark::State& state) {
    BuildPicture();
    int64_t lines = 0;
    for (auto _ : state) {
        DrawFrame();
        lines += 224;
        benchmark::DoNotOptimize(LineBuffer[100].Pixels[100]);
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(lines) / 224, benchmark::Counter::kIsRate);
    state.counters["lines"] = TaloWorkCounter(static_cast<double>(lines));
    GenFreeMemories();
}
BENCHMARK(BM_RenderBusyFrame)->Apply(TaloFixedWork);

} // namespace

BENCHMARK_MAIN();
