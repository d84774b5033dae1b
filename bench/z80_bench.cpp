// Z80 core speed: emulated instructions per second on two instruction mixes, from a fixed machine state
// for a fixed T-state budget per iteration. The instruction count of that budget is measured once by
// single-stepping the same state.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "z80/z80.h"

namespace {

uint8_t gMemory[0x10000];

uint8_t Read8(uint16_t a) {
    return gMemory[a];
}
void Write8(uint16_t a, uint8_t v) {
    gMemory[a] = v;
}
uint16_t Read16(uint16_t a) {
    return static_cast<uint16_t>(gMemory[a] | gMemory[static_cast<uint16_t>(a + 1)] << 8);
}
void Write16(uint16_t a, uint16_t v) {
    gMemory[a] = static_cast<uint8_t>(v);
    gMemory[static_cast<uint16_t>(a + 1)] = static_cast<uint8_t>(v >> 8);
}
uint8_t PortIn(uint16_t) {
    return 0xFF;
}
void PortOut(uint16_t, uint8_t) {}
uint16_t ToAddress(const uint8_t* p) {
    return static_cast<uint16_t>(p - gMemory);
}
const uint8_t* ToPointer(uint16_t a) {
    return gMemory + a;
}

struct Snapshot {
    std::vector<uint8_t> memory;
    Z80ContextRecord context;
};

void Restore(const Snapshot& s) {
    std::memcpy(gMemory, s.memory.data(), sizeof gMemory);
    Z80Context = s.context;
    Z80HandlerTable =
        Z80HandlerTableRecord{Read8, Write8, Read16, Write16, PortIn, PortOut, ToAddress, ToPointer};
    // The whole memory is plain RAM, as a machine declares it: only the ports go through hooks.
    Z80ClearPages();
    for (int n = 0; n < Z80PageCount; ++n) {
        uint8_t* page = gMemory + n * Z80AddressPage;
        Z80MemoryPages.Read[n] = page;
        Z80MemoryPages.Write[n] = page;
        Z80MemoryPages.Fetch[n] = page;
    }
}

constexpr int32_t kBudget = 20'000'000;

// Instructions that a run of kBudget T-states executes from the snapshot (the last one overruns).
int64_t CountInstructions(const Snapshot& s) {
    Restore(s);
    int64_t count = 0, spent = 0;
    while (spent <= kBudget) {
        Z80Context.CycleBudget = 0;
        Z80Run();
        spent -= Z80Context.CycleBudget;
        ++count;
    }
    return count;
}

void RunMix(benchmark::State& state, const Snapshot& s) {
    const int64_t perRun = CountInstructions(s);
    for (auto _ : state) {
        state.PauseTiming();
        Restore(s);
        Z80Context.CycleBudget = kBudget;
        state.ResumeTiming();
        Z80Run();
        benchmark::DoNotOptimize(Z80Context.AF);
    }
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(perRun) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["instructions"] =
        TaloWorkCounter(static_cast<double>(perRun) * static_cast<double>(state.iterations()));
    state.counters["T-states/instruction"] = static_cast<double>(kBudget) / static_cast<double>(perRun);
}

// A sound-driver-like loop: table walk with arithmetic, indexed stores, a call with a shift loop, a
// block copy and a jump back.
Snapshot DriverMix() {
    Snapshot s{std::vector<uint8_t>(0x10000), Z80ContextRecord{}};
    const uint8_t code[] = {
        0xDD, 0x21, 0x00, 0x50, // LD IX,0x5000
        0x21, 0x00, 0x40,       // LD HL,0x4000
        0x11, 0x00, 0x60,       // LD DE,0x6000
        0x01, 0x00, 0x01,       // LD BC,0x0100
        0x7E,                   // loop: LD A,(HL)
        0xAB,                   // XOR E
        0x5F,                   // LD E,A
        0x82,                   // ADD A,D
        0x07,                   // RLCA
        0x57,                   // LD D,A
        0xDD, 0x77, 0x00,       // LD (IX+0),A
        0xDD, 0x23,             // INC IX
        0x23,                   // INC HL
        0xCD, 0x40, 0x01,       // CALL 0x0140
        0x0B,                   // DEC BC
        0x78,                   // LD A,B
        0xB1,                   // OR C
        0x20, 0xEC,             // JR NZ,loop
        0x21, 0x00, 0x50,       // LD HL,0x5000
        0x11, 0x00, 0x70,       // LD DE,0x7000
        0x01, 0x40, 0x00,       // LD BC,0x0040
        0xED, 0xB0,             // LDIR
        0xC3, 0x00, 0x01,       // JP 0x0100
    };
    const uint8_t sub[] = {
        0xC5,       // PUSH BC
        0x06, 0x04, // LD B,4
        0xCB, 0x3F, // l2: SRL A
        0x10, 0xFC, // DJNZ l2
        0xC1,       // POP BC
        0xC9,       // RET
    };
    std::memcpy(&s.memory[0x0100], code, sizeof code);
    std::memcpy(&s.memory[0x0140], sub, sizeof sub);
    uint32_t x = 0x12345678;
    for (int i = 0; i < 0x100; ++i) {
        x = x * 1664525u + 1013904223u;
        s.memory[0x4000 + i] = static_cast<uint8_t>(x >> 24);
    }
    s.context.SP = 0xF000;
    s.context.Pc = 0x0100;
    return s;
}

// The instruction exerciser's own loop: zexdoc from its start, under a CP/M stand-in whose output
// routine only returns.
bool ZexdocMix(Snapshot& s) {
    std::ifstream file(std::string(TALO_TESTDATA_DIR) + "/z80/zexdoc.com", std::ios::binary);
    if (!file) return false;
    const std::vector<uint8_t> program((std::istreambuf_iterator<char>(file)), {});
    s = Snapshot{std::vector<uint8_t>(0x10000), Z80ContextRecord{}};
    std::memcpy(&s.memory[0x0100], program.data(), std::min<size_t>(program.size(), 0xFD00));
    const uint8_t boot[] = {0x76};             // 0x0000: HALT
    const uint8_t bdos[] = {0xC3, 0x00, 0xFE}; // 0x0005: JP 0xFE00
    std::memcpy(&s.memory[0x0000], boot, sizeof boot);
    std::memcpy(&s.memory[0x0005], bdos, sizeof bdos);
    s.memory[0xFE00] = 0xC9; // RET
    s.context.Pc = 0x0100;
    return true;
}

void BM_Z80DriverMix(benchmark::State& state) {
    RunMix(state, DriverMix());
}
BENCHMARK(BM_Z80DriverMix)->Unit(benchmark::kMillisecond)->Apply(TaloFixedWork);

void BM_Z80ExerciserLoop(benchmark::State& state) {
    Snapshot s;
    if (!ZexdocMix(s)) {
        state.SkipWithError("zexdoc.com not found in the shared test data");
        return;
    }
    RunMix(state, s);
}
BENCHMARK(BM_Z80ExerciserLoop)->Unit(benchmark::kMillisecond)->Apply(TaloFixedWork);

} // namespace

BENCHMARK_MAIN();
