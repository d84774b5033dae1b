// z80/z80_internal.h: the run-local state of the core and the mechanics the instruction routines share:
// operand fetch, translated and relative jumps, register access, the stack and the flag tables.
// Internal to the core.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "z80/z80.h"

static_assert(std::endian::native == std::endian::little, "register halves are addressed as bytes");

namespace z80 {

// ---- run-local state -----------------------------------------------------------------------------------
// Normal fetch: FetchPointer lies in a window of one page (two where the next page follows in host
// memory) that starts at FetchFloor, and may be used for a whole instruction while it is below
// FetchLimit (three bytes short of the window's end, so that four bytes fit). Where an instruction
// reaches from a page into one held elsewhere, its bytes are copied through AddressToPointer into Stage
// and run from there; FetchFloor and FetchLimit then both point at Stage, so the next dispatch
// translates again.
//
// The dispatcher makes one test per instruction: the budget left after charging against Threshold.
// Everything else that needs the dispatcher's attention folds into Threshold:
// - the window: no instruction takes more than one byte for every three T-states it costs (the densest
//   are three bytes for ten), so while the budget has fallen by less than three T-states per byte left
//   in the window since Threshold was set, FetchPointer is still below FetchLimit. Whatever moves the
//   pointer to a new place further on (a translated jump, a relative jump forward, a refetch) raises
//   Threshold for the new place; moves backwards (HALT, the repeating block instructions) keep it valid.
//   A hook may lower the budget (to end the run early) but never raise it within a run;
// - an interrupt that may be accepted: after every hook call a raised line forces the next dispatch
//   into the full check (Threshold at its maximum), and so do EI and a run's first dispatch;
// - the end of the slice: Threshold is never below zero.
struct RunState {
    const uint8_t* FetchPointer;
    const uint8_t* FetchFloor;
    const uint8_t* FetchLimit;
    int32_t Threshold;
    uint16_t FloorAddress; // the Z80 address of FetchFloor
    uint8_t A;
    uint8_t F;
    uint8_t R;
    bool Staged;    // FetchPointer points into Stage
    bool SkipCheck; // the instruction just run was EI: the next dispatch examines no interrupt
    uint8_t Stage[8];
};
extern RunState Run;

constexpr ptrdiff_t kFetchWindow = Z80AddressPage - 3;
constexpr int32_t kForceCheck = std::numeric_limits<int32_t>::max();

// The lowest budget at which the bytes left in the window still cover every instruction.
[[gnu::always_inline]] inline int64_t WindowThreshold() {
    return static_cast<int64_t>(Z80Context.CycleBudget) - 3 * ((Run.FetchLimit - Run.FetchPointer) - 1);
}
// Raises Threshold for a new place of FetchPointer.
[[gnu::always_inline]] inline void BoundByWindow() {
    const int64_t t = WindowThreshold();
    if (t > Run.Threshold) Run.Threshold = t > kForceCheck ? kForceCheck : static_cast<int32_t>(t);
}
// After a hook call: a raised line sends the next dispatch through the interrupt check.
[[gnu::always_inline]] inline void NoteLines() {
    if (Z80Context.InterruptLines & (Z80IrqLine | Z80NmiLine)) [[unlikely]]
        Run.Threshold = kForceCheck;
}

// The hooks as the instruction routines call them.
struct Hooks {
    [[gnu::always_inline]] static uint8_t read8(uint16_t address) {
        const uint8_t v = Z80HandlerTable.read8(address);
        NoteLines();
        return v;
    }
    [[gnu::always_inline]] static void write8(uint16_t address, uint8_t value) {
        Z80HandlerTable.write8(address, value);
        NoteLines();
    }
    [[gnu::always_inline]] static uint16_t read16(uint16_t address) {
        const uint16_t v = Z80HandlerTable.read16(address);
        NoteLines();
        return v;
    }
    [[gnu::always_inline]] static void write16(uint16_t address, uint16_t value) {
        Z80HandlerTable.write16(address, value);
        NoteLines();
    }
    [[gnu::always_inline]] static uint8_t portIn(uint16_t port) {
        const uint8_t v = Z80HandlerTable.portIn(port);
        NoteLines();
        return v;
    }
    [[gnu::always_inline]] static void portOut(uint16_t port, uint8_t value) {
        Z80HandlerTable.portOut(port, value);
        NoteLines();
    }
};

// The Z80 address of the fetch pointer.
[[gnu::always_inline]] inline uint16_t FetchAddress() {
    if (Run.Staged) return static_cast<uint16_t>(Run.FloorAddress + (Run.FetchPointer - Run.Stage));
    return Z80HandlerTable.PointerToAddress(Run.FetchPointer);
}
// Continues execution at a Z80 address (JP, CALL, RET, RST, interrupts, the start of a run).
void JumpTo(uint16_t address);
// Called by the dispatcher and the prefix chains when FetchPointer has left its safe window.
void Refetch();

// ---- instruction stream --------------------------------------------------------------------------------
[[gnu::always_inline]] inline uint8_t Fetch8() {
    return *Run.FetchPointer++;
}
[[gnu::always_inline]] inline uint16_t Fetch16() {
    const uint8_t* p = Run.FetchPointer;
    Run.FetchPointer = p + 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// JR and DJNZ: the displacement is added to the pointer while the target stays in the window; otherwise
// the target address is translated.
[[gnu::always_inline]] inline void RelativeJump(int8_t e) {
    const ptrdiff_t offset = (Run.FetchPointer - Run.FetchFloor) + e;
    if (offset >= 0 && offset < Run.FetchLimit - Run.FetchFloor) {
        Run.FetchPointer = Run.FetchFloor + offset;
        if (e > 0) BoundByWindow();
    } else {
        JumpTo(static_cast<uint16_t>(FetchAddress() + e));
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

// Index selection: 0 HL, 1 IX, 2 IY.
template <int Idx> [[gnu::always_inline]] inline uint32_t& IndexSlot() {
    if constexpr (Idx == 0)
        return Z80Context.HL;
    else if constexpr (Idx == 1)
        return Z80Context.IX;
    else
        return Z80Context.IY;
}

// An 8-bit register by its 3-bit code (6, the memory operand, is not a register). With Idx > 0, H and
// L stand for the halves of the index register.
template <int Code, int Idx = 0> [[gnu::always_inline]] inline uint8_t& Reg8() {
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
        return High(IndexSlot<Idx>());
    else if constexpr (Code == 5)
        return Low(IndexSlot<Idx>());
    else
        return Run.A;
}

// A register pair by its 2-bit code: BC, DE, HL (or the index register), SP.
template <int Code, int Idx = 0> [[gnu::always_inline]] inline uint32_t& Pair() {
    if constexpr (Code == 0)
        return Z80Context.BC;
    else if constexpr (Code == 1)
        return Z80Context.DE;
    else if constexpr (Code == 2)
        return IndexSlot<Idx>();
    else
        return Z80Context.SP;
}

// The address (IX+d) or (IY+d) with d the next instruction byte, or HL.
template <int Idx> [[gnu::always_inline]] inline uint16_t MemoryOperandAddress() {
    if constexpr (Idx == 0)
        return Get16(Z80Context.HL);
    else
        return static_cast<uint16_t>(IndexSlot<Idx>() + static_cast<int8_t>(Fetch8()));
}

// ---- stack ---------------------------------------------------------------------------------------------
[[gnu::always_inline]] inline void Push(uint16_t value) {
    const uint16_t sp = static_cast<uint16_t>(Z80Context.SP - 2);
    Hooks::write16(sp, value);
    Z80Context.SP = sp;
}
[[gnu::always_inline]] inline uint16_t Pop() {
    const uint16_t sp = Get16(Z80Context.SP);
    const uint16_t value = Hooks::read16(sp);
    Z80Context.SP = static_cast<uint16_t>(sp + 2);
    return value;
}

// ---- conditions ----------------------------------------------------------------------------------------
template <int Cc> [[gnu::always_inline]] inline bool Condition() {
    const uint8_t f = Run.F;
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
[[gnu::always_inline]] inline uint8_t HostArithmetic(uint8_t s, uint8_t& f) {
    uint32_t r = Run.A, host;
    const uint32_t carry = Run.F;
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
[[gnu::always_inline]] inline void Add8(uint8_t s, unsigned carry) {
    Run.A = carry ? HostArithmetic<false, true>(s, Run.F) : HostArithmetic<false, false>(s, Run.F);
}
// The flags of A - s - carry; returns the difference.
[[gnu::always_inline]] inline uint8_t SubFlags(uint8_t s, unsigned carry) {
    return carry ? HostArithmetic<true, true>(s, Run.F) : HostArithmetic<true, false>(s, Run.F);
}
[[gnu::always_inline]] inline void AddWithCarry8(uint8_t s) {
    Run.A = HostArithmetic<false, true>(s, Run.F);
}
[[gnu::always_inline]] inline uint8_t SubWithCarryFlags(uint8_t s) {
    return HostArithmetic<true, true>(s, Run.F);
}
#else
[[gnu::always_inline]] inline void Add8(uint8_t s, unsigned carry) {
    const unsigned a = Run.A, r = a + s + carry;
    Run.F = static_cast<uint8_t>(SzxyFlags[r & 0xFF] | ((a ^ s ^ r) & Z80FlagH) |
                                 (((~(a ^ s) & (a ^ r)) & 0x80) >> 5) | (r >> 8));
    Run.A = static_cast<uint8_t>(r);
}
// The flags of A - s - carry; returns the difference.
[[gnu::always_inline]] inline uint8_t SubFlags(uint8_t s, unsigned carry) {
    const unsigned a = Run.A, r = a - s - carry;
    Run.F = static_cast<uint8_t>(SzxyFlags[r & 0xFF] | Z80FlagN | ((a ^ s ^ r) & Z80FlagH) |
                                 ((((a ^ s) & (a ^ r)) & 0x80) >> 5) | ((r >> 8) & Z80FlagC));
    return static_cast<uint8_t>(r);
}

[[gnu::always_inline]] inline void AddWithCarry8(uint8_t s) {
    Add8(s, Run.F & Z80FlagC);
}
[[gnu::always_inline]] inline uint8_t SubWithCarryFlags(uint8_t s) {
    return SubFlags(s, Run.F & Z80FlagC);
}
#endif

// ALU operation by its 3-bit code: ADD ADC SUB SBC AND XOR OR CP.
template <int Op> [[gnu::always_inline]] inline void Alu(uint8_t s) {
    if constexpr (Op == 0)
        Add8(s, 0);
    else if constexpr (Op == 1)
        AddWithCarry8(s);
    else if constexpr (Op == 2)
        Run.A = SubFlags(s, 0);
    else if constexpr (Op == 3)
        Run.A = SubWithCarryFlags(s);
    else if constexpr (Op == 4) {
        Run.A &= s;
        Run.F = SzpxyFlags[Run.A] | Z80FlagH;
    } else if constexpr (Op == 5) {
        Run.A ^= s;
        Run.F = SzpxyFlags[Run.A];
    } else if constexpr (Op == 6) {
        Run.A |= s;
        Run.F = SzpxyFlags[Run.A];
    } else {
        SubFlags(s, 0);
        Run.F = static_cast<uint8_t>((Run.F & ~kXY) | (s & kXY)); // X and Y from the operand
    }
}

[[gnu::always_inline]] inline uint8_t Inc8(uint8_t v) {
    const uint8_t r = static_cast<uint8_t>(v + 1);
    Run.F = static_cast<uint8_t>((Run.F & Z80FlagC) | Z80IncFlags[r]);
    return r;
}
[[gnu::always_inline]] inline uint8_t Dec8(uint8_t v) {
    const uint8_t r = static_cast<uint8_t>(v - 1);
    Run.F = static_cast<uint8_t>((Run.F & Z80FlagC) | Z80DecFlags[r]);
    return r;
}

// ADD HL,rr (and the index forms): S, Z, P/V kept.
[[gnu::always_inline]] inline uint16_t Add16(uint16_t a, uint16_t b) {
    const uint32_t r = static_cast<uint32_t>(a) + b;
    Run.F = static_cast<uint8_t>((Run.F & kSZPV) | (((a ^ b ^ r) >> 8) & Z80FlagH) | ((r >> 8) & kXY) |
                                 (r >> 16));
    return static_cast<uint16_t>(r);
}

// Shift or rotate by its 3-bit code: RLC RRC RL RR SLA SRA SLL SRL. Returns the result; the carry out
// goes to *carry.
template <int Op> [[gnu::always_inline]] inline uint8_t Shift(uint8_t v, uint8_t& carry) {
    const unsigned c = Run.F & Z80FlagC;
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

// ---- prefix dispatches ---------------------------------------------------------------------------------
int CbPrefix();
int EdPrefix();
int DdPrefix();
int FdPrefix();
int DdcbPrefix();
int FdcbPrefix();

} // namespace z80
