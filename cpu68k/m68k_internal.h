// cpu68k/m68k_internal.h: the shared mechanics of the instruction handlers: instruction-stream fetch,
// jumps, sized memory access through the hooks, effective addresses, condition codes and charging.
// Internal to the core.
#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>

#include "cpu68k/m68k.h"

namespace m68k {

// ---- operand sizes -------------------------------------------------------------------------------
template <int S> constexpr uint32_t MaskOf = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t SignOf = S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;

inline uint32_t SignExtend8(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
}
inline uint32_t SignExtend16(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
}
template <int S> inline uint32_t SignExtend(uint32_t v) {
    if constexpr (S == 1)
        return SignExtend8(v);
    else if constexpr (S == 2)
        return SignExtend16(v);
    else
        return v;
}

// ---- cost ----------------------------------------------------------------------------------------
// An instruction's cost is taken from the counter as the instruction ends; the dispatcher tests the
// counter before the next one. (Charging here rather than at the next dispatch gives the same counts:
// the only thing between the two is the interrupt check, which subtracts on its own, and a held bus,
// which sets the counter to -1 whatever it held.) Each instruction charges exactly once, and an
// exception entry charges its 34 cycles in place of the raising instruction's cost.
template <int Cycles> inline void Charge(M68kCpu& c) {
    static_assert(Cycles >= 0 && Cycles <= M68kMaxCost);
    c.Context.CycleCounter -= c.Cost[Cycles];
}
inline void Charge(M68kCpu& c, int cycles) {
    c.Context.CycleCounter -= c.Cost[cycles];
}
inline void ChargeUnits(M68kCpu& c, int32_t units) {
    c.Context.CycleCounter -= units;
}

// ---- instruction stream --------------------------------------------------------------------------
inline uint16_t Fetch16(M68kCpu& c) {
    const uint8_t* p = c.FetchPointer;
    c.FetchPointer = p + 2;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t Fetch32(M68kCpu& c) {
    uint32_t hi = Fetch16(c);
    return (hi << 16) | Fetch16(c);
}
// The 68000 address of the fetch pointer (the next unread instruction word).
inline uint32_t FetchAddress(M68kCpu& c) {
    return c.Handlers.PointerToAddress(c.FetchPointer);
}

// Continues execution at a 68000 address: translates it through the hooks and finds its fetch region.
void JumpTo(M68kCpu& c, uint32_t address);
// Relative branch from the fetch pointer by a signed displacement; stays in host memory without a
// translation while the target lies in the current fetch region.
inline void Branch(M68kCpu& c, int32_t displacement) {
    const intptr_t offset = (c.FetchPointer - c.FetchStart) + displacement;
    // One unsigned compare: a negative offset is a huge one.
    if (static_cast<uintptr_t>(offset) < static_cast<uintptr_t>(c.FetchEnd - c.FetchStart)) {
        c.FetchPointer = c.FetchStart + offset;
    } else {
        JumpTo(c, FetchAddress(c) + static_cast<uint32_t>(displacement));
    }
}

// ---- data memory ---------------------------------------------------------------------------------
template <int S> inline uint32_t Read(M68kCpu& c, uint32_t address) {
    if constexpr (S == 1)
        return c.Handlers.read8(address);
    else if constexpr (S == 2)
        return c.Handlers.read16(address);
    else
        return c.Handlers.read32(address);
}
template <int S> inline void Write(M68kCpu& c, uint32_t address, uint32_t value) {
    if constexpr (S == 1)
        c.Handlers.write8(address, static_cast<uint8_t>(value));
    else if constexpr (S == 2)
        c.Handlers.write16(address, static_cast<uint16_t>(value));
    else
        c.Handlers.write32(address, value);
}

// Writes the low S bytes of a data register, keeping the rest.
template <int S> inline void SetDn(M68kCpu& c, unsigned n, uint32_t value) {
    uint32_t& r = c.Context.Regs[n & 7];
    r = (r & ~MaskOf<S>) | (value & MaskOf<S>);
}
inline uint32_t& Dn(M68kCpu& c, unsigned n) {
    return c.Context.Regs[n & 7];
}
inline uint32_t& An(M68kCpu& c, unsigned n) {
    return c.Context.Regs[8 + (n & 7)];
}
inline uint32_t& Rn(M68kCpu& c, unsigned n) {
    return c.Context.Regs[n & 15];
}

// ---- addressing modes ----------------------------------------------------------------------------
// The twelve modes in one numbering: mode field 0-6, then 7 + register field for modes 7,0 to 7,4.
enum Mode : int {
    ModeDn = 0,
    ModeAn = 1,
    ModeInd = 2,
    ModePostInc = 3,
    ModePreDec = 4,
    ModeDisp = 5,
    ModeIndex = 6,
    ModeAbsW = 7,
    ModeAbsL = 8,
    ModePcDisp = 9,
    ModePcIndex = 10,
    ModeImm = 11,
    ModeCount = 12
};
// The mode of a 6-bit effective-address field (mode in bits 5-3, register in 2-0); -1 when undefined.
constexpr int ModeOfField(unsigned field) {
    const unsigned m = (field >> 3) & 7, r = field & 7;
    return m < 7 ? static_cast<int>(m) : (r <= 4 ? static_cast<int>(7 + r) : -1);
}
// The mode and register bits of an opcode for a mode (register 0 for the register modes).
constexpr uint32_t EaField(int mode) {
    return mode < 7 ? static_cast<uint32_t>(mode) << 3 : 0x38u | static_cast<uint32_t>(mode - 7);
}
constexpr bool ModeHasRegister(int mode) {
    return mode < 7;
}
constexpr bool IsMemoryMode(int mode) {
    return mode >= ModeInd && mode <= ModePcIndex;
}
constexpr bool IsAlterableMemory(int mode) {
    return mode >= ModeInd && mode <= ModeAbsL;
}
constexpr bool IsControlMode(int mode) {
    return mode == ModeInd || (mode >= ModeDisp && mode <= ModePcIndex);
}

// The MC68000 effective-address calculation time.
template <int M, int S> constexpr int EaCycles() {
    constexpr bool l = S == 4;
    switch (M) {
    case ModeInd:
    case ModePostInc: return l ? 8 : 4;
    case ModePreDec: return l ? 10 : 6;
    case ModeDisp: return l ? 12 : 8;
    case ModeIndex: return l ? 14 : 10;
    case ModeAbsW: return l ? 12 : 8;
    case ModeAbsL: return l ? 16 : 12;
    case ModePcDisp: return l ? 12 : 8;
    case ModePcIndex: return l ? 14 : 10;
    case ModeImm: return l ? 8 : 4;
    default: return 0;
    }
}

template <int S> inline uint32_t AddressStep(unsigned reg) {
    if constexpr (S == 1)
        return M68kStepTable[reg & 7];
    else
        return S;
}

// The address of a memory operand (modes (An) to d8(PC,Xn)): consumes its extension words and applies
// the (An)+ / -(An) step.
template <int M, int S> inline uint32_t EaAddress(M68kCpu& c, unsigned reg) {
    static_assert(M >= ModeInd && M <= ModePcIndex);
    if constexpr (M == ModeInd) {
        return An(c, reg);
    } else if constexpr (M == ModePostInc) {
        uint32_t& a = An(c, reg);
        const uint32_t address = a;
        a = address + AddressStep<S>(reg);
        return address;
    } else if constexpr (M == ModePreDec) {
        uint32_t& a = An(c, reg);
        a -= AddressStep<S>(reg);
        return a;
    } else if constexpr (M == ModeDisp) {
        return An(c, reg) + SignExtend16(Fetch16(c));
    } else if constexpr (M == ModeIndex) {
        return M68kIndexAddress(c, An(c, reg));
    } else if constexpr (M == ModeAbsW) {
        return SignExtend16(Fetch16(c));
    } else if constexpr (M == ModeAbsL) {
        return Fetch32(c);
    } else if constexpr (M == ModePcDisp) {
        const uint32_t base = FetchAddress(c);
        return base + SignExtend16(Fetch16(c));
    } else {
        return M68kIndexAddress(c, FetchAddress(c));
    }
}

// Reads an operand of any mode (the value, zero-extended from its size).
template <int M, int S> inline uint32_t EaRead(M68kCpu& c, unsigned reg) {
    if constexpr (M == ModeDn) {
        return Dn(c, reg) & MaskOf<S>;
    } else if constexpr (M == ModeAn) {
        return An(c, reg) & MaskOf<S>;
    } else if constexpr (M == ModeImm) {
        if constexpr (S == 4)
            return Fetch32(c);
        else
            return Fetch16(c) & MaskOf<S>;
    } else {
        return Read<S>(c, EaAddress<M, S>(c, reg));
    }
}

// An operand that is read and then written back (data-alterable modes): the address is formed once.
template <int M, int S> struct EaOperand {
    uint32_t address;
    unsigned reg;
    EaOperand(M68kCpu& c, unsigned r) : address(0), reg(r) {
        if constexpr (M != ModeDn && M != ModeAn) address = EaAddress<M, S>(c, r);
    }
    uint32_t Get(M68kCpu& c) const {
        if constexpr (M == ModeDn)
            return Dn(c, reg) & MaskOf<S>;
        else if constexpr (M == ModeAn)
            return An(c, reg);
        else
            return Read<S>(c, address);
    }
    void Set(M68kCpu& c, uint32_t value) const {
        if constexpr (M == ModeDn)
            SetDn<S>(c, reg, value);
        else if constexpr (M == ModeAn)
            An(c, reg) = value;
        else
            Write<S>(c, address, value);
    }
};

// Writes an operand of a data-alterable mode (a destination that is not read first).
template <int M, int S> inline void EaWrite(M68kCpu& c, unsigned reg, uint32_t value) {
    if constexpr (M == ModeDn)
        SetDn<S>(c, reg, value);
    else if constexpr (M == ModeAn)
        An(c, reg) = value;
    else
        Write<S>(c, EaAddress<M, S>(c, reg), value);
}

// ---- condition codes -----------------------------------------------------------------------------
// The flag helpers take N, Z, V and C from the host's own flags where the host is an x86-64 (whose
// flag byte has sign, zero and carry where Flags keeps N, Z and C), and elsewhere move each condition
// with shifts from its bit in the result into its bit of Flags, without branches: the hot arithmetic
// handlers spend most of their time here.
template <int S> constexpr int SignShift = S * 8 - 1;
template <int S> inline uint8_t FlagsNZ(uint32_t result) {
#if defined(__x86_64__)
    // A test of the operand size: the host's sign and zero flags, loaded by LAHF, sit where Flags keeps
    // N and Z.
    uint32_t f;
    if constexpr (S == 1)
        asm("testb %b1, %b1\n\tlahf" : "=a"(f) : "r"(result) : "cc");
    else if constexpr (S == 2)
        asm("testw %w1, %w1\n\tlahf" : "=a"(f) : "r"(result) : "cc");
    else
        asm("testl %1, %1\n\tlahf" : "=a"(f) : "r"(result) : "cc");
    return static_cast<uint8_t>((f >> 8) & (M68kFlagN | M68kFlagZ));
#else
    result &= MaskOf<S>;
    return static_cast<uint8_t>(((result >> (SignShift<S> - 7)) & M68kFlagN) | ((result == 0) << 6));
#endif
}
// N, Z and V from the result and the overflow word (sign bit = V), C and X from the carry word.
template <int S> inline uint8_t FlagsFrom(uint32_t res, uint32_t overflow, uint32_t carry) {
    const uint32_t c = (carry >> SignShift<S>)&1;
    return static_cast<uint8_t>(FlagsNZ<S>(res) | (((overflow >> SignShift<S>)&1) << 3) | (c * 3));
}
// Flags of dst + src = res: N Z V C, with X = C.
template <int S> inline uint8_t FlagsAdd(uint32_t src, uint32_t dst, uint32_t res) {
    return FlagsFrom<S>(res, (src ^ res) & (dst ^ res), (src & dst) | (~res & (src | dst)));
}
// Flags of dst - src = res: N Z V C, with X = C.
template <int S> inline uint8_t FlagsSub(uint32_t src, uint32_t dst, uint32_t res) {
    return FlagsFrom<S>(res, (src ^ dst) & (res ^ dst), (src & ~dst) | (res & (src | ~dst)));
}
// The logical result flags: N and Z from the result, V and C cleared, X kept.
template <int S> inline void SetLogicFlags(M68kCpu& c, uint32_t result) {
    c.Context.Flags = static_cast<uint8_t>((c.Context.Flags & M68kFlagX) | FlagsNZ<S>(result));
}

// ---- arithmetic shared by the add, subtract, compare, negate and immediate families ------------------
// The source operand of a two-operand instruction. For the register modes bits 3-0 of the opcode (mode
// bit 3 and the register) index the sixteen registers, so one handler serves Dn and An sources.
template <int M, int S> inline uint32_t EaSource(M68kCpu& c, uint32_t opcode) {
    if constexpr (M == ModeDn || M == ModeAn)
        return Rn(c, opcode) & MaskOf<S>;
    else
        return EaRead<M, S>(c, opcode & 7);
}
// The flags of dst + src or dst - src (operands zero-extended to their size) and the sized result.
#if defined(__x86_64__)
// The host's add or subtract of the operand size sets the same N, Z, V and C (C is the borrow of a
// subtract on both): its sign, zero and carry flags, loaded by LAHF, already sit where Flags keeps N, Z
// and C, so one mask takes them; V comes from the overflow flag and X copies C.
template <bool Sub, int S> inline uint8_t ArithmeticFlags(uint32_t dst, uint32_t src, uint32_t& res) {
    uint32_t r = dst, f;
    if constexpr (S == 1) {
        if constexpr (Sub)
            asm("subb %b2, %b0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
        else
            asm("addb %b2, %b0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
    } else if constexpr (S == 2) {
        if constexpr (Sub)
            asm("subw %w2, %w0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
        else
            asm("addw %w2, %w0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
    } else {
        if constexpr (Sub)
            asm("subl %2, %0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
        else
            asm("addl %2, %0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
    }
    res = r & MaskOf<S>;
    const uint32_t host = f >> 8; // SF ZF - AF - PF - CF
    return static_cast<uint8_t>((host & (M68kFlagN | M68kFlagZ | M68kFlagC)) | ((f & 1) << 3) |
                                ((host & 1) << 1));
}
#else
// The carry (or borrow) is the bit just above the operand in a wider sum, so it costs a shift.
template <bool Sub, int S> inline uint8_t ArithmeticFlags(uint32_t dst, uint32_t src, uint32_t& res) {
    const uint64_t wide = Sub ? uint64_t{dst} - src : uint64_t{dst} + src;
    res = static_cast<uint32_t>(wide) & MaskOf<S>;
    const uint32_t overflow = Sub ? (src ^ dst) & (res ^ dst) : (src ^ res) & (dst ^ res);
    const uint32_t carry = static_cast<uint32_t>(wide >> (8 * S)) & 1;
    return static_cast<uint8_t>(FlagsNZ<S>(res) | (((overflow >> SignShift<S>)&1) << 3) | (carry * 3));
}
#endif
// dst + src or dst - src at size S (operands zero-extended); sets N Z V C and X = C.
template <bool Sub, int S> inline uint32_t AddSub(M68kCpu& c, uint32_t dst, uint32_t src) {
    uint32_t res;
    c.Context.Flags = ArithmeticFlags<Sub, S>(dst, src, res);
    return res;
}
// The extended forms (ADDX, SUBX, NEGX): the old X enters as carry or borrow, and Z can only be
// cleared, so a chain over a multi-word value leaves Z set only when every part is zero.
template <bool Sub, int S> inline uint32_t AddSubExtended(M68kCpu& c, uint32_t dst, uint32_t src) {
    const uint8_t old = c.Context.Flags;
    const uint32_t x = (old & M68kFlagX) ? 1 : 0;
    const uint32_t res = (Sub ? dst - src - x : dst + src + x) & MaskOf<S>;
    const uint8_t f = Sub ? FlagsSub<S>(src, dst, res) : FlagsAdd<S>(src, dst, res);
    c.Context.Flags = static_cast<uint8_t>(f & (old | ~M68kFlagZ));
    return res;
}
// The flags of dst - src with X kept; nothing is stored.
template <int S> inline void Compare(M68kCpu& c, uint32_t dst, uint32_t src) {
    uint32_t res;
    const uint8_t f = ArithmeticFlags<true, S>(dst, src, res);
    c.Context.Flags = static_cast<uint8_t>((c.Context.Flags & M68kFlagX) | (f & ~M68kFlagX));
}

// One of the sixteen conditions with the code fixed at compile time, for the handlers that have their
// condition built in (Bcc, DBcc, Scc to a data register); the same tests as M68kTestCondition.
template <unsigned Cond> inline bool ConditionHolds(uint8_t f) {
    const bool c = f & M68kFlagC, v = f & M68kFlagV, z = f & M68kFlagZ, n = f & M68kFlagN;
    if constexpr (Cond == 0)
        return true;
    else if constexpr (Cond == 1)
        return false;
    else if constexpr (Cond == 2)
        return !c && !z;
    else if constexpr (Cond == 3)
        return c || z;
    else if constexpr (Cond == 4)
        return !c;
    else if constexpr (Cond == 5)
        return c;
    else if constexpr (Cond == 6)
        return !z;
    else if constexpr (Cond == 7)
        return z;
    else if constexpr (Cond == 8)
        return !v;
    else if constexpr (Cond == 9)
        return v;
    else if constexpr (Cond == 10)
        return !n;
    else if constexpr (Cond == 11)
        return n;
    else if constexpr (Cond == 12)
        return n == v;
    else if constexpr (Cond == 13)
        return n != v;
    else if constexpr (Cond == 14)
        return !z && n == v;
    else
        return z || n != v;
}

// Calls f(std::integral_constant<unsigned, C>{}) for every condition code C = 0..15.
template <typename F> inline void ForEachCondition(F&& f) {
    [&]<unsigned... Cs>(std::integer_sequence<unsigned, Cs...>) {
        (f(std::integral_constant<unsigned, Cs>{}), ...);
    }
    (std::make_integer_sequence<unsigned, 16>{});
}

inline bool Supervisor(const M68kCpu& c) {
    return (c.Context.Sr & 0x2000) != 0;
}

// ---- table building ------------------------------------------------------------------------------
// Sets every opcode base | any combination of the bits in vary to the handler.
void SetOpcodes(M68kOpHandler* table, uint32_t base, uint32_t vary, M68kOpHandler handler);
// Sets the opcodes of one addressing mode in bits 5-0 (every register for modes 0-6), combined with
// every value of the bits in vary.
inline void SetEaOpcodes(M68kOpHandler* table, uint32_t base, uint32_t vary, int mode,
                         M68kOpHandler handler) {
    SetOpcodes(table, base | EaField(mode), vary | (ModeHasRegister(mode) ? 7u : 0u), handler);
}
// The same for a MOVE destination field (mode bits 8-6, register bits 11-9).
constexpr uint32_t MoveDestField(int mode) {
    return mode < 7 ? static_cast<uint32_t>(mode) << 6 : (7u << 6) | (static_cast<uint32_t>(mode - 7) << 9);
}

// Calls f(std::integral_constant<int, M>{}) for every mode M = 0..11.
template <typename F> inline void ForEachMode(F&& f) {
    [&]<int... Ms>(std::integer_sequence<int, Ms...>) {
        (f(std::integral_constant<int, Ms>{}), ...);
    }
    (std::make_integer_sequence<int, ModeCount>{});
}

// Family installers, one per instruction group; each sets the opcodes of its group.
void InstallImmediateAndBit(M68kOpHandler* table);
void InstallMiscellaneous(M68kOpHandler* table);
void InstallProgramControl(M68kOpHandler* table);
void InstallMove(M68kOpHandler* table);
void InstallQuickSccDbcc(M68kOpHandler* table);
void InstallBranches(M68kOpHandler* table);
void InstallAddSub(M68kOpHandler* table);
void InstallCmpEor(M68kOpHandler* table);
void InstallOrAndExg(M68kOpHandler* table);
void InstallMulDiv(M68kOpHandler* table);
void InstallDecimal(M68kOpHandler* table);
void InstallShifts(M68kOpHandler* table);

} // namespace m68k
