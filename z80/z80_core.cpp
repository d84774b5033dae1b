// The Z80 core's spine: the register record and hooks, reset, the run loop with its dispatcher, fetch
// that never leaves its page, interrupt acceptance and the prefix dispatches.
#include "z80/z80_unprefixed.h"

Z80ContextRecord Z80Context;
Z80HandlerTableRecord Z80HandlerTable;

namespace z80 {

RunState Run;

void JumpTo(uint16_t address) {
    const uint16_t offset = address & (Z80AddressPage - 1);
    const uint8_t* p = Z80HandlerTable.AddressToPointer(address);
    Run.FetchPointer = p;
    Run.FetchFloor = p - offset;
    Run.FetchLimit = Run.FetchFloor + kFetchWindow;
    Run.FloorAddress = static_cast<uint16_t>(address - offset);
    Run.Staged = false;
    BoundByWindow();
}

void Refetch() {
    // The pointer may stand past the window, even past the block: its address comes from the window's.
    const uint16_t address = static_cast<uint16_t>(Run.FloorAddress + (Run.FetchPointer - Run.FetchFloor));
    const uint16_t offset = address & (Z80AddressPage - 1);
    if (offset < kFetchWindow) {
        JumpTo(address);
        return;
    }
    // Within the last three bytes of a page the instruction may reach into the next page. Where that
    // page follows in host memory, one window covers both; otherwise (the end of a block, or memory
    // mapped elsewhere) the instruction's bytes are copied one address at a time.
    const uint8_t* here = Run.Staged ? Z80HandlerTable.AddressToPointer(address) : Run.FetchPointer;
    const uint16_t toNext = static_cast<uint16_t>(Z80AddressPage - offset);
    if (Z80HandlerTable.AddressToPointer(static_cast<uint16_t>(address + toNext)) == here + toNext) {
        Run.FetchPointer = here;
        Run.FetchFloor = here - offset;
        Run.FetchLimit = Run.FetchFloor + Z80AddressPage + kFetchWindow;
        Run.FloorAddress = static_cast<uint16_t>(address - offset);
        Run.Staged = false;
        BoundByWindow();
        return;
    }
    for (unsigned i = 0; i < sizeof Run.Stage; ++i) {
        Run.Stage[i] = *Z80HandlerTable.AddressToPointer(static_cast<uint16_t>(address + i));
    }
    Run.FetchPointer = Run.Stage;
    Run.FetchFloor = Run.Stage;
    Run.FetchLimit = Run.Stage;
    Run.FloorAddress = address;
    Run.Staged = true;
    Run.Threshold = kForceCheck;
}

namespace {

// Pushes the return address (past a HALT that the program counter sits on) and enters the vector.
void Accept(uint16_t vector) {
    uint16_t ret = FetchAddress();
    if (*Run.FetchPointer == 0x76) ++ret;
    Push(ret);
    Z80Context.Pc = vector;
    JumpTo(vector);
}

void Z80CheckInterrupts() {
    Z80ContextRecord& c = Z80Context;
    const uint8_t lines = c.InterruptLines;
    if (lines & Z80NmiLine) {
        if (lines & Z80NmiClearOnAccept) c.InterruptLines = lines & ~Z80NmiLine;
        c.Iff1 = 0;
        Accept(0x0066);
        return;
    }
    if (!c.Iff1) return;
    if (lines & Z80IrqClearOnAccept) c.InterruptLines = lines & ~Z80IrqLine;
    c.Iff1 = 0;
    c.Iff2 = 0;
    Accept(0x0038);
}

// The chained form of the DD and FD prefixes: a chain of prefixes runs to its end inside one dispatch,
// each prefix charging 4 T-states and one R step before the next byte is read.
template <int Idx> int IndexPrefix() {
    const Z80Routine* table = Idx == 1 ? Z80OpcodeTables.Dd : Z80OpcodeTables.Fd;
    constexpr unsigned kEndlessChain = 0x10000;
    unsigned chained = 0;
    for (;;) {
        Z80Context.CycleBudget -= 4;
        Run.R += 2;
        const uint8_t op = Fetch8();
        if (op != 0xDD && op != 0xFD && op != 0xED) return table[op]();
        if (op != 0xED && ++chained == kEndlessChain) {
            // Nothing changes memory while a chain runs, so a chain this long goes round the address
            // space for ever. A further DD or FD starts a new instruction, the earlier prefix being
            // spent: leave the chain there, so that the run can end, and fetch it again next dispatch.
            --Run.FetchPointer;
            Run.R -= 2;
            return 0;
        }
        // A further prefix: what follows it may reach past the page that the first one was safe in.
        if (Run.FetchPointer > Run.FetchLimit) Refetch();
        if (op == 0xED) return EdPrefix();
        table = op == 0xDD ? Z80OpcodeTables.Dd : Z80OpcodeTables.Fd;
    }
}

} // namespace

int CbPrefix() {
    Z80Context.CycleBudget -= 4;
    Run.R += 2;
    return Z80OpcodeTables.Cb[Fetch8()]();
}

int EdPrefix() {
    Z80Context.CycleBudget -= 4;
    Run.R += 2;
    return Z80OpcodeTables.Ed[Fetch8()]();
}

int DdPrefix() {
    return IndexPrefix<1>();
}
int FdPrefix() {
    return IndexPrefix<2>();
}

// DD CB d op: the operation code follows the displacement; neither costs nor steps R at fetch.
int DdcbPrefix() {
    const uint8_t op = Run.FetchPointer[1];
    Run.FetchPointer += 2;
    return Z80OpcodeTables.Ddcb[op]();
}
int FdcbPrefix() {
    const uint8_t op = Run.FetchPointer[1];
    Run.FetchPointer += 2;
    return Z80OpcodeTables.Fdcb[op]();
}

} // namespace z80

void Z80Reset() {
    Z80ContextRecord& c = Z80Context;
    c.InterruptLines = 0;
    c.SP = 0xFFFF;
    c.AF = 0xFFFF;
    c.Pc = 0;
    c.Iff1 = 0;
    c.Iff2 = 0;
}

namespace {

// One entry of the main table, run inside the dispatcher. A negative cost (EI, also behind a DD or FD
// prefix) holds off the interrupt check of the next dispatch.
template <int Op> [[gnu::always_inline]] inline int MainCase() {
    int cost;
    if constexpr (Op == 0xCB)
        cost = z80::CbPrefix();
    else if constexpr (Op == 0xED)
        cost = z80::EdPrefix();
    else if constexpr (Op == 0xDD)
        cost = z80::DdPrefix();
    else if constexpr (Op == 0xFD)
        cost = z80::FdPrefix();
    else
        cost = z80::Unprefixed<0, Op>();
    if (cost < 0) {
        cost = -cost;
        z80::Run.SkipCheck = true;
        z80::Run.Threshold = z80::kForceCheck;
    }
    return cost;
}

// Whether Z80CheckInterrupts would accept an interrupt now.
bool InterruptDue() {
    const uint8_t lines = Z80Context.InterruptLines;
    return (lines & Z80NmiLine) || ((lines & Z80IrqLine) && Z80Context.Iff1);
}

} // namespace

void Z80Run() {
    using namespace z80;
    Z80ContextRecord& c = Z80Context;
    if (c.CycleBudget < 0) return;
    JumpTo(static_cast<uint16_t>(c.Pc));
    Run.A = static_cast<uint8_t>(c.AF >> 8);
    Run.F = static_cast<uint8_t>(c.AF);
    Run.R = c.R;
    Run.SkipCheck = false;
    Run.Threshold = kForceCheck; // the first dispatch makes the full check
    int pendingCost = 0;
    for (;;) {
        const int32_t budget = c.CycleBudget - pendingCost;
        if (budget < Run.Threshold) [[unlikely]] {
            // The full dispatch: the window, the interrupt check, the charge and the end of the run.
            if (Run.FetchPointer >= Run.FetchLimit) Refetch();
            if (Run.SkipCheck)
                Run.SkipCheck = false;
            else if (c.InterruptLines & (Z80IrqLine | Z80NmiLine))
                Z80CheckInterrupts();
            c.CycleBudget -= pendingCost;
            if (c.CycleBudget < 0) break;
            if (InterruptDue()) {
                Run.Threshold = kForceCheck;
            } else {
                const int64_t t = WindowThreshold();
                Run.Threshold = t < 0 ? 0 : t > kForceCheck ? kForceCheck : static_cast<int32_t>(t);
            }
        } else {
            c.CycleBudget = budget;
        }
        const uint8_t op = Fetch8();
        Run.R += 2;
        switch (op) {
#define TALO_Z80_CASE1(n)                                                                                    \
    case (n):                                                                                                \
        pendingCost = MainCase<(n)>();                                                                       \
        break;
#define TALO_Z80_CASE4(n)                                                                                    \
    TALO_Z80_CASE1(n) TALO_Z80_CASE1((n) + 1) TALO_Z80_CASE1((n) + 2) TALO_Z80_CASE1((n) + 3)
#define TALO_Z80_CASE16(n)                                                                                   \
    TALO_Z80_CASE4(n) TALO_Z80_CASE4((n) + 4) TALO_Z80_CASE4((n) + 8) TALO_Z80_CASE4((n) + 12)
#define TALO_Z80_CASE64(n)                                                                                   \
    TALO_Z80_CASE16(n) TALO_Z80_CASE16((n) + 16) TALO_Z80_CASE16((n) + 32) TALO_Z80_CASE16((n) + 48)
            TALO_Z80_CASE64(0x00)
            TALO_Z80_CASE64(0x40)
            TALO_Z80_CASE64(0x80)
            TALO_Z80_CASE64(0xC0)
#undef TALO_Z80_CASE64
#undef TALO_Z80_CASE16
#undef TALO_Z80_CASE4
#undef TALO_Z80_CASE1
        }
    }
    c.AF = static_cast<uint32_t>(Run.A << 8 | Run.F);
    c.R = Run.R;
    c.Pc = FetchAddress();
}
