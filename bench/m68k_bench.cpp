// Speed of the 68000 core on a small but ordinary program: a copy-and-sum loop over a word array with
// moves in several addressing modes, arithmetic, compares, a conditional branch, a shift, indexed and
// displacement operands, a subroutine call per element, and a multiply, a divide and a JSR per pass.
// Reports emulated instructions per second, host nanoseconds per emulated instruction and the
// instructions run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "bench/bench_support.h"
#include "common/byte_order.h"
#include "cpu68k/m68k.h"

namespace {

// A flat 16 MB memory behind the hooks, followed by the fetch guard.
constexpr uint32_t kMemorySize = 1u << 24;
constexpr uint32_t kMask = kMemorySize - 1;
uint8_t* gMemory = nullptr;

uint8_t* At(uint32_t a) {
    return gMemory + (a & kMask);
}
uint8_t Read8(uint32_t a) {
    return *At(a);
}
uint16_t Read16(uint32_t a) {
    return ReadBe16(At(a));
}
uint32_t Read32(uint32_t a) {
    return ReadBe32(At(a));
}
void Write8(uint32_t a, uint8_t v) {
    *At(a) = v;
}
void Write16(uint32_t a, uint16_t v) {
    WriteBe16(At(a), v);
}
void Write32(uint32_t a, uint32_t v) {
    WriteBe32(At(a), v);
}
const uint8_t* ToPointer(uint32_t a) {
    return At(a);
}
uint32_t ToAddress(const uint8_t* p) {
    return static_cast<uint32_t>(p - gMemory);
}

constexpr uint32_t kProgram = 0x1000;
// One pass of the outer loop runs 32 elements; it starts and ends at kProgram.
const uint16_t kCode[] = {
    0x207C, 0x0002, 0x0000, // 1000 main:  MOVEA.L #$20000,A0
    0x227C, 0x0003, 0x0000, // 1006        MOVEA.L #$30000,A1
    0x7000,                 // 100C        MOVEQ   #0,D0
    0x7E1F,                 // 100E        MOVEQ   #31,D7
    0x3218,                 // 1010 loop:  MOVE.W  (A0)+,D1
    0xD041,                 // 1012        ADD.W   D1,D0
    0x32C1,                 // 1014        MOVE.W  D1,(A1)+
    0x2428, 0x0004,         // 1016        MOVE.L  4(A0),D2
    0x9481,                 // 101A        SUB.L   D1,D2
    0xB27C, 0x0064,         // 101C        CMP.W   #100,D1
    0x6D02,                 // 1020        BLT.S   skip
    0xE249,                 // 1022        LSR.W   #1,D1
    0x1630, 0x7000,         // 1024 skip:  MOVE.B  0(A0,D7.W),D3
    0x3343, 0x0008,         // 1028        MOVE.W  D3,8(A1)
    0x6112,                 // 102C        BSR.S   sub
    0x51CF, 0xFFE0,         // 102E        DBF     D7,loop
    0xC0FC, 0x0003,         // 1032        MULU    #3,D0
    0x80FC, 0x0007,         // 1036        DIVU    #7,D0
    0x4EB8, 0x1040,         // 103A        JSR     sub.W
    0x60C0,                 // 103E        BRA.S   main
    0x5244,                 // 1040 sub:   ADDQ.W  #1,D4
    0xE75D,                 // 1042        ROL.W   #3,D5
    0x2F05,                 // 1044        MOVE.L  D5,-(A7)
    0x2C1F,                 // 1046        MOVE.L  (A7)+,D6
    0x4E75,                 // 1048        RTS
};

struct Pass {
    int64_t instructions;
    int64_t cycles;
};

void Load(M68kCpu& cpu) {
    static std::unique_ptr<uint8_t[]> memory(new uint8_t[kMemorySize + M68kFetchGuardBytes]());
    gMemory = memory.get();
    for (size_t i = 0; i < sizeof kCode / sizeof kCode[0]; ++i)
        Write16(kProgram + 2 * i, kCode[i]);
    for (uint32_t i = 0; i < 128; ++i)
        Write16(0x20000 + 2 * i, static_cast<uint16_t>((i * 29) % 200));
    Write32(0, 0x8000);
    Write32(4, kProgram);
    cpu.Handlers = {Read8, Read16, Read32, Write8, Write16, Write32, ToPointer, ToAddress};
    const M68kFetchRegion region{gMemory, kMemorySize};
    M68kSetFetchRegions(cpu, &region, 1);
    // The whole memory is plain RAM: the core reaches it without the hooks.
    M68kMapPages(cpu, 0, kMemorySize, gMemory, kMemorySize, M68kPageRead | M68kPageWrite | M68kPageFetch);
    M68kReset(cpu);
}

// Steps through one pass of the outer loop an instruction at a time (a zero counter runs exactly one)
// and counts its instructions and cycles. The pass does the same work every time, since the branch
// depends on the array only.
Pass MeasurePass(M68kCpu& cpu) {
    Pass pass{0, 0};
    do {
        cpu.Context.CycleCounter = 0;
        M68kRun(cpu);
        pass.cycles -= cpu.Context.CycleCounter;
        ++pass.instructions;
    } while (cpu.Context.Pc != kProgram);
    pass.cycles /= cpu.CycleUnit;
    return pass;
}

void BM_M68kProgram(benchmark::State& state) {
    M68kCpu& cpu = M68kMainCpu;
    Load(cpu);
    const Pass pass = MeasurePass(cpu);
    const int64_t passesPerRun = state.range(0);
    // A budget of exactly the passes' cycles, less one unit: the run executes every instruction of
    // those passes and stops back at the start of the program.
    const int64_t budget = passesPerRun * pass.cycles * cpu.CycleUnit - 1;
    if (budget > INT32_MAX) {
        state.SkipWithError("more passes than the cycle counter holds");
        return;
    }
    int64_t instructions = 0;
    for (auto _ : state) {
        cpu.Context.CycleCounter = static_cast<int32_t>(budget);
        M68kRun(cpu);
        instructions += passesPerRun * pass.instructions;
    }
    if (cpu.Context.Pc != kProgram || cpu.Context.CycleCounter != -1) {
        state.SkipWithError("the run did not end at the start of a pass");
    }
    state.counters["emulated_ips"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
    state.counters["host_time_per_instruction"] = benchmark::Counter(
        static_cast<double>(instructions), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["instructions"] = TaloWorkCounter(static_cast<double>(instructions));
    state.counters["instructions_per_pass"] = static_cast<double>(pass.instructions);
    state.counters["cycles_per_pass"] = static_cast<double>(pass.cycles);
}
// The counter holds at most 32767 cycles of budget: 4 passes of about 5900 cycles each, a fifth of a
// Genesis frame.
BENCHMARK(BM_M68kProgram)->Arg(4)->Apply(TaloFixedWork);

} // namespace

BENCHMARK_MAIN();
