// Whole Genesis frames on a busy program of our own (bench/programs/busy_frame.s): both planes and 64
// sprites drawn, all six FM channels and the PSG sounding, the Z80 running and the 68000 busy, at
// 44,100 Hz. Reports frames per second and, as plain counters, the frames run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/picture.h"
#include "common/shared_state.h"
#include "genesis/gen_machine.h"

namespace {

// The frames that the program takes to set everything up, run before the measured ones.
constexpr int kSetUpFrames = 30;

bool PowerUpBusyMachine() {
    std::ifstream in(std::string(TALO_PROGRAM_DIR) + "/busy_frame.bin", std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    if (image.empty() || image.size() > kRomWindowSize) return false;
    CurrentMachine = MachineKind::Genesis;
    if (!GenPowerUp(0, 2, 1)) return false;
    std::memcpy(RomImage, image.data(), image.size());
    RomSize = static_cast<uint32_t>(image.size());
    GenHardReset();
    for (int f = 0; f < kSetUpFrames; ++f)
        GenRunFrame();
    return true;
}

void BM_GenesisBusyFrame(benchmark::State& state) {
    if (!PowerUpBusyMachine()) {
        state.SkipWithError("busy_frame.bin missing (no m68k cross assembler at build time?)");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        GenRunFrame();
        ++frames;
        benchmark::DoNotOptimize(LineBuffer[100].Pixels[100]);
        benchmark::DoNotOptimize(SoundMixBuffer[100]);
    }
    state.counters["frames"] = TaloWorkCounter(static_cast<double>(frames));
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    GenFreeMemories();
}
BENCHMARK(BM_GenesisBusyFrame)->Unit(benchmark::kMillisecond)->Apply(TaloFixedWork);

} // namespace

BENCHMARK_MAIN();
