// The constant tables of the core: the INC, DEC and DAA flag tables and the seven opcode tables,
// every entry its own routine instantiated for its opcode.
#include <utility>

#include "z80/z80_cb.h"
#include "z80/z80_ed.h"
#include "z80/z80_unprefixed.h"

namespace {

constexpr std::array<uint8_t, 256> MakeIncDec(bool dec) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        uint8_t f = z80::SzxyFlags[v];
        if (!dec) {
            if ((v & 0x0F) == 0x00) f |= Z80FlagH;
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

constexpr std::array<uint16_t, 2048> MakeDaa() {
    std::array<uint16_t, 2048> t{};
    for (int index = 0; index < 2048; ++index) {
        const int a = index & 0xFF;
        const bool c = index & 0x100, n = index & 0x200, h = index & 0x400;
        int correction = 0;
        bool carry = false;
        if (h || (a & 0x0F) > 9) correction |= 0x06;
        if (c || a > 0x99) {
            correction |= 0x60;
            carry = true;
        }
        const uint8_t result = static_cast<uint8_t>(n ? a - correction : a + correction);
        const bool half = n ? (h && (a & 0x0F) < 6) : (a & 0x0F) > 9;
        const uint8_t f = static_cast<uint8_t>(z80::SzpxyFlags[result] | (n ? Z80FlagN : 0) |
                                               (half ? Z80FlagH : 0) | (carry ? Z80FlagC : 0));
        t[index] = static_cast<uint16_t>(f << 8 | result);
    }
    return t;
}

template <int Op> constexpr Z80Routine MainEntry() {
    if constexpr (Op == 0xCB)
        return z80::CbPrefix;
    else if constexpr (Op == 0xED)
        return z80::EdPrefix;
    else if constexpr (Op == 0xDD)
        return z80::DdPrefix;
    else if constexpr (Op == 0xFD)
        return z80::FdPrefix;
    else
        return z80::Unprefixed<0, Op>;
}

template <int Op> constexpr Z80Routine EdEntry() {
    if constexpr (z80::IsEdInstruction(Op))
        return z80::Ed<Op>;
    else
        return z80::Unprefixed<0, 0x00>;
}

template <int Idx, int Op> constexpr Z80Routine IndexEntry() {
    if constexpr (Op == 0xCB)
        return Idx == 1 ? z80::DdcbPrefix : z80::FdcbPrefix;
    else if constexpr (z80::HasIndexForm(Op))
        return z80::Unprefixed<Idx, Op>;
    else
        return MainEntry<Op>();
}

template <size_t... I> constexpr Z80OpcodeTablesRecord MakeTables(std::index_sequence<I...>) {
    return Z80OpcodeTablesRecord{
        {MainEntry<I>()...},        {z80::Cb<I>...},         {EdEntry<I>()...},
        {IndexEntry<1, I>()...},    {IndexEntry<2, I>()...}, {z80::IndexedBit<1, I>...},
        {z80::IndexedBit<2, I>...},
    };
}

} // namespace

constexpr std::array<uint8_t, 256> Z80IncFlags = MakeIncDec(false);
constexpr std::array<uint8_t, 256> Z80DecFlags = MakeIncDec(true);
constexpr std::array<uint16_t, 2048> Z80DaaTable = MakeDaa();

constinit const Z80OpcodeTablesRecord Z80OpcodeTables = MakeTables(std::make_index_sequence<256>{});
