// The constant tables of the core: the INC, DEC and DAA flag tables.
#include "z80/z80_internal.h"

namespace {

// Builds flag tables at compile time, so that INC, DEC and DAA become lookups. The INC and DEC
// tables are indexed by the result, not the operand, and add no carry flag.
constexpr std::array<uint8_t, 256> MakeIncDec(bool dec) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        uint8_t f = z80::SzxyFlags[v];
        if (!dec) {
            if ((v & 0x0F) == 0x00) f |= Z80FlagH;
            // A result of 0x80 means the operand was 0x7F, the one signed overflow of INC.
            if (v == 0x80) f |= Z80FlagPV;
        } else {
            if ((v & 0x0F) == 0x0F) f |= Z80FlagH;
            if (v == 0x7F) f |= Z80FlagPV;
            f |= Z80FlagN;
        }
        t[v] = f;
    }
    return t;
}

// Index: A in bits 0-7, then C, N, H in bits 8-10; Unprefixed must pack them the same way. Entries
// hold F high, A low.
constexpr std::array<uint16_t, 2048> MakeDaa() {
    std::array<uint16_t, 2048> t{};
    for (int index = 0; index < 2048; ++index) {
        const int a = index & 0xFF;
        const bool c = index & 0x100, n = index & 0x200, h = index & 0x400;
        int correction = 0;
        bool carry = false;
        if (h || (a & 0x0F) > 9) correction |= 0x06;
        // Tests the uncorrected A: 0x9A gets 0x66, giving 0x00 with carry.
        if (c || a > 0x99) {
            correction |= 0x60;
            carry = true;
        }
        const uint8_t result = static_cast<uint8_t>(n ? a - correction : a + correction);
        // After a subtraction, taking 6 borrows from bit 4 only if the low digit is below 6.
        const bool half = n ? (h && (a & 0x0F) < 6) : (a & 0x0F) > 9;
        const uint8_t f = static_cast<uint8_t>(z80::SzpxyFlags[result] | (n ? Z80FlagN : 0) |
                                               (half ? Z80FlagH : 0) | (carry ? Z80FlagC : 0));
        t[index] = static_cast<uint16_t>(f << 8 | result);
    }
    return t;
}

} // namespace

constexpr std::array<uint8_t, 256> Z80IncFlags = MakeIncDec(false);
constexpr std::array<uint8_t, 256> Z80DecFlags = MakeIncDec(true);
constexpr std::array<uint16_t, 2048> Z80DaaTable = MakeDaa();
