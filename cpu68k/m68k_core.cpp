// The 68000 core's spine: the two instances, reset, the run loop and its dispatcher, the condition-code
// byte and its conversion to and from SR, and the fetch regions.
#include <cstring>

#include "cpu68k/m68k_internal.h"

namespace {

constexpr M68kCpu MakeCpu(int32_t cycleUnit, bool tasWriteBack) {
    M68kCpu cpu{};
    cpu.CycleUnit = cycleUnit;
    cpu.TasWriteBack = tasWriteBack;
    for (int n = 0; n <= M68kMaxCost; ++n)
        cpu.Cost[n] = n * cycleUnit;
    for (int n = 0; n < 64; ++n)
        cpu.ShiftCycles[n] = 2 * n * cycleUnit;
    return cpu;
}

// Where execution stands while no fetch region is known: an empty window, so the dispatcher translates
// again before every instruction.
void SetUnknownWindow(M68kCpu& c, const uint8_t* p) {
    c.FetchStart = p;
    c.FetchEnd = p;
}

} // namespace

constinit M68kCpu M68kMainCpu = MakeCpu(65536, false);
constinit M68kCpu M68kSubCpu = MakeCpu(40145, true);

namespace m68k {

void JumpTo(M68kCpu& c, uint32_t address) {
    const uint8_t* p = c.Handlers.AddressToPointer(address);
    c.FetchPointer = p;
    for (int i = 0; i < c.RegionCount; ++i) {
        const M68kFetchRegion& r = c.Regions[i];
        // Compare as integers: p need not lie in this region.
        const uintptr_t start = reinterpret_cast<uintptr_t>(r.Start);
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        if (at >= start && at - start < r.Size) {
            c.FetchStart = r.Start;
            c.FetchEnd = r.Start + r.Size;
            return;
        }
    }
    SetUnknownWindow(c, p);
}

} // namespace m68k

void M68kSetFetchRegions(M68kCpu& cpu, const M68kFetchRegion* regions, int count) {
    if (count > M68kMaxFetchRegions) count = M68kMaxFetchRegions;
    if (count < 0) count = 0;
    for (int i = 0; i < count; ++i)
        cpu.Regions[i] = regions[i];
    cpu.RegionCount = count;
}

void M68kPackFlags(M68kCpu& cpu) {
    M68kContext& x = cpu.Context;
    const uint8_t f = x.Flags;
    const uint16_t low =
        static_cast<uint16_t>((f & M68kFlagC) | ((f & M68kFlagV) ? 0x02 : 0) | ((f & M68kFlagZ) ? 0x04 : 0) |
                              ((f & M68kFlagN) ? 0x08 : 0) | ((f & M68kFlagX) ? 0x10 : 0));
    x.Sr = static_cast<uint16_t>((x.Sr & 0xFF00) | low);
}

void M68kUnpackFlags(M68kCpu& cpu) {
    M68kContext& x = cpu.Context;
    const uint16_t sr = x.Sr;
    x.Flags =
        static_cast<uint8_t>((sr & 0x01) | ((sr & 0x02) ? M68kFlagV : 0) | ((sr & 0x04) ? M68kFlagZ : 0) |
                             ((sr & 0x08) ? M68kFlagN : 0) | ((sr & 0x10) ? M68kFlagX : 0));
    const uint8_t high = static_cast<uint8_t>(sr >> 8);
    if ((high ^ x.SrHighShadow) & 0x20) {
        x.SrHighShadow = high;
        const uint32_t a7 = x.Regs[15];
        x.Regs[15] = x.OtherStackPointer;
        x.OtherStackPointer = a7;
    }
}

void M68kReset(M68kCpu& cpu) {
    M68kBuildOpcodeTable();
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
    M68kContext& x = cpu.Context;
    // A STOP ends with the instruction it belongs to: once something outside moved the program
    // counter away from it, the CPU is no longer halted.
    if (x.Stopped && x.Pc != cpu.StopPc) x.Stopped = 0;
    m68k::JumpTo(cpu, x.Pc);
    for (;;) {
        // Three reasons not to go straight on: a used-up budget, a pending interrupt or held bus, and a
        // fetch pointer at the end of its region. Tested one after the other, each is a compare and a
        // branch that is almost never taken.
        if (__builtin_expect(x.CycleCounter < 0, 0) || __builtin_expect(x.PendingInterrupts != 0, 0) ||
            __builtin_expect(cpu.FetchPointer >= cpu.FetchEnd, 0)) {
            if (x.PendingInterrupts) {
                if (x.PendingInterrupts & 0x80) {
                    x.Pc = cpu.Handlers.PointerToAddress(cpu.FetchPointer);
                    x.CycleCounter = -1;
                    return;
                }
                M68kCheckInterrupts(cpu);
            }
            if (x.CycleCounter < 0) {
                x.Pc = cpu.Handlers.PointerToAddress(cpu.FetchPointer);
                return;
            }
            if (cpu.FetchPointer >= cpu.FetchEnd) {
                // Ran off the end of the fetch region: continue at the same 68000 address, translated anew.
                m68k::JumpTo(cpu, cpu.Handlers.PointerToAddress(cpu.FetchPointer));
            }
        }
        const uint8_t* p = cpu.FetchPointer;
        cpu.FetchPointer = p + 2;
        const uint32_t opcode = (static_cast<uint32_t>(p[0]) << 8) | p[1];
        M68kOpcodeTable[opcode](cpu, opcode);
    }
}
