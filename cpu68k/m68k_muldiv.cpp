// MULU, MULS, DIVU and DIVS: 16 x 16 -> 32 multiply and 32 / 16 divide. Costs are fixed per source
// mode (the chip's own figures vary with the operand bits; ours do not).
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

template <bool Signed, int M> void Multiply(Exec& c, uint32_t opcode) {
    const uint32_t source = EaRead<M, 2>(c, opcode);
    uint32_t& d = Dn(c, opcode >> 9);
    uint32_t product;
    if constexpr (Signed) {
        // Both factors fit in 16 bits, so the product fits in 32: no overflow.
        const int32_t p = static_cast<int32_t>(static_cast<int16_t>(d)) * static_cast<int16_t>(source);
        product = static_cast<uint32_t>(p);
    } else {
        product = (d & 0xFFFF) * source;
    }
    d = product;
    c.Context().Flags = FlagsNZ<4>(product);
    Charge<23 + EaCycles<M, 2>()>(c);
}

template <bool Signed, int M> void Divide(Exec& c, uint32_t opcode) {
    constexpr int base = Signed ? 39 : 35;
    const uint32_t source = EaRead<M, 2>(c, opcode);
    if (source == 0) {
        M68kDivideByZero(c);
        return;
    }
    uint32_t& d = Dn(c, opcode >> 9);
    // 64-bit arithmetic holds every quotient exactly, including 0x80000000 / -1 = +2^31.
    int64_t quotient, remainder;
    if constexpr (Signed) {
        const int64_t dividend = static_cast<int32_t>(d);
        const int64_t divisor = static_cast<int16_t>(source);
        quotient = dividend / divisor;
        remainder = dividend % divisor;
    } else {
        quotient = d / source;
        remainder = d % source;
    }
    const uint32_t q = static_cast<uint32_t>(quotient);
    const bool overflow = Signed ? (quotient < -32768 || quotient > 32767) : quotient > 0xFFFF;
    // N and Z come from the low word of the quotient, also when it does not fit.
    c.Context().Flags = static_cast<uint8_t>(FlagsNZ<2>(q) | (overflow ? M68kFlagV : 0));
    if (overflow) {
        Charge<base>(c);
        return;
    }
    d = (static_cast<uint32_t>(remainder) << 16) | (q & 0xFFFF);
    Charge<base + EaCycles<M, 2>()>(c);
}

} // namespace

void InstallMulDiv(M68kOpHandler* table) {
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        if constexpr (M != ModeAn) {
            SetEaOpcodes(table, 0xC0C0, 0x0E00, M, Entry<Multiply<false, M>>);
            SetEaOpcodes(table, 0xC1C0, 0x0E00, M, Entry<Multiply<true, M>>);
            SetEaOpcodes(table, 0x80C0, 0x0E00, M, Entry<Divide<false, M>>);
            SetEaOpcodes(table, 0x81C0, 0x0E00, M, Entry<Divide<true, M>>);
        }
    });
}

} // namespace m68k
