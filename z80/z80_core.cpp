// The Z80 core's spine: the register record and hooks, the declared pages, reset, the run loop with its
// dispatcher and every table threaded into it, fetch that never leaves its page, interrupt acceptance
// and the prefix dispatches.
#include <type_traits>

#include "z80/z80_cb.h"
#include "z80/z80_ed.h"
#include "z80/z80_unprefixed.h"

Z80ContextRecord Z80Context;
Z80HandlerTableRecord Z80HandlerTable;
Z80MemoryPagesRecord Z80MemoryPages;
uint8_t Z80WriteSink[Z80AddressPage];

bool Z80PagesOwned() {
    const Z80HandlerTableRecord& o = Z80MemoryPages.Owner;
    const Z80HandlerTableRecord& h = Z80HandlerTable;
    return o.read8 == h.read8 && o.write8 == h.write8 && o.read16 == h.read16 && o.write16 == h.write16 &&
           o.PointerToAddress == h.PointerToAddress && o.AddressToPointer == h.AddressToPointer;
}

void Z80ClearPages() {
    Z80MemoryPages = Z80MemoryPagesRecord{};
    Z80MemoryPages.Owner = Z80HandlerTable;
}

namespace z80 {

RunState Run;

namespace {

// After a hook call: the budget as the hook left it, parked when the hook raised a line.
int32_t Resume() {
    const int32_t budget = Z80Context.CycleBudget;
    if (Z80Context.InterruptLines & (Z80IrqLine | Z80NmiLine)) [[unlikely]] {
        Run.Offset = budget + 1;
        return -1;
    }
    return budget - Run.Offset;
}

// Calls a hook with the budget handed over in CycleBudget; returns what the hook returns, if anything,
// with the new Counter.
template <auto Slot, class... Args> auto CallHook(int32_t counter, Args... args) {
    Z80Context.CycleBudget = counter + Run.Offset;
    using Value = decltype((Z80HandlerTable.*Slot)(args...));
    if constexpr (std::is_void_v<Value>) {
        (Z80HandlerTable.*Slot)(args...);
        return Resume();
    } else {
        const Value v = (Z80HandlerTable.*Slot)(args...);
        return ValueAndCounter<Value>{v, Resume()};
    }
}

} // namespace

ValueAndCounter<uint8_t> HookRead8(uint16_t address, int32_t counter) {
    return CallHook<&Z80HandlerTableRecord::read8>(counter, address);
}
int32_t HookWrite8(uint16_t address, uint8_t value, int32_t counter) {
    return CallHook<&Z80HandlerTableRecord::write8>(counter, address, value);
}
ValueAndCounter<uint16_t> HookRead16(uint16_t address, int32_t counter) {
    return CallHook<&Z80HandlerTableRecord::read16>(counter, address);
}
int32_t HookWrite16(uint16_t address, uint16_t value, int32_t counter) {
    return CallHook<&Z80HandlerTableRecord::write16>(counter, address, value);
}
ValueAndCounter<uint8_t> HookPortIn(uint16_t port, int32_t counter) {
    return CallHook<&Z80HandlerTableRecord::portIn>(counter, port);
}
int32_t HookPortOut(uint16_t port, uint8_t value, int32_t counter) {
    return CallHook<&Z80HandlerTableRecord::portOut>(counter, port, value);
}

uint16_t FetchAddressSlow(const uint8_t* p) {
    return Z80HandlerTable.PointerToAddress(p);
}

namespace {

// A window over one page: declared, or through AddressToPointer.
const uint8_t* OpenWindow(uint16_t address) {
    const uint16_t offset = address & kPageMask;
    const uint8_t* page = Z80MemoryPages.Fetch[address >> kPageShift];
    const uint8_t* p = page ? page + offset : Z80HandlerTable.AddressToPointer(address);
    Run.FetchFloor = p - offset;
    Run.FetchLimit = Run.FetchFloor + kFetchWindow;
    Run.FloorAddress = static_cast<uint16_t>(address - offset);
    Run.LinearSize = page ? Z80AddressPage : 0;
    return p;
}

} // namespace

const uint8_t* Translate(uint16_t address) {
    return OpenWindow(address);
}

const uint8_t* RefetchWindow(const uint8_t* p) {
    // The pointer may stand past the window, even past the block: its address comes from the window's.
    const uint16_t address = static_cast<uint16_t>(Run.FloorAddress + (p - Run.FetchFloor));
    const uint16_t offset = address & kPageMask;
    if (offset < kFetchWindow) return OpenWindow(address);
    // Within the last three bytes of a page the instruction may reach into the next page. Where that
    // page follows in host memory, one window covers both; otherwise (the end of a block, or memory
    // mapped elsewhere) the instruction's bytes are copied one address at a time.
    const uint8_t* here = Run.FetchFloor == Run.Stage ? OpenWindow(address) : p;
    const uint16_t toNext = static_cast<uint16_t>(Z80AddressPage - offset);
    const uint16_t next = static_cast<uint16_t>(address + toNext);
    const uint8_t* nextPage = Z80MemoryPages.Fetch[next >> kPageShift];
    const uint8_t* nextPointer = nextPage ? nextPage : Z80HandlerTable.AddressToPointer(next);
    if (nextPointer == here + toNext) {
        const uint8_t* page = Z80MemoryPages.Fetch[address >> kPageShift];
        Run.LinearSize = page && page + offset == here ? (nextPage ? 2 : 1) * Z80AddressPage : 0;
        Run.FetchFloor = here - offset;
        Run.FetchLimit = Run.FetchFloor + Z80AddressPage + kFetchWindow;
        Run.FloorAddress = static_cast<uint16_t>(address - offset);
        return here;
    }
    for (unsigned i = 0; i < sizeof Run.Stage; ++i) {
        Run.Stage[i] = *Z80HandlerTable.AddressToPointer(static_cast<uint16_t>(address + i));
    }
    Run.FetchFloor = Run.Stage;
    Run.FetchLimit = Run.Stage;
    Run.FloorAddress = address;
    Run.LinearSize = 0x10000; // every address of a staged instruction follows from its start
    return Run.Stage;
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
    z80::Run.SkipCheck = false; // no EI delay survives a reset
}

namespace {

using z80::Hot;

// One entry of the main table (the prefixes are dispatched by the run loop itself). EI holds off the
// interrupt check of the next dispatch, also behind a DD or FD prefix.
template <int Op> [[gnu::always_inline]] inline int MainCase(Hot& s) {
    if constexpr (Op == 0xCB || Op == 0xED || Op == 0xDD || Op == 0xFD) {
        return 0;
    } else if constexpr (Op == 0xFB) {
        const int cost = -z80::Unprefixed<0, Op>(s, nullptr);
        z80::Run.SkipCheck = true;
        z80::Park(s);
        return cost;
    } else {
        return z80::Unprefixed<0, Op>(s, nullptr);
    }
}
template <int Op> [[gnu::always_inline]] inline int IndexCase(Hot& s, uint32_t* index) {
    if constexpr (z80::HasIndexForm(Op))
        return z80::Unprefixed<1, Op>(s, index);
    else
        return 0;
}
// An ED opcode that is no instruction is an 8 T-state no-operation, 4 of them charged at the prefix.
template <int Op> [[gnu::always_inline]] inline int EdCase(Hot& s) {
    if constexpr (z80::IsEdInstruction(Op))
        return z80::Ed<Op>(s);
    else
        return 4;
}

// Whether an interrupt would be accepted now.
bool InterruptDue() {
    const uint8_t lines = Z80Context.InterruptLines;
    return (lines & Z80NmiLine) || ((lines & Z80IrqLine) && Z80Context.Iff1);
}

// Pushes the return address (past a HALT that the program counter sits on) and enters the vector.
[[gnu::always_inline]] inline void Accept(Hot& s, uint16_t vector) {
    uint16_t ret = z80::FetchAddress(s.P);
    if (*s.P == 0x76) ++ret;
    z80::Push(s, ret);
    Z80Context.Pc = vector;
    z80::JumpTo(s, vector);
}

[[gnu::always_inline]] inline void CheckInterrupts(Hot& s) {
    Z80ContextRecord& c = Z80Context;
    const uint8_t lines = c.InterruptLines;
    if (lines & Z80NmiLine) {
        if (lines & Z80NmiClearOnAccept) c.InterruptLines = lines & ~Z80NmiLine;
        c.Iff1 = 0;
        Accept(s, 0x0066);
        return;
    }
    if (!c.Iff1) return;
    if (lines & Z80IrqClearOnAccept) c.InterruptLines = lines & ~Z80IrqLine;
    c.Iff1 = 0;
    c.Iff2 = 0;
    Accept(s, 0x0038);
}

} // namespace

// Every opcode, as two hex digits.
// clang-format off
#define TALO_Z80_EACH_OPCODE(X, p) \
    X(p, 00) X(p, 01) X(p, 02) X(p, 03) X(p, 04) X(p, 05) X(p, 06) X(p, 07) X(p, 08) X(p, 09) X(p, 0A) X(p, 0B) X(p, 0C) X(p, 0D) X(p, 0E) X(p, 0F) \
    X(p, 10) X(p, 11) X(p, 12) X(p, 13) X(p, 14) X(p, 15) X(p, 16) X(p, 17) X(p, 18) X(p, 19) X(p, 1A) X(p, 1B) X(p, 1C) X(p, 1D) X(p, 1E) X(p, 1F) \
    X(p, 20) X(p, 21) X(p, 22) X(p, 23) X(p, 24) X(p, 25) X(p, 26) X(p, 27) X(p, 28) X(p, 29) X(p, 2A) X(p, 2B) X(p, 2C) X(p, 2D) X(p, 2E) X(p, 2F) \
    X(p, 30) X(p, 31) X(p, 32) X(p, 33) X(p, 34) X(p, 35) X(p, 36) X(p, 37) X(p, 38) X(p, 39) X(p, 3A) X(p, 3B) X(p, 3C) X(p, 3D) X(p, 3E) X(p, 3F) \
    X(p, 40) X(p, 41) X(p, 42) X(p, 43) X(p, 44) X(p, 45) X(p, 46) X(p, 47) X(p, 48) X(p, 49) X(p, 4A) X(p, 4B) X(p, 4C) X(p, 4D) X(p, 4E) X(p, 4F) \
    X(p, 50) X(p, 51) X(p, 52) X(p, 53) X(p, 54) X(p, 55) X(p, 56) X(p, 57) X(p, 58) X(p, 59) X(p, 5A) X(p, 5B) X(p, 5C) X(p, 5D) X(p, 5E) X(p, 5F) \
    X(p, 60) X(p, 61) X(p, 62) X(p, 63) X(p, 64) X(p, 65) X(p, 66) X(p, 67) X(p, 68) X(p, 69) X(p, 6A) X(p, 6B) X(p, 6C) X(p, 6D) X(p, 6E) X(p, 6F) \
    X(p, 70) X(p, 71) X(p, 72) X(p, 73) X(p, 74) X(p, 75) X(p, 76) X(p, 77) X(p, 78) X(p, 79) X(p, 7A) X(p, 7B) X(p, 7C) X(p, 7D) X(p, 7E) X(p, 7F) \
    X(p, 80) X(p, 81) X(p, 82) X(p, 83) X(p, 84) X(p, 85) X(p, 86) X(p, 87) X(p, 88) X(p, 89) X(p, 8A) X(p, 8B) X(p, 8C) X(p, 8D) X(p, 8E) X(p, 8F) \
    X(p, 90) X(p, 91) X(p, 92) X(p, 93) X(p, 94) X(p, 95) X(p, 96) X(p, 97) X(p, 98) X(p, 99) X(p, 9A) X(p, 9B) X(p, 9C) X(p, 9D) X(p, 9E) X(p, 9F) \
    X(p, A0) X(p, A1) X(p, A2) X(p, A3) X(p, A4) X(p, A5) X(p, A6) X(p, A7) X(p, A8) X(p, A9) X(p, AA) X(p, AB) X(p, AC) X(p, AD) X(p, AE) X(p, AF) \
    X(p, B0) X(p, B1) X(p, B2) X(p, B3) X(p, B4) X(p, B5) X(p, B6) X(p, B7) X(p, B8) X(p, B9) X(p, BA) X(p, BB) X(p, BC) X(p, BD) X(p, BE) X(p, BF) \
    X(p, C0) X(p, C1) X(p, C2) X(p, C3) X(p, C4) X(p, C5) X(p, C6) X(p, C7) X(p, C8) X(p, C9) X(p, CA) X(p, CB) X(p, CC) X(p, CD) X(p, CE) X(p, CF) \
    X(p, D0) X(p, D1) X(p, D2) X(p, D3) X(p, D4) X(p, D5) X(p, D6) X(p, D7) X(p, D8) X(p, D9) X(p, DA) X(p, DB) X(p, DC) X(p, DD) X(p, DE) X(p, DF) \
    X(p, E0) X(p, E1) X(p, E2) X(p, E3) X(p, E4) X(p, E5) X(p, E6) X(p, E7) X(p, E8) X(p, E9) X(p, EA) X(p, EB) X(p, EC) X(p, ED) X(p, EE) X(p, EF) \
    X(p, F0) X(p, F1) X(p, F2) X(p, F3) X(p, F4) X(p, F5) X(p, F6) X(p, F7) X(p, F8) X(p, F9) X(p, FA) X(p, FB) X(p, FC) X(p, FD) X(p, FE) X(p, FF)
// clang-format on

void Z80Run() {
    using namespace z80;
    Z80ContextRecord& c = Z80Context;
    if (c.CycleBudget < 0) return;
    if (!Z80PagesOwned()) Z80ClearPages();

    Hot s;
    Run.Offset = 0;
    s.Counter = c.CycleBudget;
    JumpTo(s, static_cast<uint16_t>(c.Pc));
    s.A = static_cast<uint8_t>(c.AF >> 8);
    s.F = static_cast<uint8_t>(c.AF);
    s.R = c.R;
    int pendingCost = 0;     // the cost charged at the last dispatch, for the full dispatch to see
    uint32_t* index = &c.IX; // the index register of a DD or FD prefix
    unsigned chained = 0;    // further DD and FD prefixes in the chain being dispatched
    uint16_t bitAddress = 0; // (IX+d) or (IY+d) of a DD CB or FD CB instruction

    // Threaded dispatch: every routine of every table ends in its own copy of the dispatcher's fast path.
#define TALO_Z80_LABEL(p, h) &&p##_##h,
    static const void* const kMain[256] = {TALO_Z80_EACH_OPCODE(TALO_Z80_LABEL, main)};
    static const void* const kCb[256] = {TALO_Z80_EACH_OPCODE(TALO_Z80_LABEL, cb)};
    static const void* const kEd[256] = {TALO_Z80_EACH_OPCODE(TALO_Z80_LABEL, ed)};
    static const void* const kIndex[256] = {TALO_Z80_EACH_OPCODE(TALO_Z80_LABEL, ix)};
    static const void* const kIndexedBit[256] = {TALO_Z80_EACH_OPCODE(TALO_Z80_LABEL, xcb)};
#undef TALO_Z80_LABEL

    // The way into the full dispatch by the cost just charged, so that the fast path never has to keep
    // the cost: a routine with a constant cost jumps straight to its own entry.
#define TALO_Z80_COSTS(X)                                                                                    \
    X(0)                                                                                                     \
    X(1)                                                                                                     \
    X(2)                                                                                                     \
    X(3)                                                                                                     \
    X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(20) X(21)    \
        X(22) X(23)
#define TALO_Z80_LABEL(n) &&full_##n,
    static const void* const kFull[] = {TALO_Z80_COSTS(TALO_Z80_LABEL)};
#undef TALO_Z80_LABEL

#define TALO_Z80_NEXT(routine)                                                                               \
    do {                                                                                                     \
        const int cost = (routine);                                                                          \
        s.Counter -= cost;                                                                                   \
        if (s.Counter < 0) [[unlikely]]                                                                      \
            goto* kFull[cost];                                                                               \
        const uint8_t op = Fetch8(s);                                                                        \
        s.R += 2;                                                                                            \
        goto* kMain[op];                                                                                     \
    } while (false)

    goto full;

#define TALO_Z80_ENTRY(n)                                                                                    \
    full_##n : pendingCost = n;                                                                              \
    goto full;
    TALO_Z80_COSTS(TALO_Z80_ENTRY)
#undef TALO_Z80_ENTRY
#undef TALO_Z80_COSTS

full:
    // The full dispatch: the window, the interrupt check, the charge and the end of the run. The first
    // dispatch of a run comes here. Interrupts are examined before the last instruction is charged. After
    // EI the check waits for the next instruction, also when the run ends first: the next run starts
    // with that instruction.
    s.Counter += pendingCost;
    if (s.P >= Run.FetchLimit) Refetch(s);
    if (!Run.SkipCheck && (c.InterruptLines & (Z80IrqLine | Z80NmiLine))) CheckInterrupts(s);
    {
        const int32_t budget = Budget(s) - pendingCost;
        if (budget < 0) {
            c.CycleBudget = budget;
            goto end;
        }
        Run.SkipCheck = false;
        Run.Offset = 0;
        s.Counter = budget;
        if (InterruptDue())
            Park(s);
        else
            BoundByWindow(s);
    }
    {
        const uint8_t op = Fetch8(s);
        s.R += 2;
        goto* kMain[op];
    }

    // The main table; CB and ED charge their prefix and dispatch the next byte, DD and FD choose the
    // index register and enter the index chain.
#define TALO_Z80_ROUTINE(p, h)                                                                               \
    main_##h : if (0x##h == 0xCB) {                                                                          \
        s.Counter -= 4;                                                                                      \
        s.R += 2;                                                                                            \
        goto* kCb[Fetch8(s)];                                                                                \
    }                                                                                                        \
    if (0x##h == 0xED) {                                                                                     \
        s.Counter -= 4;                                                                                      \
        s.R += 2;                                                                                            \
        goto* kEd[Fetch8(s)];                                                                                \
    }                                                                                                        \
    if (0x##h == 0xDD || 0x##h == 0xFD) {                                                                    \
        index = 0x##h == 0xDD ? &c.IX : &c.IY;                                                               \
        chained = 0;                                                                                         \
        goto index_prefix;                                                                                   \
    }                                                                                                        \
    TALO_Z80_NEXT(MainCase<0x##h>(s));
    TALO_Z80_EACH_OPCODE(TALO_Z80_ROUTINE, _)
#undef TALO_Z80_ROUTINE

#define TALO_Z80_ROUTINE(p, h) cb_##h : TALO_Z80_NEXT(Cb<0x##h>(s));
    TALO_Z80_EACH_OPCODE(TALO_Z80_ROUTINE, _)
#undef TALO_Z80_ROUTINE

#define TALO_Z80_ROUTINE(p, h) ed_##h : TALO_Z80_NEXT(EdCase<0x##h>(s));
    TALO_Z80_EACH_OPCODE(TALO_Z80_ROUTINE, _)
#undef TALO_Z80_ROUTINE

    // DD and FD: a chain of prefixes runs to its end inside one dispatch, each prefix charging 4 T-states
    // and one R step before the next byte is read. Opcodes without an index form run as unprefixed.
index_prefix:
    s.Counter -= 4;
    s.R += 2;
    goto* kIndex[Fetch8(s)];

#define TALO_Z80_ROUTINE(p, h)                                                                               \
    ix_##h : if (0x##h == 0xCB) goto index_cb;                                                               \
    if (0x##h == 0xDD || 0x##h == 0xFD) {                                                                    \
        constexpr unsigned kEndlessChain = 0x10000;                                                          \
        if (++chained == kEndlessChain) {                                                                    \
            /* Nothing changes memory while a chain runs, so a chain this long goes round the address        \
               space for ever. A further DD or FD starts a new instruction, the earlier prefix being         \
               spent: leave the chain there, so that the run can end, and fetch it again next dispatch. */   \
            --s.P;                                                                                           \
            s.R -= 2;                                                                                        \
            TALO_Z80_NEXT(0);                                                                                \
        }                                                                                                    \
        /* A further prefix: what follows it may reach past the page that the first one was safe in. */      \
        if (s.P > Run.FetchLimit) Refetch(s);                                                                \
        index = 0x##h == 0xDD ? &c.IX : &c.IY;                                                               \
        goto index_prefix;                                                                                   \
    }                                                                                                        \
    if (0x##h == 0xED) {                                                                                     \
        if (s.P > Run.FetchLimit) Refetch(s);                                                                \
        goto main_ED;                                                                                        \
    }                                                                                                        \
    if (!HasIndexForm(0x##h)) goto main_##h;                                                                 \
    TALO_Z80_NEXT(IndexCase<0x##h>(s, index));
    TALO_Z80_EACH_OPCODE(TALO_Z80_ROUTINE, _)
#undef TALO_Z80_ROUTINE

    // DD CB d op: the operation code follows the displacement; neither costs nor steps R at fetch.
index_cb:
    bitAddress = static_cast<uint16_t>(*index + static_cast<int8_t>(s.P[0]));
    s.P += 2;
    goto* kIndexedBit[s.P[-1]];

#define TALO_Z80_ROUTINE(p, h) xcb_##h : TALO_Z80_NEXT(IndexedBit<0x##h>(s, bitAddress));
    TALO_Z80_EACH_OPCODE(TALO_Z80_ROUTINE, _)
#undef TALO_Z80_ROUTINE
#undef TALO_Z80_NEXT

end:
    c.AF = static_cast<uint32_t>(s.A << 8 | s.F);
    c.R = s.R;
    c.Pc = FetchAddress(s.P);
}

#undef TALO_Z80_EACH_OPCODE
