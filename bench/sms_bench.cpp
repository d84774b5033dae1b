// Master System family frame speed: whole frames of a small program that keeps the PSG and the FM unit
// playing over a full screen of tiles and sprites, on the Master System and on the Game Gear.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_support.h"
#include "common/shared_state.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"

namespace {

// Detects the FM unit, turns the display on, then loops writing PSG tones and FM frequencies and keys.
constexpr uint8_t kProgram[] = {
    0xF3, 0x31, 0xF0, 0xDF,                         // di; ld sp,0xdff0
    0x3E, 0x01, 0xD3, 0xF2, 0xDB, 0xF2,             // FM detection latch
    0x3E, 0x30, 0xD3, 0xF0, 0x3E, 0x10, 0xD3, 0xF1, // channel 0: instrument 1, volume 0
    0x3E, 0x40, 0xD3, 0xBF, 0x3E, 0x81, 0xD3, 0xBF, // register 1: display on
    0x3E, 0x90, 0xD3, 0x7F,                         // tone 0 at full volume
    0x04, 0x78, 0xE6, 0x0F, 0xF6, 0x80, 0xD3, 0x7F, // loop: tone 0 period
    0x3E, 0x10, 0xD3, 0xF0, 0x78, 0xD3, 0xF1,       // FM F-number
    0x3E, 0x20, 0xD3, 0xF0, 0x3E, 0x1C, 0xD3, 0xF1, // FM key on, block 6
    0x18, 0xE7,                                     // jr loop
};

void StartMachine(SmsModel model) {
    SmsFreeMemories();
    CurrentMachine = MachineKind::MasterSystem;
    SmsCurrentModel = model;
    SmsInit(0, 2, false);
    std::memset(RomImage, 0, kRomWindowSize);
    std::memcpy(RomImage, kProgram, sizeof kProgram);
    RomSize = 0x4000;
    uint8_t country = 0xFF;
    SmsLookUpGame(country);
    SmsHardReset();
    // A screen of varied tiles, 64 sprites of 8 lines spread over the display and a full palette.
    for (uint32_t i = 0; i < 0x3800; ++i)
        SmsVdpVram[i] = static_cast<uint8_t>(i * 37 + (i >> 5));
    for (uint32_t i = 0; i < 0x700; i += 2) {
        SmsVdpVram[0x3800 + i] = static_cast<uint8_t>(i * 7);
        SmsVdpVram[0x3801 + i] = static_cast<uint8_t>((i >> 4) & 0x1F);
    }
    for (int n = 0; n < 64; ++n) {
        SmsVdpVram[0x3F00 + n] = static_cast<uint8_t>(n * 3);
        SmsVdpVram[0x3F80 + 2 * n] = static_cast<uint8_t>(n * 29);
        SmsVdpVram[0x3F81 + 2 * n] = static_cast<uint8_t>(n);
    }
    for (int i = 0; i < kSmsCramBytes; ++i)
        SmsVdpCram[i] = static_cast<uint8_t>(i * 11);
    SmsVdpRefresh();
    SmsRunFrame(); // the program sets up the chips
}

void FrameBench(benchmark::State& state, SmsModel model) {
    StartMachine(model);
    for (auto _ : state) {
        SmsRunFrame();
        benchmark::DoNotOptimize(SoundMixBuffer[0]);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames"] = TaloWorkCounter(static_cast<double>(state.iterations()));
    SmsFreeMemories();
}

void BM_MasterSystemFrameWithPsgAndFm(benchmark::State& state) {
    FrameBench(state, SmsModel::MasterSystem);
}
void BM_GameGearFrame(benchmark::State& state) {
    FrameBench(state, SmsModel::GameGear);
}

} // namespace

BENCHMARK(BM_MasterSystemFrameWithPsgAndFm)->Apply(TaloFixedWork);
BENCHMARK(BM_GameGearFrame)->Apply(TaloFixedWork);
BENCHMARK_MAIN();
