// z80/z80_internal.h: the run-local state of the core and the mechanics the instruction routines share:
// the budget counter, operand fetch, translated and relative jumps, memory and port access with the
// fast path through declared pages, register access, the stack and the flag tables. Internal to the core.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "z80/z80.h"

static_assert(std::endian::native == std::endian::little, "register halves are addressed as bytes");

namespace z80 {

// ---- run-local state -----------------------------------------------------------------------------------
// What every instruction touches lives in Hot, a local of the run loop that the compiler keeps in host
// registers: the fetch pointer, A, F, R and the budget counter. Every routine is inlined into the run
// loop and takes it by reference; nothing outside the loop ever sees its address.
//
// The dispatcher makes one test per instruction: the sign of Counter after charging. The budget itself
// is Counter + Run.Offset, with Offset never below zero, so Counter never exceeds the budget and the
// run cannot go past the end of its slice without the full dispatch seeing it. Everything else that
// needs the full dispatch lowers Counter and raises Offset by the same amount:
// - the window: FetchPointer lies in a window of one page (two where the next page follows in host
//   memory) that starts at FetchFloor, and may be used for a whole instruction while it is below
//   FetchLimit (three bytes short of the window's end, so that four bytes fit). No instruction takes more
//   than one byte for every three T-states it costs (the densest are three bytes for ten), so while
//   Counter is at most three T-states per byte left in the window, FetchPointer is still below
//   FetchLimit at the next dispatch. Whatever moves the pointer to a new place further on (a translated
//   jump, a relative jump forward, a refetch) bounds Counter for the new place; moves backwards (HALT,
//   the repeating block instructions) keep the bound valid;
// - an interrupt that may be accepted: after every hook call a raised line parks the budget (Counter
//   -1, the rest in Offset), and so do EI and a run's first dispatch;
// - a hook that ends the run early lowers CycleBudget, which the core reads back after every hook call.
//   A hook never raises the budget within a run.
// Where an instruction reaches from a page into one held elsewhere, its bytes are copied through
// AddressToPointer into Stage and run from there; FetchFloor and FetchLimit then both point at Stage, so
// the next dispatch translates again.
struct Hot {
    const uint8_t* P; // the fetch pointer
    int32_t Counter;
    uint8_t A;
    uint8_t F;
    uint8_t R;
};

struct RunState {
    const uint8_t* FetchFloor;
    const uint8_t* FetchLimit;
    int32_t Offset;        // CycleBudget - Counter, never negative
    uint16_t FloorAddress; // the Z80 address of FetchFloor
    uint32_t LinearSize;   // bytes from FetchFloor whose addresses follow from FloorAddress alone
    bool SkipCheck;        // the instruction just run was EI: the next dispatch examines no interrupt,
                           // also when it is the first of the next run
    uint8_t Stage[8];
};
extern RunState Run;

constexpr ptrdiff_t kFetchWindow = Z80AddressPage - 3;
constexpr int kPageShift = std::countr_zero(Z80AddressPage);
constexpr uint16_t kPageMask = Z80AddressPage - 1;

// ---- budget --------------------------------------------------------------------------------------------
[[gnu::always_inline]] inline int32_t Budget(const Hot& s) {
    return s.Counter + Run.Offset;
}
// Sends the next dispatch through the full check, whatever the instruction costs.
[[gnu::always_inline]] inline void Park(Hot& s) {
    Run.Offset += s.Counter + 1;
    s.Counter = -1;
}
// Bounds Counter by the bytes left in the window after a move of the fetch pointer.
[[gnu::always_inline]] inline void BoundByWindow(Hot& s) {
    const int32_t bound = static_cast<int32_t>(3 * ((Run.FetchLimit - s.P) - 1));
    if (s.Counter > bound) {
        Run.Offset += s.Counter - bound;
        s.Counter = bound;
    }
}

// ---- hooks ---------------------------------------------------------------------------------------------
// The calls out of line: each hands the hook the budget in CycleBudget, reads it back afterwards and
// parks it when a line is raised; it returns the new Counter.
template <class T> struct ValueAndCounter {
    T Value;
    int32_t Counter;
};
ValueAndCounter<uint8_t> HookRead8(uint16_t address, int32_t counter);
int32_t HookWrite8(uint16_t address, uint8_t value, int32_t counter);
ValueAndCounter<uint16_t> HookRead16(uint16_t address, int32_t counter);
int32_t HookWrite16(uint16_t address, uint16_t value, int32_t counter);
ValueAndCounter<uint8_t> HookPortIn(uint16_t port, int32_t counter);
int32_t HookPortOut(uint16_t port, uint8_t value, int32_t counter);

// Data access: straight into a declared page, or through the hook.
[[gnu::always_inline]] inline uint8_t Read8(Hot& s, uint16_t address) {
    const uint8_t* page = Z80MemoryPages.Read[address >> kPageShift];
    if (page) [[likely]]
        return page[address & kPageMask];
    const auto r = HookRead8(address, s.Counter);
    s.Counter = r.Counter;
    return r.Value;
}
[[gnu::always_inline]] inline void Write8(Hot& s, uint16_t address, uint8_t value) {
    uint8_t* page = Z80MemoryPages.Write[address >> kPageShift];
    if (page) [[likely]] {
        page[address & kPageMask] = value;
        return;
    }
    s.Counter = HookWrite8(address, value, s.Counter);
}
// A word within one declared page goes straight to it; a word across a page end takes the hook.
[[gnu::always_inline]] inline uint16_t Read16(Hot& s, uint16_t address) {
    const uint8_t* page = Z80MemoryPages.Read[address >> kPageShift];
    if (page && (address & kPageMask) != kPageMask) [[likely]] {
        uint16_t v;
        std::memcpy(&v, page + (address & kPageMask), 2);
        return v;
    }
    const auto r = HookRead16(address, s.Counter);
    s.Counter = r.Counter;
    return r.Value;
}
[[gnu::always_inline]] inline void Write16(Hot& s, uint16_t address, uint16_t value) {
    uint8_t* page = Z80MemoryPages.Write[address >> kPageShift];
    if (page && (address & kPageMask) != kPageMask) [[likely]] {
        std::memcpy(page + (address & kPageMask), &value, 2);
        return;
    }
    s.Counter = HookWrite16(address, value, s.Counter);
}
[[gnu::always_inline]] inline uint8_t PortIn(Hot& s, uint16_t port) {
    const auto r = HookPortIn(port, s.Counter);
    s.Counter = r.Counter;
    return r.Value;
}
[[gnu::always_inline]] inline void PortOut(Hot& s, uint16_t port, uint8_t value) {
    s.Counter = HookPortOut(port, value, s.Counter);
}

// ---- fetch pointer -------------------------------------------------------------------------------------
// The Z80 address of a fetch pointer in the window.
uint16_t FetchAddressSlow(const uint8_t* p);
[[gnu::always_inline]] inline uint16_t FetchAddress(const uint8_t* p) {
    const uintptr_t offset = static_cast<uintptr_t>(p - Run.FetchFloor);
    if (offset < Run.LinearSize) return static_cast<uint16_t>(Run.FloorAddress + offset);
    return FetchAddressSlow(p);
}
// Sets up the window at a Z80 address and returns the fetch pointer for it (the window's bound on
// Counter is for the caller to apply).
const uint8_t* Translate(uint16_t address);
// Continues execution at a Z80 address (JP, CALL, RET, RST, interrupts, the start of a run): in a
// declared page at once, elsewhere through AddressToPointer.
[[gnu::always_inline]] inline void JumpTo(Hot& s, uint16_t address) {
    const uint8_t* page = Z80MemoryPages.Fetch[address >> kPageShift];
    if (page) [[likely]] {
        const uint16_t offset = address & kPageMask;
        Run.FetchFloor = page;
        Run.FetchLimit = page + kFetchWindow;
        Run.FloorAddress = static_cast<uint16_t>(address - offset);
        Run.LinearSize = Z80AddressPage;
        s.P = page + offset;
    } else {
        s.P = Translate(address);
    }
    BoundByWindow(s);
}
// Called by the dispatcher and the prefix chains when the fetch pointer has left its safe window;
// returns the new pointer. Parks the budget where the instruction's bytes had to be staged.
const uint8_t* RefetchWindow(const uint8_t* p);
[[gnu::always_inline]] inline void Refetch(Hot& s) {
    s.P = RefetchWindow(s.P);
    if (Run.FetchFloor == Run.Stage)
        Park(s);
    else
        BoundByWindow(s);
}

// ---- instruction stream --------------------------------------------------------------------------------
[[gnu::always_inline]] inline uint8_t Fetch8(Hot& s) {
    return *s.P++;
}
[[gnu::always_inline]] inline uint16_t Fetch16(Hot& s) {
    uint16_t v;
    std::memcpy(&v, s.P, 2);
    s.P += 2;
    return v;
}
// JR and DJNZ: the displacement is added to the pointer while the target stays in the window; otherwise
// the target address is translated.
[[gnu::always_inline]] inline void RelativeJump(Hot& s, int8_t e) {
    const uintptr_t offset = static_cast<uintptr_t>((s.P - Run.FetchFloor) + e);
    if (offset < static_cast<uintptr_t>(Run.FetchLimit - Run.FetchFloor)) [[likely]] {
        s.P = Run.FetchFloor + offset;
        if (e > 0) BoundByWindow(s);
    } else {
        JumpTo(s, static_cast<uint16_t>(FetchAddress(s.P) + e));
    }
}

// ---- registers -----------------------------------------------------------------------------------------
[[gnu::always_inline]] inline uint8_t& High(uint32_t& slot) {
    return reinterpret_cast<uint8_t*>(&slot)[1];
}
[[gnu::always_inline]] inline uint8_t& Low(uint32_t& slot) {
    return reinterpret_cast<uint8_t*>(&slot)[0];
}
[[gnu::always_inline]] inline uint16_t Get16(const uint32_t& slot) {
    return static_cast<uint16_t>(slot);
}
[[gnu::always_inline]] inline void Set16(uint32_t& slot, uint32_t value) {
    slot = value & 0xFFFF;
}

// Index selection: 0 HL, 1 IX or IY (the slot the prefix chose).
template <int Idx> [[gnu::always_inline]] inline uint32_t& IndexSlot(uint32_t* index) {
    if constexpr (Idx == 0)
        return Z80Context.HL;
    else
        return *index;
}

// An 8-bit register by its 3-bit code (6, the memory operand, is not a register). With Idx > 0, H and
// L stand for the halves of the index register.
template <int Code, int Idx = 0>
[[gnu::always_inline]] inline uint8_t& Reg8(Hot& s, uint32_t* index = nullptr) {
    static_assert(Code != 6);
    if constexpr (Code == 0)
        return High(Z80Context.BC);
    else if constexpr (Code == 1)
        return Low(Z80Context.BC);
    else if constexpr (Code == 2)
        return High(Z80Context.DE);
    else if constexpr (Code == 3)
        return Low(Z80Context.DE);
    else if constexpr (Code == 4)
        return High(IndexSlot<Idx>(index));
    else if constexpr (Code == 5)
        return Low(IndexSlot<Idx>(index));
    else
        return s.A;
}

// A register pair by its 2-bit code: BC, DE, HL (or the index register), SP.
template <int Code, int Idx = 0> [[gnu::always_inline]] inline uint32_t& Pair(uint32_t* index = nullptr) {
    if constexpr (Code == 0)
        return Z80Context.BC;
    else if constexpr (Code == 1)
        return Z80Context.DE;
    else if constexpr (Code == 2)
        return IndexSlot<Idx>(index);
    else
        return Z80Context.SP;
}

// The address (IX+d) or (IY+d) with d the next instruction byte, or HL.
template <int Idx> [[gnu::always_inline]] inline uint16_t MemoryOperandAddress(Hot& s, uint32_t* index) {
    if constexpr (Idx == 0)
        return Get16(Z80Context.HL);
    else
        return static_cast<uint16_t>(*index + static_cast<int8_t>(Fetch8(s)));
}

// ---- stack ---------------------------------------------------------------------------------------------
[[gnu::always_inline]] inline void Push(Hot& s, uint16_t value) {
    const uint16_t sp = static_cast<uint16_t>(Z80Context.SP - 2);
    Write16(s, sp, value);
    Z80Context.SP = sp;
}
[[gnu::always_inline]] inline uint16_t Pop(Hot& s) {
    const uint16_t sp = Get16(Z80Context.SP);
    const uint16_t value = Read16(s, sp);
    Z80Context.SP = static_cast<uint16_t>(sp + 2);
    return value;
}

// ---- conditions ----------------------------------------------------------------------------------------
template <int Cc> [[gnu::always_inline]] inline bool Condition(const Hot& s) {
    const uint8_t f = s.F;
    if constexpr (Cc == 0)
        return !(f & Z80FlagZ);
    else if constexpr (Cc == 1)
        return f & Z80FlagZ;
    else if constexpr (Cc == 2)
        return !(f & Z80FlagC);
    else if constexpr (Cc == 3)
        return f & Z80FlagC;
    else if constexpr (Cc == 4)
        return !(f & Z80FlagPV);
    else if constexpr (Cc == 5)
        return f & Z80FlagPV;
    else if constexpr (Cc == 6)
        return !(f & Z80FlagS);
    else
        return f & Z80FlagS;
}

// ---- flags ---------------------------------------------------------------------------------------------
constexpr uint8_t kSZ = Z80FlagS | Z80FlagZ;
constexpr uint8_t kXY = Z80FlagX | Z80FlagY;
constexpr uint8_t kSZPV = Z80FlagS | Z80FlagZ | Z80FlagPV;

// S, Z, Y, X of a byte; and the same with parity (P/V set for an even number of 1 bits).
constexpr std::array<uint8_t, 256> MakeSzxy(bool parity) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        uint8_t f = static_cast<uint8_t>(v & (Z80FlagS | kXY));
        if (v == 0) f |= Z80FlagZ;
        if (parity && (std::popcount(static_cast<unsigned>(v)) & 1) == 0) f |= Z80FlagPV;
        t[v] = f;
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> SzxyFlags = MakeSzxy(false);
inline constexpr std::array<uint8_t, 256> SzpxyFlags = MakeSzxy(true);

#if defined(__x86_64__)
// The host's own add and subtract give S, Z, H and C where the Z80 has them and the overflow beside
// them: F = S Z . H . . . C from LAHF, Y and X from the result, P/V from SETO, N by the operation.
template <bool Sub, bool WithCarry>
[[gnu::always_inline]] inline uint8_t HostArithmetic(uint8_t a, uint8_t s, uint8_t& f) {
    uint32_t r = a, host;
    const uint32_t carry = f;
    if constexpr (Sub && WithCarry)
        asm("btl $0, %3\n\tsbbb %b2, %b0\n\tlahf\n\tseto %b1"
            : "+r"(r), "=a"(host)
            : "r"(s), "r"(carry)
            : "cc");
    else if constexpr (Sub)
        asm("subb %b2, %b0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(host) : "r"(s) : "cc");
    else if constexpr (WithCarry)
        asm("btl $0, %3\n\tadcb %b2, %b0\n\tlahf\n\tseto %b1"
            : "+r"(r), "=a"(host)
            : "r"(s), "r"(carry)
            : "cc");
    else
        asm("addb %b2, %b0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(host) : "r"(s) : "cc");
    f = static_cast<uint8_t>(((host >> 8) & (kSZ | Z80FlagH | Z80FlagC)) | (r & kXY) | ((host & 1) << 2) |
                             (Sub ? Z80FlagN : 0));
    return static_cast<uint8_t>(r);
}
[[gnu::always_inline]] inline void Add8(Hot& h, uint8_t s, unsigned carry) {
    h.A = carry ? HostArithmetic<false, true>(h.A, s, h.F) : HostArithmetic<false, false>(h.A, s, h.F);
}
// The flags of a - s - carry; returns the difference.
[[gnu::always_inline]] inline uint8_t SubFlags(Hot& h, uint8_t a, uint8_t s, unsigned carry) {
    return carry ? HostArithmetic<true, true>(a, s, h.F) : HostArithmetic<true, false>(a, s, h.F);
}
[[gnu::always_inline]] inline void AddWithCarry8(Hot& h, uint8_t s) {
    h.A = HostArithmetic<false, true>(h.A, s, h.F);
}
[[gnu::always_inline]] inline uint8_t SubWithCarryFlags(Hot& h, uint8_t s) {
    return HostArithmetic<true, true>(h.A, s, h.F);
}
#else
[[gnu::always_inline]] inline void Add8(Hot& h, uint8_t s, unsigned carry) {
    const unsigned a = h.A, r = a + s + carry;
    h.F = static_cast<uint8_t>(SzxyFlags[r & 0xFF] | ((a ^ s ^ r) & Z80FlagH) |
                               (((~(a ^ s) & (a ^ r)) & 0x80) >> 5) | (r >> 8));
    h.A = static_cast<uint8_t>(r);
}
// The flags of a - s - carry; returns the difference.
[[gnu::always_inline]] inline uint8_t SubFlags(Hot& h, uint8_t av, uint8_t s, unsigned carry) {
    const unsigned a = av, r = a - s - carry;
    h.F = static_cast<uint8_t>(SzxyFlags[r & 0xFF] | Z80FlagN | ((a ^ s ^ r) & Z80FlagH) |
                               ((((a ^ s) & (a ^ r)) & 0x80) >> 5) | ((r >> 8) & Z80FlagC));
    return static_cast<uint8_t>(r);
}
[[gnu::always_inline]] inline void AddWithCarry8(Hot& h, uint8_t s) {
    Add8(h, s, h.F & Z80FlagC);
}
[[gnu::always_inline]] inline uint8_t SubWithCarryFlags(Hot& h, uint8_t s) {
    return SubFlags(h, h.A, s, h.F & Z80FlagC);
}
#endif

// ALU operation by its 3-bit code: ADD ADC SUB SBC AND XOR OR CP.
template <int Op> [[gnu::always_inline]] inline void Alu(Hot& h, uint8_t s) {
    if constexpr (Op == 0)
        Add8(h, s, 0);
    else if constexpr (Op == 1)
        AddWithCarry8(h, s);
    else if constexpr (Op == 2)
        h.A = SubFlags(h, h.A, s, 0);
    else if constexpr (Op == 3)
        h.A = SubWithCarryFlags(h, s);
    else if constexpr (Op == 4) {
        h.A &= s;
        h.F = SzpxyFlags[h.A] | Z80FlagH;
    } else if constexpr (Op == 5) {
        h.A ^= s;
        h.F = SzpxyFlags[h.A];
    } else if constexpr (Op == 6) {
        h.A |= s;
        h.F = SzpxyFlags[h.A];
    } else {
        SubFlags(h, h.A, s, 0);
        h.F = static_cast<uint8_t>((h.F & ~kXY) | (s & kXY)); // X and Y from the operand
    }
}

[[gnu::always_inline]] inline uint8_t Inc8(Hot& s, uint8_t v) {
    const uint8_t r = static_cast<uint8_t>(v + 1);
    s.F = static_cast<uint8_t>((s.F & Z80FlagC) | Z80IncFlags[r]);
    return r;
}
[[gnu::always_inline]] inline uint8_t Dec8(Hot& s, uint8_t v) {
    const uint8_t r = static_cast<uint8_t>(v - 1);
    s.F = static_cast<uint8_t>((s.F & Z80FlagC) | Z80DecFlags[r]);
    return r;
}

// ADD HL,rr (and the index forms): S, Z, P/V kept.
[[gnu::always_inline]] inline uint16_t Add16(Hot& s, uint16_t a, uint16_t b) {
    const uint32_t r = static_cast<uint32_t>(a) + b;
    s.F =
        static_cast<uint8_t>((s.F & kSZPV) | (((a ^ b ^ r) >> 8) & Z80FlagH) | ((r >> 8) & kXY) | (r >> 16));
    return static_cast<uint16_t>(r);
}

// Shift or rotate by its 3-bit code: RLC RRC RL RR SLA SRA SLL SRL. Returns the result; the carry out
// goes to *carry.
template <int Op> [[gnu::always_inline]] inline uint8_t Shift(const Hot& s, uint8_t v, uint8_t& carry) {
    const unsigned c = s.F & Z80FlagC;
    if constexpr (Op == 0) {
        carry = v >> 7;
        return static_cast<uint8_t>((v << 1) | (v >> 7));
    } else if constexpr (Op == 1) {
        carry = v & 1;
        return static_cast<uint8_t>((v >> 1) | (v << 7));
    } else if constexpr (Op == 2) {
        carry = v >> 7;
        return static_cast<uint8_t>((v << 1) | c);
    } else if constexpr (Op == 3) {
        carry = v & 1;
        return static_cast<uint8_t>((v >> 1) | (c << 7));
    } else if constexpr (Op == 4) {
        carry = v >> 7;
        return static_cast<uint8_t>(v << 1);
    } else if constexpr (Op == 5) {
        carry = v & 1;
        return static_cast<uint8_t>((v >> 1) | (v & 0x80));
    } else if constexpr (Op == 6) {
        carry = v >> 7;
        return static_cast<uint8_t>((v << 1) | 1);
    } else {
        carry = v & 1;
        return static_cast<uint8_t>(v >> 1);
    }
}

} // namespace z80
