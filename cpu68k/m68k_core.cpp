// The 68000 core's spine: the two instances, reset, the run loop and its dispatcher, the condition-code
// byte and its conversion to and from SR, and the fetch regions.
#include <cstring>

#include "cpu68k/m68k_internal.h"

namespace {

// A chain of instructions runs on at most this many cycles of the counter; the rest waits parked, and
// M68kRun starts the next chain with it. It bounds how far a chain can run, so that a jump needs only
// one comparison to know that the chain cannot run off its window.
constexpr int32_t kChainCycles = 2048;

void SetUp(M68kCpu& cpu, int32_t cycleUnit, bool tasWriteBack) {
    cpu.CycleUnit = cycleUnit;
    cpu.TasWriteBack = tasWriteBack;
    for (int n = 0; n <= M68kMaxCost; ++n)
        cpu.Cost[n] = n * cycleUnit;
    for (int n = 0; n < 64; ++n)
        cpu.ShiftCycles[n] = 2 * n * cycleUnit;
    // Every instruction costs at least 4 cycles and is at most 10 bytes long: at least a quarter of a
    // cycle per byte.
    cpu.UnitsPerByte = cycleUnit / 4;
    cpu.ChainBudget = kChainCycles * cycleUnit;
    cpu.ChainReach = static_cast<uint32_t>(cpu.ChainBudget / cpu.UnitsPerByte) + 1;
    cpu.Window = &cpu.HookWindow;
    for (int i = 0; i < 8; ++i) {
        cpu.Quick[2 * i] = M68kQuickTable[i];
        cpu.ByteStep[i] = M68kStepTable[i];
    }
    for (unsigned f = 0; f < 256; ++f) {
        const auto flags = static_cast<uint8_t>(f);
        cpu.SignedConditions[0][f] = m68k::ConditionHolds<12>(flags);
        cpu.SignedConditions[1][f] = m68k::ConditionHolds<13>(flags);
        cpu.SignedConditions[2][f] = m68k::ConditionHolds<14>(flags);
        cpu.SignedConditions[3][f] = m68k::ConditionHolds<15>(flags);
    }
#if defined(__x86_64__)
    static_assert(sizeof cpu.HostFlags == sizeof m68k::kHostFlags.Entry);
    std::memcpy(cpu.HostFlags, m68k::kHostFlags.Entry, sizeof cpu.HostFlags);
#endif
}

// The window onto a block [start, end), with its safe end for this instance's chains.
M68kFetchWindow MakeWindow(const M68kCpu& cpu, const uint8_t* start, const uint8_t* end, bool linear,
                           uint32_t startAddress) {
    M68kFetchWindow w{};
    w.Start = start;
    w.End = end;
    const uintptr_t size = static_cast<uintptr_t>(end - start);
    w.SafeLength = size > cpu.ChainReach ? size - cpu.ChainReach : 0;
    w.SafeEnd = start + w.SafeLength;
    w.Linear = linear;
    w.AddressBias = startAddress - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(start));
    return w;
}

// Whether the next dispatch would act on the requests: the bus held, or a level above the mask.
bool InterruptsWanted(const M68kContext& x) {
    const unsigned mask = (x.Sr >> 8) & 7;
    return (x.PendingInterrupts & 0x80) || ((x.PendingInterrupts & 0x7Eu) >> (mask + 1)) != 0;
}

} // namespace

M68kCpu M68kMainCpu;
M68kCpu M68kSubCpu;

namespace {
// The two instances are set up before anything runs: they live in zeroed memory, being too large for
// a constant initialiser, and this runs at start-up before any machine is built.
[[gnu::constructor(101)]] void SetUpInstances() {
    SetUp(M68kMainCpu, 65536, false);
    SetUp(M68kSubCpu, 40145, true);
}
// The dispatch table, built once and copied into an instance before its first run.
void PrepareDispatch(M68kCpu& cpu) {
    M68kBuildOpcodeTable();
    std::memcpy(cpu.Dispatch, M68kDispatchTable, sizeof cpu.Dispatch);
}
} // namespace

namespace m68k {

FetchState JumpThroughHooks(M68kCpu& c, uint32_t address, int32_t counter) {
    const uint8_t* p = c.Handlers.AddressToPointer(address);
    // A pointer that no region holds gets an empty window, so that the dispatcher translates again
    // before every instruction.
    c.HookWindow = MakeWindow(c, p, p, false, 0);
    for (int i = 0; i < c.RegionCount; ++i) {
        const M68kFetchRegion& r = c.Regions[i];
        // Compare as integers: p need not lie in this region.
        const uintptr_t start = reinterpret_cast<uintptr_t>(r.Start);
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        if (at >= start && at - start < r.Size) {
            c.HookWindow = MakeWindow(c, r.Start, r.Start + r.Size, false, 0);
            break;
        }
    }
    c.Window = &c.HookWindow;
    Exec e(c, p, counter);
    BoundToWindow(e);
    c.HeldFetch = e.FetchPointer;
    return {e.Counter, &c};
}

FetchState ParkBeyondWindow(M68kCpu& cpu, const uint8_t* fetch, int32_t counter) {
    // The live counter must stay below the reach; with nothing left of the window (a pointer that no
    // region holds) only the instruction under way completes.
    const int64_t reach = static_cast<int64_t>(cpu.Window->End - fetch) * cpu.UnitsPerByte;
    const int32_t limit = reach > 0 ? static_cast<int32_t>(reach - 1) : -1;
    cpu.Parked += static_cast<uint32_t>(counter) - static_cast<uint32_t>(limit);
    cpu.HeldFetch = fetch;
    return {limit, &cpu};
}

ValueState AddressThroughHooks(M68kCpu& cpu, const uint8_t* fetch, int32_t counter) {
    cpu.HeldFetch = fetch;
    return {cpu.Handlers.PointerToAddress(fetch), counter, &cpu};
}

FetchState NearWindowEnd(M68kCpu& cpu, const uint8_t* fetch, int32_t counter) {
    Exec e(cpu, fetch, counter);
    BoundToWindow(e);
    cpu.HeldFetch = e.FetchPointer;
    return {e.Counter, &cpu};
}

FetchState BranchFar(M68kCpu& cpu, const uint8_t* fetch, int32_t counter, int32_t displacement) {
    Exec e(cpu, fetch, counter);
    const M68kFetchWindow& w = *cpu.Window;
    const intptr_t offset = (fetch - w.Start) + displacement;
    if (offset >= 0 && offset < w.End - w.Start) {
        e.FetchPointer = w.Start + offset;
        BoundToWindow(e);
    } else {
        JumpTo(e, FetchAddress(e) + static_cast<uint32_t>(displacement));
    }
    cpu.HeldFetch = e.FetchPointer;
    return {e.Counter, &cpu};
}

void BranchFarThenContinue(M68kCpu& cpu, const uint8_t* fetch, int32_t counter, int32_t displacement,
                           int cycles) {
    Exec e(cpu, fetch, counter);
    Branch(e, displacement);
    Charge(e, cycles);
    Continue(e);
}

void JumpFarThenContinue(M68kCpu& cpu, int32_t counter, uint32_t address, int cycles) {
    Exec e(cpu, cpu.FetchPointer, counter);
    JumpTo(e, address);
    Charge(e, cycles);
    Continue(e);
}

int32_t HookChangedState(M68kCpu& cpu) {
    cpu.Parked = static_cast<uint32_t>(cpu.Context.CycleCounter) + 1u;
    return -1;
}

} // namespace m68k

void M68kSetFetchRegions(M68kCpu& cpu, const M68kFetchRegion* regions, int count) {
    if (count > M68kMaxFetchRegions) count = M68kMaxFetchRegions;
    if (count < 0) count = 0;
    for (int i = 0; i < count; ++i)
        cpu.Regions[i] = regions[i];
    cpu.RegionCount = count;
    cpu.HookWindow = M68kFetchWindow{};
    cpu.Window = &cpu.HookWindow;
    cpu.WindowCount = 0;
    M68kUnmapPages(cpu, 0, 0x1000000, M68kPageRead | M68kPageWrite | M68kPageFetch);
}

namespace {
// The two rows of the tables that are filled: 24-bit addresses zero- and sign-extended.
constexpr uint32_t kPageRows[2] = {0x0000, 0xFF00};

// Sets a page's entries in both rows (a null host, or a fetch without a window, unmaps); a host block
// that would give an entry of 0, the mark of an unmapped page, is left to the hooks.
void SetPage(M68kCpu& cpu, uint32_t page, uint8_t* host, const M68kFetchWindow* window, unsigned access) {
    for (const uint32_t row : kPageRows) {
        const uint32_t i = row | page;
        const uintptr_t bias = host ? reinterpret_cast<uintptr_t>(host) - (uintptr_t{i} << M68kPageShift) : 0;
        if (access & M68kPageRead) cpu.ReadPages[i] = bias;
        if (access & M68kPageWrite) cpu.WritePages[i] = bias;
        if (access & M68kPageFetch) {
            cpu.FetchPages[i] = window ? bias : 0;
            cpu.FetchWindows[i] = bias && window ? window : nullptr;
        }
    }
}

uint8_t* PageHost(uintptr_t bias, uint32_t page) {
    return bias ? reinterpret_cast<uint8_t*>(bias + (uintptr_t{page} << M68kPageShift)) : nullptr;
}
} // namespace

void M68kUnmapPages(M68kCpu& cpu, uint32_t address, uint32_t size, unsigned access) {
    const uint32_t first = (address >> M68kPageShift) & (M68kPageCount - 1);
    const uint32_t count = size >> M68kPageShift;
    for (uint32_t p = first; p < first + count && p < M68kPageCount; ++p)
        SetPage(cpu, p, nullptr, nullptr, access);
}

const uint8_t* M68kReadPage(const M68kCpu& cpu, uint32_t page) {
    return PageHost(cpu.ReadPages[page & (M68kPageCount - 1)], page & (M68kPageCount - 1));
}
uint8_t* M68kWritePage(const M68kCpu& cpu, uint32_t page) {
    return PageHost(cpu.WritePages[page & (M68kPageCount - 1)], page & (M68kPageCount - 1));
}
const uint8_t* M68kFetchPageHost(const M68kCpu& cpu, uint32_t page) {
    return PageHost(cpu.FetchPages[page & (M68kPageCount - 1)], page & (M68kPageCount - 1));
}
const M68kFetchWindow* M68kFetchPageWindow(const M68kCpu& cpu, uint32_t page) {
    return cpu.FetchWindows[page & (M68kPageCount - 1)];
}

void M68kMapPages(M68kCpu& cpu, uint32_t address, uint32_t size, uint8_t* block, uint32_t blockSize,
                  unsigned access) {
    if (!block || blockSize < M68kPageSize) return;
    const uint32_t first = (address >> M68kPageShift) & (M68kPageCount - 1);
    const uint32_t count = size >> M68kPageShift;
    const M68kFetchWindow* window = nullptr;
    if (access & M68kPageFetch) {
        const M68kFetchWindow w =
            MakeWindow(cpu, block, block + blockSize, true, cpu.Handlers.PointerToAddress(block));
        for (int i = 0; i < cpu.WindowCount && !window; ++i) {
            const M68kFetchWindow& o = cpu.Windows[i];
            if (o.Start == w.Start && o.End == w.End && o.AddressBias == w.AddressBias) window = &o;
        }
        if (!window && cpu.WindowCount < M68kMaxFetchWindows) {
            cpu.Windows[cpu.WindowCount] = w;
            window = &cpu.Windows[cpu.WindowCount++];
        }
    }
    for (uint32_t i = 0; i < count && first + i < M68kPageCount; ++i)
        SetPage(cpu, first + i, block + (static_cast<uint64_t>(i) << M68kPageShift) % blockSize, window,
                access);
}

namespace m68k {
void PackFlagsWithX(M68kCpu& cpu, uint8_t x) {
    M68kContext& r = cpu.Context;
    const uint8_t f = r.Flags;
    const uint16_t low =
        static_cast<uint16_t>((f & M68kFlagC) | ((f & M68kFlagV) ? 0x02 : 0) | ((f & M68kFlagZ) ? 0x04 : 0) |
                              ((f & M68kFlagN) ? 0x08 : 0) | ((x & M68kFlagX) ? 0x10 : 0));
    r.Sr = static_cast<uint16_t>((r.Sr & 0xFF00) | low);
}
} // namespace m68k

void M68kPackFlags(M68kCpu& cpu) {
    m68k::PackFlagsWithX(cpu, cpu.Context.Flags);
}

void M68kUnpackFlags(M68kCpu& cpu) {
    M68kContext& x = cpu.Context;
    const uint16_t sr = x.Sr;
    x.Flags =
        static_cast<uint8_t>((sr & 0x01) | ((sr & 0x02) ? M68kFlagV : 0) | ((sr & 0x04) ? M68kFlagZ : 0) |
                             ((sr & 0x08) ? M68kFlagN : 0) | ((sr & 0x10) ? M68kFlagX : 0));
    cpu.FlagX = x.Flags;
    const uint8_t high = static_cast<uint8_t>(sr >> 8);
    if ((high ^ x.SrHighShadow) & 0x20) {
        x.SrHighShadow = high;
        const uint32_t a7 = x.Regs[15];
        x.Regs[15] = x.OtherStackPointer;
        x.OtherStackPointer = a7;
    }
}

void M68kReset(M68kCpu& cpu) {
    if (!cpu.Dispatch[0]) PrepareDispatch(cpu);
    M68kContext& x = cpu.Context;
    x.Stopped = 0;
    x.PendingInterrupts = 0;
    x.AcceptedLevel = 0;
    // A reset taken in user mode keeps the user stack pointer: move it out of A7 first, so that only
    // the supervisor pointer is replaced by the vector.
    if (!(x.SrHighShadow & 0x20)) {
        const uint32_t usp = x.Regs[15];
        x.Regs[15] = x.OtherStackPointer;
        x.OtherStackPointer = usp;
    }
    x.Regs[15] = cpu.Handlers.read32(0);
    x.Pc = cpu.Handlers.read32(4);
    x.Sr = 0x2700;
    x.Flags = 0;
    x.SrHighShadow = 0x27;
}

void M68kSetPc(M68kCpu& cpu, uint32_t pc) {
    cpu.Context.Pc = pc;
    cpu.Context.Stopped = 0;
}

void M68kRun(M68kCpu& cpu) {
    using m68k::Exec;
    M68kContext& x = cpu.Context;
    // A STOP ends with the instruction it belongs to: once something outside moved the program
    // counter away from it, the CPU is no longer halted.
    if (x.Stopped && x.Pc != cpu.StopPc) x.Stopped = 0;
    if (__builtin_expect(!cpu.Dispatch[0], 0)) PrepareDispatch(cpu);
    cpu.Parked = 0;
    m68k::JumpTo(cpu, x.Pc);
    // Each pass looks at everything that can stop or redirect the run, then starts a chain of
    // instructions that runs on its own until its live counter is negative (see Exec).
    for (;;) {
        if (x.PendingInterrupts) {
            if (x.PendingInterrupts & 0x80) {
                x.Pc = m68k::FetchAddress(cpu);
                x.CycleCounter = -1;
                return;
            }
            M68kCheckInterrupts(cpu);
        }
        if (x.CycleCounter < 0) {
            x.Pc = m68k::FetchAddress(cpu);
            return;
        }
        Exec c(cpu);
        if (c.Counter > cpu.ChainBudget) {
            cpu.Parked = static_cast<uint32_t>(c.Counter - cpu.ChainBudget);
            c.Counter = cpu.ChainBudget;
        }
        if (c.FetchPointer >= cpu.Window->End) {
            // Ran off the end of the fetch window: continue at the same 68000 address, translated anew.
            m68k::JumpTo(c, m68k::FetchAddress(c));
        } else {
            m68k::BoundToWindow(c);
        }
        // Something the next dispatch must act on (the bus held by a hook during the interrupt entry):
        // one instruction, then back here.
        if (__builtin_expect(InterruptsWanted(x), 0)) m68k::EndChain(c);
        cpu.ChainLeft = m68k::kNestedChainLength;
        const uint8_t* p = c.FetchPointer;
        const uint32_t word = m68k::HostWord(p);
        cpu.Dispatch[word](cpu, p + 2, c.Counter, word);
    }
}
