// Cost of one frame of Genesis sound at 44,100 Hz: all six FM channels and the four PSG channels
// playing, with key and PSG writes spread over the frame, with and without SoundSuperHQ.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_support.h"
#include "common/shared_state.h"
#include "sound/psg.h"
#include "sound/sound_mix.h"
#include "sound/ym2612.h"

namespace {

// Port part * 2 takes the register number and the next port its value, so part 1 uses ports 2 and
// 3. The number goes first because the data write lands in the register last selected.
void Ym(int part, uint8_t reg, uint8_t value) {
    Ym2612WritePort(part * 2, reg);
    Ym2612WritePort(part * 2 + 1, value);
}

void PowerUp(bool superHq) {
    SoundSuperHQ = superHq ? 1 : 0;
    FrameRate = 60;
    FrameLineCount = 262;
    for (int k = 0; k < kMaxFrameLines; ++k)
        LineStartCycles[k] = 487 * k;
    SamplesPerFrame = static_cast<int>(SoundSamplesPerFrame(44100, 60));
    Ym2612BuildTables(44100, 7670442, 60);
    PsgBuildTables(44100, 3579540, 60);
    Z80ResetLine = 1;
    Ym2612Reset();
    PsgReset();
    FrameLine = 0;
    AccessCyclesToLineEnd = 486;
    // Six voices over different algorithms, S1 with feedback, every operator audible.
    for (int ch = 0; ch < 6; ++ch) {
        const int part = ch / 3, off = ch % 3;
        for (int slot = 0; slot < 4; ++slot) {
            // Operator registers step by 1 per channel and by 4 per slot: channel 4 is part 1, off
            // 1, so its slot 2 gives 9 and registers 0x39, 0x49 up to 0x89.
            const uint8_t op = static_cast<uint8_t>(off + slot * 4);
            Ym(part, 0x30 + op, static_cast<uint8_t>(0x01 + slot));
            Ym(part, 0x40 + op, static_cast<uint8_t>(slot * 6));
            Ym(part, 0x50 + op, 0x5F);
            Ym(part, 0x60 + op, 0x05);
            Ym(part, 0x70 + op, 0x02);
            Ym(part, 0x80 + op, 0x36);
        }
        Ym(part, static_cast<uint8_t>(0xB0 + off), static_cast<uint8_t>(0x28 + ch));
        // The high frequency byte goes before the low one: the chip latches it and applies both on
        // the low write.
        Ym(part, static_cast<uint8_t>(0xA4 + off), static_cast<uint8_t>(0x20 + ch));
        Ym(part, static_cast<uint8_t>(0xA0 + off), static_cast<uint8_t>(0x40 + 17 * ch));
        // Key-on sits in part 0 for all six channels, and its channel code skips 3, so channel 3
        // is sent as 0xF4. The high nibble keys all four operators.
        Ym(0, 0x28, static_cast<uint8_t>(0xF0 | (ch < 3 ? ch : ch + 1)));
    }
    // A byte with bit 7 set selects a PSG register; a following byte without it supplies a tone's
    // upper six bits, so 0x8E, 0x0F make period 0x0FE.
    for (uint8_t b : {0x8E, 0x0F, 0x90, 0xA5, 0x0A, 0xB2, 0xC3, 0x06, 0xD4, 0xE4, 0xF3})
        PsgWrite(b);
}

// One frame as the Genesis runs it: a few key events and PSG writes during the lines, then the end.
void RunFrame(bool fm, bool psg) {
    Ym2612SamplesDone = 0;
    PsgSamplesDone = 0;
    Ym2612RewindDac();
    for (int line = 0; line < 262; ++line) {
        FrameLine = line;
        if (fm && line % 64 == 10) {
            const int ch = (line / 64) % 6;
            Ym(0, 0x28, static_cast<uint8_t>(ch < 3 ? ch : ch + 1));
            Ym(0, 0x28, static_cast<uint8_t>(0xF0 | (ch < 3 ? ch : ch + 1)));
        }
        if (psg && line % 32 == 5) PsgWrite(static_cast<uint8_t>(0x90 | (line / 32)));
    }
    FrameLine = FrameLineCount;
    if (fm) {
        Ym2612RebaseTimers();
        Ym2612CatchUp();
        Ym2612FinishDac();
        SoundResample();
    } else {
        SoundClearMixBuffer();
    }
    if (psg) {
        PsgCatchUp();
        PsgMixDown();
    }
}

void BM_GenesisSoundFrame(benchmark::State& state) {
    const bool superHq = state.range(0) != 0;
    // Bit 0 selects FM and bit 1 the PSG, so 3 runs both.
    const bool fm = state.range(1) & 1, psg = state.range(1) & 2;
    PowerUp(superHq);
    int64_t frames = 0;
    for (auto _ : state) {
        RunFrame(fm, psg);
        ++frames;
        benchmark::DoNotOptimize(SoundMixBuffer[100]);
    }
    state.counters["frames"] = TaloWorkCounter(static_cast<double>(frames));
    state.SetLabel(std::string(superHq ? "SuperHQ" : "normal") + (fm && psg ? " YM2612+PSG"
                                                                  : fm      ? " YM2612"
                                                                            : " PSG"));
    SoundSuperHQ = 0;
}
BENCHMARK(BM_GenesisSoundFrame)
    ->ArgNames({"superhq", "chips"})
    ->Args({0, 3})
    ->Args({1, 3})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Apply(TaloFixedWork);

} // namespace

BENCHMARK_MAIN();
