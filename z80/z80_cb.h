// z80/z80_cb.h: the routines of the CB table (shifts, rotates, BIT, RES and SET on a register or (HL))
// and of the DDCB and FDCB tables (the same on (IX+d) or (IY+d), with the copy into a register). Each
// returns its cost less the 4 T-states of the CB or DD/FD prefix. Internal to the core.
#pragma once
#include "z80/z80_internal.h"

namespace z80 {

// BIT: S, Y and X from the tested bit, Z and P/V set when it is clear.
[[gnu::always_inline]] inline void BitFlags(Hot& s, uint8_t tested) {
    s.F = static_cast<uint8_t>((s.F & Z80FlagC) | Z80FlagH |
                               (tested ? (tested & (Z80FlagS | kXY)) : (Z80FlagZ | Z80FlagPV)));
}

template <int Op> [[gnu::always_inline]] inline int Cb(Hot& s) {
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
    constexpr uint8_t m = static_cast<uint8_t>(1u << y);
    if constexpr (z == 6) {
        const uint16_t hl = Get16(Z80Context.HL);
        const uint8_t v = Read8(s, hl);
        if constexpr (x == 0) {
            uint8_t carry;
            const uint8_t r = Shift<y>(s, v, carry);
            Write8(s, hl, r);
            s.F = static_cast<uint8_t>(SzpxyFlags[r] | carry);
            return 11;
        } else if constexpr (x == 1) {
            BitFlags(s, v & m);
            return 8;
        } else {
            Write8(s, hl, x == 2 ? static_cast<uint8_t>(v & ~m) : static_cast<uint8_t>(v | m));
            return 11;
        }
    } else {
        uint8_t& reg = Reg8<z>(s);
        if constexpr (x == 0) {
            uint8_t carry;
            reg = Shift<y>(s, reg, carry);
            s.F = static_cast<uint8_t>(SzpxyFlags[reg] | carry);
        } else if constexpr (x == 1) {
            BitFlags(s, reg & m);
        } else if constexpr (x == 2) {
            reg &= static_cast<uint8_t>(~m);
        } else {
            reg |= m;
        }
        return 4;
    }
}

// DD CB d op and FD CB d op on the address (IX+d) or (IY+d).
template <int Op> [[gnu::always_inline]] inline int IndexedBit(Hot& s, uint16_t address) {
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
    constexpr uint8_t m = static_cast<uint8_t>(1u << y);
    const uint8_t v = Read8(s, address);
    if constexpr (x == 1) {
        BitFlags(s, v & m);
        return 16;
    } else {
        uint8_t r;
        if constexpr (x == 0) {
            uint8_t carry;
            r = Shift<y>(s, v, carry);
            s.F = static_cast<uint8_t>((SzpxyFlags[r] & ~kXY) | carry); // X and Y cleared here
        } else {
            r = x == 2 ? static_cast<uint8_t>(v & ~m) : static_cast<uint8_t>(v | m);
        }
        Write8(s, address, r);
        if constexpr (z != 6) Reg8<z>(s) = r;
        return 19;
    }
}

} // namespace z80
