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

// Every opcode, as two hex digits.
// clang-format off
#define TALO_Z80_EACH_OPCODE(X) \
    X(00) X(01) X(02) X(03) X(04) X(05) X(06) X(07) X(08) X(09) X(0A) X(0B) X(0C) X(0D) X(0E) X(0F) \
    X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(1A) X(1B) X(1C) X(1D) X(1E) X(1F) \
    X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(2A) X(2B) X(2C) X(2D) X(2E) X(2F) \
    X(30) X(31) X(32) X(33) X(34) X(35) X(36) X(37) X(38) X(39) X(3A) X(3B) X(3C) X(3D) X(3E) X(3F) \
    X(40) X(41) X(42) X(43) X(44) X(45) X(46) X(47) X(48) X(49) X(4A) X(4B) X(4C) X(4D) X(4E) X(4F) \
    X(50) X(51) X(52) X(53) X(54) X(55) X(56) X(57) X(58) X(59) X(5A) X(5B) X(5C) X(5D) X(5E) X(5F) \
    X(60) X(61) X(62) X(63) X(64) X(65) X(66) X(67) X(68) X(69) X(6A) X(6B) X(6C) X(6D) X(6E) X(6F) \
    X(70) X(71) X(72) X(73) X(74) X(75) X(76) X(77) X(78) X(79) X(7A) X(7B) X(7C) X(7D) X(7E) X(7F) \
    X(80) X(81) X(82) X(83) X(84) X(85) X(86) X(87) X(88) X(89) X(8A) X(8B) X(8C) X(8D) X(8E) X(8F) \
    X(90) X(91) X(92) X(93) X(94) X(95) X(96) X(97) X(98) X(99) X(9A) X(9B) X(9C) X(9D) X(9E) X(9F) \
    X(A0) X(A1) X(A2) X(A3) X(A4) X(A5) X(A6) X(A7) X(A8) X(A9) X(AA) X(AB) X(AC) X(AD) X(AE) X(AF) \
    X(B0) X(B1) X(B2) X(B3) X(B4) X(B5) X(B6) X(B7) X(B8) X(B9) X(BA) X(BB) X(BC) X(BD) X(BE) X(BF) \
    X(C0) X(C1) X(C2) X(C3) X(C4) X(C5) X(C6) X(C7) X(C8) X(C9) X(CA) X(CB) X(CC) X(CD) X(CE) X(CF) \
    X(D0) X(D1) X(D2) X(D3) X(D4) X(D5) X(D6) X(D7) X(D8) X(D9) X(DA) X(DB) X(DC) X(DD) X(DE) X(DF) \
    X(E0) X(E1) X(E2) X(E3) X(E4) X(E5) X(E6) X(E7) X(E8) X(E9) X(EA) X(EB) X(EC) X(ED) X(EE) X(EF) \
    X(F0) X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(FA) X(FB) X(FC) X(FD) X(FE) X(FF)
// clang-format on

void Z80Run() {
    using namespace z80;
    Z80ContextRecord& c = Z80Context;
    if (c.CycleBudget < 0) return;
    JumpTo(static_cast<uint16_t>(c.Pc));
    Run.A = static_cast<uint8_t>(c.AF >> 8);
    Run.F = static_cast<uint8_t>(c.AF);
    Run.R = c.R;
    Run.SkipCheck = false;
    int pendingCost = 0;

    // Threaded dispatch: every routine ends in its own copy of the dispatcher's fast path.
#define TALO_Z80_LABEL(h) &&main_##h,
    static const void* const kRoutines[256] = {TALO_Z80_EACH_OPCODE(TALO_Z80_LABEL)};
#undef TALO_Z80_LABEL
#define TALO_Z80_NEXT()                                                                                      \
    do {                                                                                                     \
        const int32_t budget = c.CycleBudget - pendingCost;                                                  \
        if (budget < Run.Threshold) [[unlikely]]                                                             \
            goto full;                                                                                       \
        c.CycleBudget = budget;                                                                              \
        const uint8_t op = Fetch8();                                                                         \
        Run.R += 2;                                                                                          \
        goto* kRoutines[op];                                                                                 \
    } while (false)

full:
    // The full dispatch: the window, the interrupt check, the charge and the end of the run. The first
    // dispatch of a run comes here.
    if (Run.FetchPointer >= Run.FetchLimit) Refetch();
    if (Run.SkipCheck)
        Run.SkipCheck = false;
    else if (c.InterruptLines & (Z80IrqLine | Z80NmiLine))
        Z80CheckInterrupts();
    c.CycleBudget -= pendingCost;
    if (c.CycleBudget < 0) goto end;
    if (InterruptDue()) {
        Run.Threshold = kForceCheck;
    } else {
        const int64_t t = WindowThreshold();
        Run.Threshold = t < 0 ? 0 : t > kForceCheck ? kForceCheck : static_cast<int32_t>(t);
    }
    {
        const uint8_t op = Fetch8();
        Run.R += 2;
        goto* kRoutines[op];
    }

#define TALO_Z80_ROUTINE(h)                                                                                  \
    main_##h : pendingCost = MainCase<0x##h>();                                                              \
    TALO_Z80_NEXT();
    TALO_Z80_EACH_OPCODE(TALO_Z80_ROUTINE)
#undef TALO_Z80_ROUTINE
#undef TALO_Z80_NEXT

end:
    c.AF = static_cast<uint32_t>(Run.A << 8 | Run.F);
    c.R = Run.R;
    c.Pc = FetchAddress();
}

#undef TALO_Z80_EACH_OPCODE
