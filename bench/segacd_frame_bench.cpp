// Whole Sega CD frames on a busy firmware of our own (bench/programs/scd_busy_bios.s): both 68000s in
// loops over their memories, all eight PCM channels playing, the sub CPU's timer interrupting, the
// display on, at 44,100 Hz; in the plain and the interleaved schedule.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "common/segacd_settings.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"

namespace {

constexpr int kSetUpFrames = 30;

bool PowerUpBusyMachine() {
    const std::string path = std::string(TALO_PROGRAM_DIR) + "/scd_busy_bios.bin";
    if (!std::ifstream(path).good()) return false;
    std::snprintf(SCDUSABIOS, kSettingPathSize, "%s", path.c_str());
    CurrentMachine = MachineKind::SegaCd;
    if (!ScdPowerUp(0, 2, 1)) return false;
    for (int f = 0; f < kSetUpFrames; ++f)
        ScdRunFrame();
    return PcmControl.OnMask == 0xFF && (GateArrayMainRegisters[1] & 3) == 1;
}

void BM_SegaCdBusyFrame(benchmark::State& state) {
    PerfectSync = static_cast<uint8_t>(state.range(0));
    if (!PowerUpBusyMachine()) {
        state.SkipWithError("scd_busy_bios.bin missing or not running (no m68k cross assembler?)");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        ScdRunFrame();
        ++frames;
        benchmark::DoNotOptimize(SoundMixBuffer[100]);
    }
    state.counters["frames"] = TaloWorkCounter(static_cast<double>(frames));
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    PerfectSync = 0;
    ScdFreeMemories();
}
BENCHMARK(BM_SegaCdBusyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(TaloFixedWork);

} // namespace

BENCHMARK_MAIN();
