// ABCD, SBCD and NBCD: packed-decimal byte arithmetic through X. The digit adjustment is done the same
// way for every operand, so bytes with non-decimal nibbles give determined results too.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

struct DecimalResult {
    uint8_t value;
    bool carry; // decimal carry or borrow
};

DecimalResult DecimalAdd(uint32_t d, uint32_t s, uint32_t x) {
    uint32_t low = (d & 0x0F) + (s & 0x0F) + x;
    if (low > 9) low += 6;
    uint32_t high = (((s & 0xF0) + low) & 0xFF) >> 4;
    high += d >> 4;
    if (high > 9) high += 6;
    return {static_cast<uint8_t>((low & 0x0F) | ((high << 4) & 0xF0)), high > 15};
}

DecimalResult DecimalSubtract(uint32_t d, uint32_t s, uint32_t x) {
    uint32_t low = ((d & 0x0F) - (s & 0x0F) - x) & 0xFF;
    uint32_t borrow = 0;
    if (low > 9) {
        borrow = 1;
        low = (low - 6) & 0xFF;
    }
    uint32_t high = ((d >> 4) - (s >> 4) - borrow) & 0xFF;
    borrow = 0;
    if (high > 9) {
        borrow = 1;
        high = (high - 6) & 0xFF;
    }
    return {static_cast<uint8_t>((low & 0x0F) | ((high << 4) & 0xF0)), borrow != 0};
}

inline uint32_t ExtendBit(const Exec& c) {
    return (c.Cpu().FlagX & M68kFlagX) ? 1 : 0;
}

// C and X from the carry, N and V cleared, Z cleared by a nonzero result and otherwise kept.
inline void SetDecimalFlags(Exec& c, const DecimalResult& r) {
    uint8_t f = c.Context().Flags & M68kFlagZ;
    if (r.value != 0) f = 0;
    if (r.carry) f |= M68kFlagC | M68kFlagX;
    c.Context().Flags = f;
    c.Cpu().FlagX = f;
}

template <bool Add> inline DecimalResult Decimal(uint32_t d, uint32_t s, uint32_t x) {
    if constexpr (Add)
        return DecimalAdd(d, s, x);
    else
        return DecimalSubtract(d, s, x);
}

template <bool Add> void DecimalRegister(Exec& c, uint32_t opcode) {
    const unsigned dx = opcode >> 9;
    const DecimalResult r = Decimal<Add>(Dn(c, dx) & 0xFF, Dn(c, opcode) & 0xFF, ExtendBit(c));
    SetDn<1>(c, dx, r.value);
    SetDecimalFlags(c, r);
    Charge<6>(c);
}

// -(Ay),-(Ax): the source register steps first, so with Ax = Ay the destination is the byte below.
template <bool Add> void DecimalMemory(Exec& c, uint32_t opcode) {
    const uint32_t source = Read<1>(c, EaAddress<ModePreDec, 1>(c, opcode));
    const uint32_t address = EaAddress<ModePreDec, 1>(c, opcode >> 9);
    const DecimalResult r = Decimal<Add>(Read<1>(c, address), source, ExtendBit(c));
    Write<1>(c, address, r.value);
    SetDecimalFlags(c, r);
    Charge<18>(c);
}

// 0 - s - X. For a decimal operand C and X are the decimal borrow, as on the chip, so that a negation
// over several bytes carries its borrow on (0x99 with X set gives 0x00 with a borrow). For non-decimal
// operands C and X tell whether the result is nonzero.
template <int M> void Nbcd(Exec& c, uint32_t opcode) {
    const EaOperand<M, 1> operand(c, opcode);
    const uint32_t s = operand.Get(c);
    DecimalResult r = DecimalSubtract(0, s, ExtendBit(c));
    const bool decimal = (s & 0x0F) <= 9 && (s >> 4) <= 9;
    if (!decimal) r.carry = r.value != 0;
    operand.Set(c, r.value);
    SetDecimalFlags(c, r);
    Charge<(M == ModeDn ? 6 : 8) + EaCycles<M, 1>()>(c);
}

} // namespace

void InstallDecimal(M68kOpHandler* table) {
    SetOpcodes(table, 0xC100, 0x0E07, Entry<DecimalRegister<true>>);
    SetOpcodes(table, 0xC108, 0x0E07, Entry<DecimalMemory<true>>);
    SetOpcodes(table, 0x8100, 0x0E07, Entry<DecimalRegister<false>>);
    SetOpcodes(table, 0x8108, 0x0E07, Entry<DecimalMemory<false>>);
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        if constexpr (M == ModeDn || IsAlterableMemory(M)) SetEaOpcodes(table, 0x4800, 0, M, Entry<Nbcd<M>>);
    });
}

} // namespace m68k
