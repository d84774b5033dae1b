// z80/z80_unprefixed.h: the routines of the main table, and the index-register forms of the DD and FD
// tables, which are the same instructions with IX or IY (and (IX+d), (IY+d)) in place of HL.
// Internal to the core; inlined into the run loop.
#pragma once
#include <utility>

#include "z80/z80_internal.h"

namespace z80 {

// Whether an unprefixed opcode has an index-register form after DD or FD: the instructions that name
// H, L, HL or (HL), except EX DE,HL and HALT.
constexpr bool HasIndexForm(int op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 1) return op != 0x76 && (y == 4 || y == 5 || y == 6 || z == 4 || z == 5 || z == 6);
    if (x == 2) return z == 4 || z == 5 || z == 6;
    switch (op) {
    case 0x09:
    case 0x19:
    case 0x29:
    case 0x39:
    case 0x21:
    case 0x22:
    case 0x2A:
    case 0x23:
    case 0x2B:
    case 0x24:
    case 0x25:
    case 0x2C:
    case 0x2D:
    case 0x26:
    case 0x2E:
    case 0x34:
    case 0x35:
    case 0x36:
    case 0xE1:
    case 0xE3:
    case 0xE5:
    case 0xE9:
    case 0xF9: return true;
    default: return false;
    }
}

// One instruction of the main table (Idx 0), or its form with the index register that a DD or FD
// prefix chose (Idx 1, index pointing at IX or IY). Returns the cost less the 4 T-states that a DD or
// FD prefix has charged.
template <int Idx, int Op>
[[gnu::always_inline]] inline int Unprefixed(Hot& s, [[maybe_unused]] uint32_t* index) {
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    constexpr bool indexed = Idx != 0;
    static_assert(!indexed || HasIndexForm(Op));
    Z80ContextRecord& c = Z80Context;

    if constexpr (x == 0) {
        if constexpr (Op == 0x00) {
            return 4;
        } else if constexpr (Op == 0x08) {
            const uint32_t af = c.AltAF;
            c.AltAF = static_cast<uint32_t>(s.A << 8 | s.F);
            s.A = static_cast<uint8_t>(af >> 8);
            s.F = static_cast<uint8_t>(af);
            return 4;
        } else if constexpr (Op == 0x10) {
            const int8_t e = static_cast<int8_t>(Fetch8(s));
            if (--High(c.BC) == 0) return 8;
            RelativeJump(s, e);
            return 13;
        } else if constexpr (Op == 0x18) {
            RelativeJump(s, static_cast<int8_t>(Fetch8(s)));
            return 12;
        } else if constexpr (z == 0) { // JR cc,e
            const int8_t e = static_cast<int8_t>(Fetch8(s));
            if (!Condition<y - 4>(s)) return 7;
            RelativeJump(s, e);
            return 12;
        } else if constexpr (z == 1 && q == 0) { // LD rr,nn
            Set16(Pair<p, Idx>(index), Fetch16(s));
            return 10;
        } else if constexpr (z == 1) { // ADD HL,rr
            uint32_t& hl = IndexSlot<Idx>(index);
            Set16(hl, Add16(s, Get16(hl), Get16(Pair<p, Idx>(index))));
            return 11;
        } else if constexpr (Op == 0x02 || Op == 0x12) {
            Write8(s, Get16(Op == 0x02 ? c.BC : c.DE), s.A);
            return 7;
        } else if constexpr (Op == 0x0A || Op == 0x1A) {
            s.A = Read8(s, Get16(Op == 0x0A ? c.BC : c.DE));
            return 7;
        } else if constexpr (Op == 0x22) {
            Write16(s, Fetch16(s), Get16(IndexSlot<Idx>(index)));
            return 16;
        } else if constexpr (Op == 0x2A) {
            Set16(IndexSlot<Idx>(index), Read16(s, Fetch16(s)));
            return 16;
        } else if constexpr (Op == 0x32) {
            Write8(s, Fetch16(s), s.A);
            return 13;
        } else if constexpr (Op == 0x3A) {
            s.A = Read8(s, Fetch16(s));
            return 13;
        } else if constexpr (z == 3) { // INC rr, DEC rr
            uint32_t& rr = Pair<p, Idx>(index);
            Set16(rr, q == 0 ? rr + 1 : rr - 1);
            return 6;
        } else if constexpr ((z == 4 || z == 5) && y == 6) { // INC (HL), DEC (HL)
            const uint16_t address = MemoryOperandAddress<Idx>(s, index);
            const uint8_t v = Read8(s, address);
            Write8(s, address, z == 4 ? Inc8(s, v) : Dec8(s, v));
            return indexed ? 19 : 11;
        } else if constexpr (z == 4 || z == 5) {
            uint8_t& r = Reg8<y, Idx>(s, index);
            r = z == 4 ? Inc8(s, r) : Dec8(s, r);
            return 4;
        } else if constexpr (z == 6 && y == 6) { // LD (HL),n: the displacement comes first
            const uint16_t address = MemoryOperandAddress<Idx>(s, index);
            Write8(s, address, Fetch8(s));
            return indexed ? 15 : 10;
        } else if constexpr (z == 6) {
            Reg8<y, Idx>(s, index) = Fetch8(s);
            return 7;
        } else { // z == 7: accumulator and flag operations
            const uint8_t a = s.A, f = s.F;
            if constexpr (y == 0) { // RLCA
                s.A = static_cast<uint8_t>((a << 1) | (a >> 7));
                s.F = static_cast<uint8_t>((f & kSZPV) | (s.A & kXY) | (a >> 7));
            } else if constexpr (y == 1) { // RRCA
                s.A = static_cast<uint8_t>((a >> 1) | (a << 7));
                s.F = static_cast<uint8_t>((f & kSZPV) | (s.A & kXY) | (a & 1));
            } else if constexpr (y == 2) { // RLA
                s.A = static_cast<uint8_t>((a << 1) | (f & Z80FlagC));
                s.F = static_cast<uint8_t>((f & kSZPV) | (s.A & kXY) | (a >> 7));
            } else if constexpr (y == 3) { // RRA
                s.A = static_cast<uint8_t>((a >> 1) | (f << 7));
                s.F = static_cast<uint8_t>((f & kSZPV) | (s.A & kXY) | (a & 1));
            } else if constexpr (y == 4) { // DAA
                const uint16_t v =
                    Z80DaaTable[a | ((f & Z80FlagC) << 8) | ((f & Z80FlagN) << 8) | ((f & Z80FlagH) << 6)];
                s.A = static_cast<uint8_t>(v);
                s.F = static_cast<uint8_t>(v >> 8);
            } else if constexpr (y == 5) { // CPL
                s.A = static_cast<uint8_t>(~a);
                s.F = static_cast<uint8_t>((f & (kSZPV | Z80FlagC)) | Z80FlagH | Z80FlagN | (s.A & kXY));
            } else if constexpr (y == 6) { // SCF
                s.F = static_cast<uint8_t>((f & kSZPV) | Z80FlagC);
            } else { // CCF
                s.F = static_cast<uint8_t>((f & kSZPV) | ((f & Z80FlagC) << 4) | ((f & Z80FlagC) ^ Z80FlagC));
            }
            return 4;
        }
    } else if constexpr (x == 1) {
        if constexpr (Op == 0x76) { // HALT: stay on the opcode until an interrupt steps past it
            --s.P;
            return 4;
        } else if constexpr (y == 6) { // LD (HL),r: r is the real register
            const uint16_t address = MemoryOperandAddress<Idx>(s, index);
            Write8(s, address, Reg8<z>(s));
            return indexed ? 15 : 7;
        } else if constexpr (z == 6) { // LD r,(HL)
            Reg8<y>(s) = Read8(s, MemoryOperandAddress<Idx>(s, index));
            return indexed ? 15 : 7;
        } else {
            Reg8<y, Idx>(s, index) = Reg8<z, Idx>(s, index);
            return 4;
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6) {
            Alu<y>(s, Read8(s, MemoryOperandAddress<Idx>(s, index)));
            return indexed ? 15 : 7;
        } else {
            Alu<y>(s, Reg8<z, Idx>(s, index));
            return 4;
        }
    } else {                    // x == 3
        if constexpr (z == 0) { // RET cc
            if (!Condition<y>(s)) return 5;
            JumpTo(s, Pop(s));
            return 11;
        } else if constexpr (z == 1 && q == 0) { // POP
            const uint16_t v = Pop(s);
            if constexpr (p == 3) {
                s.A = static_cast<uint8_t>(v >> 8);
                s.F = static_cast<uint8_t>(v);
            } else {
                Pair<p, Idx>(index) = v;
            }
            return 10;
        } else if constexpr (Op == 0xC9) {
            JumpTo(s, Pop(s));
            return 10;
        } else if constexpr (Op == 0xD9) { // EXX
            std::swap(c.BC, c.AltBC);
            std::swap(c.DE, c.AltDE);
            std::swap(c.HL, c.AltHL);
            return 4;
        } else if constexpr (Op == 0xE9) { // JP (HL)
            JumpTo(s, Get16(IndexSlot<Idx>(index)));
            return 4;
        } else if constexpr (Op == 0xF9) {
            Set16(c.SP, IndexSlot<Idx>(index));
            return 6;
        } else if constexpr (z == 2) { // JP cc,nn
            const uint16_t nn = Fetch16(s);
            if (Condition<y>(s)) JumpTo(s, nn);
            return 10;
        } else if constexpr (Op == 0xC3) {
            JumpTo(s, Fetch16(s));
            return 10;
        } else if constexpr (Op == 0xD3) { // OUT (n),A
            const uint8_t n = Fetch8(s);
            PortOut(s, static_cast<uint16_t>(s.A << 8 | n), s.A);
            return 11;
        } else if constexpr (Op == 0xDB) { // IN A,(n)
            const uint8_t n = Fetch8(s);
            s.A = PortIn(s, static_cast<uint16_t>(s.A << 8 | n));
            return 11;
        } else if constexpr (Op == 0xE3) { // EX (SP),HL
            uint32_t& hl = IndexSlot<Idx>(index);
            const uint16_t sp = Get16(c.SP);
            const uint16_t v = Read16(s, sp);
            Write16(s, sp, Get16(hl));
            hl = v;
            return 19;
        } else if constexpr (Op == 0xEB) {
            std::swap(c.DE, c.HL);
            return 4;
        } else if constexpr (Op == 0xF3) {
            c.Iff1 = 0;
            c.Iff2 = 0;
            return 4;
        } else if constexpr (Op == 0xFB) { // EI: the next instruction runs without an interrupt check
            c.Iff1 = 1;
            c.Iff2 = 1;
            return -4;
        } else if constexpr (z == 4) { // CALL cc,nn
            const uint16_t nn = Fetch16(s);
            if (!Condition<y>(s)) return 10;
            Push(s, FetchAddress(s.P));
            JumpTo(s, nn);
            return 17;
        } else if constexpr (z == 5 && q == 0) { // PUSH
            if constexpr (p == 3)
                Push(s, static_cast<uint16_t>(s.A << 8 | s.F));
            else
                Push(s, Get16(Pair<p, Idx>(index)));
            return 11;
        } else if constexpr (Op == 0xCD) {
            const uint16_t nn = Fetch16(s);
            Push(s, FetchAddress(s.P));
            JumpTo(s, nn);
            return 17;
        } else if constexpr (z == 6) {
            Alu<y>(s, Fetch8(s));
            return 7;
        } else if constexpr (z == 7) { // RST
            Push(s, FetchAddress(s.P));
            JumpTo(s, static_cast<uint16_t>(Op & 0x38));
            return 11;
        } else {
            static_assert(Op < 0, "prefixes are dispatched, not routines");
            return 0;
        }
    }
}

} // namespace z80
