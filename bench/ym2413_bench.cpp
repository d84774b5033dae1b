// Cost of one frame of Master System FM sound at 44,100 Hz: nine melody channels on the built-in
// instruments with vibrato and tremolo, or six channels and the five rhythm voices, with a data write on
// every eighth line as a game's music driver makes them; with and without SoundSuperHQ.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "common/shared_state.h"
#include "sound/sound_mix.h"
#include "sound/ym2413.h"

namespace {

void Write(uint8_t reg, uint8_t value) {
    Ym2413Registers.RegisterNumber = reg;
    Ym2413WriteData(value);
}

void PowerUp(bool superHq, bool rhythm) {
    SoundSuperHQ = superHq ? 1 : 0;
    FrameRate = 60;
    FrameLineCount = 262;
    SamplesPerFrame = static_cast<int>(SoundSamplesPerFrame(44100, 60));
    Ym2413BuildTables(44100, 3579540, 60);
    Ym2413Reset();
    FrameLine = 0;
    Ym2413SamplesDone = 0;
    for (uint8_t ch = 0; ch < 9; ++ch) {
        Write(static_cast<uint8_t>(0x30 + ch), static_cast<uint8_t>((ch + 1) << 4 | ch));
        Write(static_cast<uint8_t>(0x10 + ch), static_cast<uint8_t>(0x40 + 17 * ch));
        Write(static_cast<uint8_t>(0x20 + ch), static_cast<uint8_t>(0x30 | (ch % 4 + 2) << 1));
    }
    if (rhythm) Write(0x0E, 0x3F);
}

void RunFrame(int frame) {
    Ym2413SamplesDone = 0;
    for (int line = 0; line < 262; line += 8) {
        FrameLine = line;
        Write(static_cast<uint8_t>(0x10 + (line / 8) % 9), static_cast<uint8_t>(frame + line));
    }
    FrameLine = 262;
    Ym2413CatchUp();
    SoundResample();
}

void BM_Ym2413Frame(benchmark::State& state) {
    PowerUp(state.range(0) != 0, state.range(1) != 0);
    int frame = 0;
    for (auto _ : state) {
        RunFrame(frame++);
        benchmark::DoNotOptimize(SoundMixBuffer[0]);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames"] = TaloWorkCounter(static_cast<double>(state.iterations()));
    SoundSuperHQ = 0;
}
BENCHMARK(BM_Ym2413Frame)
    ->ArgNames({"superhq", "rhythm"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Apply(TaloFixedWork);

} // namespace

BENCHMARK_MAIN();
