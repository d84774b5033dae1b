// Line 0xE: ASx, LSx, ROXx and ROx on a data register by an immediate or register count, and on a word
// in memory by one. Every count from 0 to 63 is handled exactly, with no host shift by the width.
#include <array>
#include <utility>

#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

enum class ShiftType { Arithmetic, Logical, RotateExtend, Rotate };

template <int S> constexpr unsigned BitsOf = 8 * S;

// n modulo (operand bits + 1), for the rotations through X.
template <int S>
constexpr std::array<uint8_t, 64> kExtendRingCount = [] {
    std::array<uint8_t, 64> t{};
    for (unsigned n = 0; n < 64; ++n)
        t[n] = static_cast<uint8_t>(n % (BitsOf<S> + 1));
    return t;
}();

inline int64_t Signed64(uint32_t v, unsigned bits) {
    // Sign-extends the low `bits` bits (8, 16 or 32) without a signed overflow.
    const int64_t sign = int64_t{1} << (bits - 1);
    return static_cast<int64_t>(v & ((uint64_t{1} << bits) - 1)) - ((v & sign) ? 2 * sign : 0);
}

// Shifts or rotates the operand by n (0-63; never 0 unless CountMayBeZero) and sets the flags. Returns
// the result.
template <ShiftType T, bool Left, int S, bool CountMayBeZero>
inline uint32_t ShiftValue(Exec& c, uint32_t v, unsigned n) {
    constexpr unsigned bits = BitsOf<S>;
    constexpr uint32_t mask = MaskOf<S>;
    uint8_t& flags = c.Context().Flags;
    const uint8_t x = c.Cpu().FlagX & M68kFlagX;
    v &= mask;
    if (CountMayBeZero && n == 0) {
        const bool carry = T == ShiftType::RotateExtend && x;
        flags = static_cast<uint8_t>(FlagsNZ<S>(v) | (carry ? M68kFlagC : 0));
        return v;
    }
    uint32_t result;
    bool carry;
    bool overflow = false;
    if constexpr (T == ShiftType::Rotate) {
        // A count that is a multiple of the size leaves the operand as it is; the shift amounts stay
        // below 32 for every count.
        const unsigned r = n & (bits - 1);
        if constexpr (S == 4) {
            const unsigned back = (32 - r) & 31;
            result = Left ? (v << r) | (v >> back) : (v >> r) | (v << back);
        } else {
            result = (Left ? (v << r) | (v >> (bits - r)) : (v >> r) | (v << (bits - r))) & mask;
        }
        carry = Left ? (result & 1) : (result >> (bits - 1)) & 1;
        flags = static_cast<uint8_t>(FlagsNZ<S>(result) | (carry ? M68kFlagC : 0));
        return result;
    } else if constexpr (T == ShiftType::RotateExtend) {
        // The operand and X form a ring of bits + 1 bits, X on top.
        unsigned r = kExtendRingCount<S>[n];
        if constexpr (!Left) r = r == 0 ? 0 : bits + 1 - r;
        uint64_t ring = (uint64_t{x ? 1u : 0u} << bits) | v;
        if (r != 0) ring = ((ring << r) | (ring >> (bits + 1 - r))) & ((uint64_t{1} << (bits + 1)) - 1);
        result = static_cast<uint32_t>(ring) & mask;
        carry = (ring >> bits) & 1;
    } else if constexpr (Left) {
        if (n < bits) {
            result = (v << n) & mask;
            carry = (v >> (bits - n)) & 1;
            // V: the top n + 1 bits were not all equal, i.e. shifting back does not restore the operand.
            if constexpr (T == ShiftType::Arithmetic)
                overflow = (Signed64(result, bits) >> n) != Signed64(v, bits);
        } else {
            result = 0;
            carry = n == bits && (v & 1);
            if constexpr (T == ShiftType::Arithmetic) overflow = v != 0;
        }
    } else {
        const bool negative = T == ShiftType::Arithmetic && (v & SignOf<S>);
        if (n < bits) {
            result =
                T == ShiftType::Arithmetic ? static_cast<uint32_t>(Signed64(v, bits) >> n) & mask : v >> n;
            carry = (v >> (n - 1)) & 1;
        } else {
            result = negative ? mask : 0;
            carry = negative || (n == bits && (v & SignOf<S>));
        }
    }
    flags = static_cast<uint8_t>(FlagsNZ<S>(result) | (overflow ? M68kFlagV : 0) | (carry ? M68kFlagC : 0));
    c.Cpu().FlagX = carry ? M68kFlagX : 0;
    return result;
}

// A shift or rotation by a count fixed when the handler is built (1-8), with the same results and
// flags as ShiftValue. On an x86-64 the host's own shift sets N, Z and C (the last bit out) where the
// table of the arithmetic expects them, and its overflow flag is the 68000's V for ASL by one; a
// rotation takes N and Z from a test of the result, C from the bit that came round.
template <ShiftType T, bool Left, int S, unsigned N> inline uint32_t ShiftFixed(Exec& c, uint32_t v) {
#if defined(__x86_64__)
    constexpr bool hostShift =
        N < BitsOf<S> && (T == ShiftType::Logical || (T == ShiftType::Arithmetic && (!Left || N == 1)));
    if constexpr (hostShift) {
        uint32_t r = v & MaskOf<S>, f;
#define TALO_SHIFT(op)                                                                                       \
    if constexpr (S == 1)                                                                                    \
        asm(op "b %2, %b0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "i"(N) : "cc");                          \
    else if constexpr (S == 2)                                                                               \
        asm(op "w %2, %w0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "i"(N) : "cc");                          \
    else                                                                                                     \
        asm(op "l %2, %0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "i"(N) : "cc");
        if constexpr (Left) {
            TALO_SHIFT("shl")
        } else if constexpr (T == ShiftType::Logical) {
            TALO_SHIFT("shr")
        } else {
            TALO_SHIFT("sar")
        }
#undef TALO_SHIFT
        // The host's overflow is the 68000's V only for ASL; the other shifts clear V.
        constexpr uint32_t mask = T == ShiftType::Arithmetic && Left ? kHostFlagsMask : kHostFlagsMask & ~1u;
        const uint8_t flags = c.Cpu().HostFlags[f & mask];
        c.Context().Flags = flags;
        c.Cpu().FlagX = flags;
        return r;
    } else if constexpr (T == ShiftType::Rotate && N % BitsOf<S> != 0) {
        // The host's rotation leaves the bit that came round in its carry; the flag byte after a test of
        // the result gets it in bit 0 (C) and goes into Flags as SetLogicFlags stores it.
        uint32_t r = v, f;
        constexpr size_t offset = offsetof(M68kCpu, Context) + offsetof(M68kContext, Flags);
        // (LAHF leaves AL, which holds the carry, as it is.)
#define TALO_ROTATE(op, test)                                                                                \
    asm(op "\n\tsetc %%al\n\t" test "\n\tlahf\n\torb %%al, %%ah\n\tmovb %%ah, %c5(%4)"                       \
        : "+r"(r), "=&a"(f), "=m"(c.Context().Flags)                                                         \
        : "i"(N), "R"(c.Instance), "i"(offset)                                                               \
        : "cc");
#define TALO_ROTATE_SIZED(left, right, test)                                                                 \
    if constexpr (Left) {                                                                                    \
        TALO_ROTATE(left, test)                                                                              \
    } else {                                                                                                 \
        TALO_ROTATE(right, test)                                                                             \
    }
        if constexpr (S == 1) {
            TALO_ROTATE_SIZED("rolb %3, %b0", "rorb %3, %b0", "testb %b0, %b0")
        } else if constexpr (S == 2) {
            TALO_ROTATE_SIZED("rolw %3, %w0", "rorw %3, %w0", "testw %w0, %w0")
        } else {
            TALO_ROTATE_SIZED("roll %3, %0", "rorl %3, %0", "testl %0, %0")
        }
#undef TALO_ROTATE_SIZED
#undef TALO_ROTATE
        return r & MaskOf<S>;
    }
#endif
    return ShiftValue<T, Left, S, false>(c, v, N);
}

// The cost index of a register count: shifts stop growing at the operand size (31 for a long),
// rotates count down by 31 until below 32.
template <ShiftType T, int S> inline unsigned CostIndex(unsigned n) {
    if constexpr (T == ShiftType::Rotate || T == ShiftType::RotateExtend) {
        if (n >= 32) n -= 31;
        if (n >= 32) n -= 31;
        return n;
    } else {
        constexpr unsigned limit = S == 4 ? 31 : BitsOf<S>;
        return n < limit ? n : limit;
    }
}

// Count 0: the count comes from a data register; 1-8: the immediate count, one handler for each, so
// that the shift and its cost are fixed when the handler is built.
template <ShiftType T, bool Left, int S, unsigned Count> void ShiftRegister(Exec& c, uint32_t opcode) {
    const unsigned reg = opcode & 7;
    if constexpr (Count == 0) {
        const unsigned n = Dn(c, opcode >> 9) & 63;
        SetDn<S>(c, reg, ShiftValue<T, Left, S, true>(c, Dn(c, reg), n));
        ChargeUnits(c, c.Cpu().Cost[S == 4 ? 8 : 6] + c.Cpu().ShiftCycles[CostIndex<T, S>(n)]);
    } else {
        SetDn<S>(c, reg, ShiftFixed<T, Left, S, Count>(c, Dn(c, reg)));
        Charge<(S == 4 ? 8 : 6) + 2 * Count>(c);
    }
}

template <ShiftType T, bool Left, int M> void ShiftMemory(Exec& c, uint32_t opcode) {
    const uint32_t address = EaAddress<M, 2>(c, opcode);
    Write<2>(c, address, ShiftFixed<T, Left, 2, 1>(c, Read<2>(c, address)));
    Charge<8 + EaCycles<M, 2>()>(c);
}

template <ShiftType T, bool Left, int S> void InstallRegisterForms(M68kOpHandler* table) {
    constexpr uint32_t size = S == 1 ? 0 : S == 2 ? 1 : 2;
    const uint32_t base = 0xE000 | (Left ? 0x100u : 0u) | (size << 6) | (static_cast<uint32_t>(T) << 3);
    [&]<unsigned... Ns>(std::integer_sequence<unsigned, Ns...>) {
        // Counts 1-8; the count field holds 8 as 0.
        (SetOpcodes(table, base | (((Ns + 1) & 7) << 9), 0x0007, Entry<ShiftRegister<T, Left, S, Ns + 1>>),
         ...);
    }
    (std::make_integer_sequence<unsigned, 8>{});
    SetOpcodes(table, base | 0x20, 0x0E07, Entry<ShiftRegister<T, Left, S, 0>>);
}

template <ShiftType T, bool Left> void InstallDirection(M68kOpHandler* table) {
    InstallRegisterForms<T, Left, 1>(table);
    InstallRegisterForms<T, Left, 2>(table);
    InstallRegisterForms<T, Left, 4>(table);
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        if constexpr (IsAlterableMemory(M)) {
            const uint32_t base = 0xE0C0 | (static_cast<uint32_t>(T) << 9) | (Left ? 0x100u : 0u);
            SetEaOpcodes(table, base, 0, M, Entry<ShiftMemory<T, Left, M>>);
        }
    });
}

template <ShiftType T> void InstallType(M68kOpHandler* table) {
    InstallDirection<T, false>(table);
    InstallDirection<T, true>(table);
}

} // namespace

void InstallShifts(M68kOpHandler* table) {
    InstallType<ShiftType::Arithmetic>(table);
    InstallType<ShiftType::Logical>(table);
    InstallType<ShiftType::RotateExtend>(table);
    InstallType<ShiftType::Rotate>(table);
}

} // namespace m68k
