// z80/z80_ed.h: the routines of the ED table: 16-bit arithmetic with carry, port access through C,
// NEG, the returns from interrupts, IM and the I and R transfers, RRD and RLD, and the block
// instructions. Each returns its cost less the 4 T-states of the ED prefix. Internal to the core.
#pragma once
#include "z80/z80_internal.h"

namespace z80 {

// Whether an ED opcode is an instruction; every other one runs the 4 T-state no-operation.
constexpr bool IsEdInstruction(int op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 1) return op != 0x77 && op != 0x7F;
    return x == 2 && z <= 3 && y >= 4;
}

// One step of a block instruction. Kind: 0 LD, 1 CP, 2 IN, 3 OUT. Step +1 or -1.
template <int Kind, int Step, bool Repeat> [[gnu::always_inline]] inline int BlockStep(Hot& s) {
    Z80ContextRecord& c = Z80Context;
    const uint16_t hl = Get16(c.HL);
    bool again;
    if constexpr (Kind == 0) {
        const uint8_t v = Read8(s, hl);
        Write8(s, Get16(c.DE), v);
        Set16(c.HL, hl + Step);
        Set16(c.DE, c.DE + Step);
        Set16(c.BC, c.BC - 1);
        const uint8_t k = static_cast<uint8_t>(v + s.A);
        again = Get16(c.BC) != 0;
        s.F = static_cast<uint8_t>((s.F & (kSZ | Z80FlagC)) | (again ? Z80FlagPV : 0) | (k & Z80FlagX) |
                                   ((k << 4) & Z80FlagY));
    } else if constexpr (Kind == 1) {
        const uint8_t v = Read8(s, hl);
        const unsigned a = s.A, r = (a - v) & 0xFF;
        const unsigned half = (a ^ v ^ r) & Z80FlagH;
        Set16(c.HL, hl + Step);
        Set16(c.BC, c.BC - 1);
        const unsigned k = r - (half >> 4);
        const bool more = Get16(c.BC) != 0;
        s.F = static_cast<uint8_t>((s.F & Z80FlagC) | Z80FlagN | (r & Z80FlagS) | (r == 0 ? Z80FlagZ : 0) |
                                   half | (more ? Z80FlagPV : 0) | (k & Z80FlagX) | ((k << 4) & Z80FlagY));
        again = more && r != 0;
    } else {
        uint8_t v;
        if constexpr (Kind == 2) {
            v = PortIn(s, Get16(c.BC));
            Write8(s, hl, v);
        } else {
            v = Read8(s, hl);
            PortOut(s, Get16(c.BC), v);
        }
        Set16(c.HL, hl + Step);
        const uint8_t b = --High(c.BC);
        again = b != 0;
        s.F = static_cast<uint8_t>((Z80DecFlags[b] & (kSZ | kXY)) | (v & (Z80FlagH | Z80FlagPV | Z80FlagC)) |
                                   ((v >> 6) & Z80FlagN));
    }
    if (Repeat && again) {
        s.P -= 2; // back onto the ED prefix: the next dispatch runs the next step
        return 17;
    }
    return 12;
}

template <int Op> [[gnu::always_inline]] inline int Ed(Hot& s) {
    static_assert(IsEdInstruction(Op));
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    Z80ContextRecord& c = Z80Context;
    if constexpr (x == 2) {
        return BlockStep < z, (y & 1) ? -1 : 1, (y >= 6) > (s);
    } else if constexpr (z == 0) { // IN r,(C); IN (C) sets only the flags
        const uint8_t v = PortIn(s, Get16(c.BC));
        s.F = static_cast<uint8_t>((s.F & Z80FlagC) | (SzpxyFlags[v] & ~kXY));
        if constexpr (y != 6) Reg8<y>(s) = v;
        return 8;
    } else if constexpr (z == 1) { // OUT (C),r; OUT (C),0
        if constexpr (y == 6)
            PortOut(s, Get16(c.BC), 0);
        else
            PortOut(s, Get16(c.BC), Reg8<y>(s));
        return 8;
    } else if constexpr (z == 2) {
        const uint32_t a = Get16(c.HL), b = Get16(Pair<p>()), carry = s.F & Z80FlagC;
        uint32_t r, overflow;
        if constexpr (q == 0) { // SBC HL,rr
            r = a - b - carry;
            overflow = (a ^ b) & (a ^ r) & 0x8000;
        } else { // ADC HL,rr
            r = a + b + carry;
            overflow = ~(a ^ b) & (a ^ r) & 0x8000;
        }
        s.F = static_cast<uint8_t>(((r >> 8) & (Z80FlagS | kXY)) | ((r & 0xFFFF) == 0 ? Z80FlagZ : 0) |
                                   (((a ^ b ^ r) >> 8) & Z80FlagH) | (overflow >> 13) |
                                   ((r >> 16) & Z80FlagC) | (q == 0 ? Z80FlagN : 0));
        Set16(c.HL, r);
        return 11;
    } else if constexpr (z == 3) {
        const uint16_t nn = Fetch16(s);
        if constexpr (q == 0)
            Write16(s, nn, Get16(Pair<p>()));
        else
            Set16(Pair<p>(), Read16(s, nn));
        return 16;
    } else if constexpr (z == 4) { // NEG
        s.A = SubFlags(s, 0, s.A, 0);
        return 4;
    } else if constexpr (z == 5) { // RETN (y even), RETI (y odd)
        if constexpr (q == 0) c.Iff1 = c.Iff2;
        JumpTo(s, Pop(s));
        return 10;
    } else if constexpr (z == 6) {
        constexpr uint8_t kModes[4] = {0, 0, 1, 2};
        c.InterruptMode = kModes[y & 3];
        return 4;
    } else if constexpr (y == 0) { // LD I,A
        c.I = s.A;
        return 5;
    } else if constexpr (y == 1) { // LD R,A: R is kept rotated left by one
        s.R = static_cast<uint8_t>((s.A << 1) | (s.A >> 7));
        return 5;
    } else if constexpr (y == 2 || y == 3) { // LD A,I; LD A,R
        s.A = y == 2 ? c.I : static_cast<uint8_t>((s.R >> 1) | (s.R << 7));
        s.F = static_cast<uint8_t>((s.F & Z80FlagC) | SzxyFlags[s.A] | (c.Iff2 ? Z80FlagPV : 0));
        return 5;
    } else { // RRD (y 4), RLD (y 5)
        const uint16_t hl = Get16(c.HL);
        const uint8_t v = Read8(s, hl), a = s.A;
        if constexpr (y == 4) {
            Write8(s, hl, static_cast<uint8_t>((a << 4) | (v >> 4)));
            s.A = static_cast<uint8_t>((a & 0xF0) | (v & 0x0F));
        } else {
            Write8(s, hl, static_cast<uint8_t>((v << 4) | (a & 0x0F)));
            s.A = static_cast<uint8_t>((a & 0xF0) | (v >> 4));
        }
        s.F = static_cast<uint8_t>((s.F & Z80FlagC) | SzpxyFlags[s.A]);
        return 14;
    }
}

} // namespace z80
