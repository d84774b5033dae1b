// The Z80 core's spine: the register record and hooks, reset, the run loop with its dispatcher, fetch
// that never leaves its page, interrupt acceptance and the prefix dispatches.
#include "z80/z80_internal.h"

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

void Z80Run() {
    using namespace z80;
    Z80ContextRecord& c = Z80Context;
    if (c.CycleBudget < 0) return;
    JumpTo(static_cast<uint16_t>(c.Pc));
    Run.A = static_cast<uint8_t>(c.AF >> 8);
    Run.F = static_cast<uint8_t>(c.AF);
    Run.R = c.R;
    int pendingCost = 0;
    bool check = true;
    for (;;) {
        if (Run.FetchPointer >= Run.FetchLimit) Refetch();
        if (check && (c.InterruptLines & (Z80IrqLine | Z80NmiLine))) Z80CheckInterrupts();
        c.CycleBudget -= pendingCost;
        if (c.CycleBudget < 0) break;
        const uint8_t op = Fetch8();
        Run.R += 2;
        pendingCost = Z80OpcodeTables.Main[op]();
        check = pendingCost >= 0;
        if (!check) pendingCost = -pendingCost;
    }
    c.AF = static_cast<uint32_t>(Run.A << 8 | Run.F);
    c.R = Run.R;
    c.Pc = FetchAddress();
}
