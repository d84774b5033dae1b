// z80/z80_unprefixed.h: the routines of the main table, and the index-register forms of the DD and FD
// tables, which are the same instructions with IX or IY (and (IX+d), (IY+d)) in place of HL.
// Internal to the core; instantiated by the table builder.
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

// One instruction of the main table (Idx 0), or its form with IX (1) or IY (2). Returns the cost less
// the 4 T-states that a DD or FD prefix has charged.
template <int Idx, int Op> [[gnu::always_inline]] inline int Unprefixed() {
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    constexpr bool indexed = Idx != 0;
    static_assert(!indexed || HasIndexForm(Op));
    Z80ContextRecord& c = Z80Context;
    [[maybe_unused]] constexpr Hooks h{};

    if constexpr (x == 0) {
        if constexpr (Op == 0x00) {
            return 4;
        } else if constexpr (Op == 0x08) {
            const uint32_t af = c.AltAF;
            c.AltAF = static_cast<uint32_t>(Run.A << 8 | Run.F);
            Run.A = static_cast<uint8_t>(af >> 8);
            Run.F = static_cast<uint8_t>(af);
            return 4;
        } else if constexpr (Op == 0x10) {
            const int8_t e = static_cast<int8_t>(Fetch8());
            if (--High(c.BC) == 0) return 8;
            RelativeJump(e);
            return 13;
        } else if constexpr (Op == 0x18) {
            RelativeJump(static_cast<int8_t>(Fetch8()));
            return 12;
        } else if constexpr (z == 0) { // JR cc,e
            const int8_t e = static_cast<int8_t>(Fetch8());
            if (!Condition<y - 4>()) return 7;
            RelativeJump(e);
            return 12;
        } else if constexpr (z == 1 && q == 0) { // LD rr,nn
            Set16(Pair<p, Idx>(), Fetch16());
            return 10;
        } else if constexpr (z == 1) { // ADD HL,rr
            uint32_t& hl = IndexSlot<Idx>();
            Set16(hl, Add16(Get16(hl), Get16(Pair<p, Idx>())));
            return 11;
        } else if constexpr (Op == 0x02 || Op == 0x12) {
            h.write8(Get16(Op == 0x02 ? c.BC : c.DE), Run.A);
            return 7;
        } else if constexpr (Op == 0x0A || Op == 0x1A) {
            Run.A = h.read8(Get16(Op == 0x0A ? c.BC : c.DE));
            return 7;
        } else if constexpr (Op == 0x22) {
            h.write16(Fetch16(), Get16(IndexSlot<Idx>()));
            return 16;
        } else if constexpr (Op == 0x2A) {
            Set16(IndexSlot<Idx>(), h.read16(Fetch16()));
            return 16;
        } else if constexpr (Op == 0x32) {
            h.write8(Fetch16(), Run.A);
            return 13;
        } else if constexpr (Op == 0x3A) {
            Run.A = h.read8(Fetch16());
            return 13;
        } else if constexpr (z == 3) { // INC rr, DEC rr
            uint32_t& rr = Pair<p, Idx>();
            Set16(rr, q == 0 ? rr + 1 : rr - 1);
            return 6;
        } else if constexpr ((z == 4 || z == 5) && y == 6) { // INC (HL), DEC (HL)
            const uint16_t address = MemoryOperandAddress<Idx>();
            const uint8_t v = h.read8(address);
            h.write8(address, z == 4 ? Inc8(v) : Dec8(v));
            return indexed ? 19 : 11;
        } else if constexpr (z == 4 || z == 5) {
            uint8_t& r = Reg8<y, Idx>();
            r = z == 4 ? Inc8(r) : Dec8(r);
            return 4;
        } else if constexpr (z == 6 && y == 6) { // LD (HL),n: the displacement comes first
            const uint16_t address = MemoryOperandAddress<Idx>();
            h.write8(address, Fetch8());
            return indexed ? 15 : 10;
        } else if constexpr (z == 6) {
            Reg8<y, Idx>() = Fetch8();
            return 7;
        } else { // z == 7: accumulator and flag operations
            const uint8_t a = Run.A, f = Run.F;
            if constexpr (y == 0) { // RLCA
                Run.A = static_cast<uint8_t>((a << 1) | (a >> 7));
                Run.F = static_cast<uint8_t>((f & kSZPV) | (Run.A & kXY) | (a >> 7));
            } else if constexpr (y == 1) { // RRCA
                Run.A = static_cast<uint8_t>((a >> 1) | (a << 7));
                Run.F = static_cast<uint8_t>((f & kSZPV) | (Run.A & kXY) | (a & 1));
            } else if constexpr (y == 2) { // RLA
                Run.A = static_cast<uint8_t>((a << 1) | (f & Z80FlagC));
                Run.F = static_cast<uint8_t>((f & kSZPV) | (Run.A & kXY) | (a >> 7));
            } else if constexpr (y == 3) { // RRA
                Run.A = static_cast<uint8_t>((a >> 1) | (f << 7));
                Run.F = static_cast<uint8_t>((f & kSZPV) | (Run.A & kXY) | (a & 1));
            } else if constexpr (y == 4) { // DAA
                const uint16_t v =
                    Z80DaaTable[a | ((f & Z80FlagC) << 8) | ((f & Z80FlagN) << 8) | ((f & Z80FlagH) << 6)];
                Run.A = static_cast<uint8_t>(v);
                Run.F = static_cast<uint8_t>(v >> 8);
            } else if constexpr (y == 5) { // CPL
                Run.A = static_cast<uint8_t>(~a);
                Run.F = static_cast<uint8_t>((f & (kSZPV | Z80FlagC)) | Z80FlagH | Z80FlagN | (Run.A & kXY));
            } else if constexpr (y == 6) { // SCF
                Run.F = static_cast<uint8_t>((f & kSZPV) | Z80FlagC);
            } else { // CCF
                Run.F =
                    static_cast<uint8_t>((f & kSZPV) | ((f & Z80FlagC) << 4) | ((f & Z80FlagC) ^ Z80FlagC));
            }
            return 4;
        }
    } else if constexpr (x == 1) {
        if constexpr (Op == 0x76) { // HALT: stay on the opcode until an interrupt steps past it
            --Run.FetchPointer;
            return 4;
        } else if constexpr (y == 6) { // LD (HL),r: r is the real register
            const uint16_t address = MemoryOperandAddress<Idx>();
            h.write8(address, Reg8<z>());
            return indexed ? 15 : 7;
        } else if constexpr (z == 6) { // LD r,(HL)
            Reg8<y>() = h.read8(MemoryOperandAddress<Idx>());
            return indexed ? 15 : 7;
        } else {
            Reg8<y, Idx>() = Reg8<z, Idx>();
            return 4;
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6) {
            Alu<y>(h.read8(MemoryOperandAddress<Idx>()));
            return indexed ? 15 : 7;
        } else {
            Alu<y>(Reg8<z, Idx>());
            return 4;
        }
    } else {                    // x == 3
        if constexpr (z == 0) { // RET cc
            if (!Condition<y>()) return 5;
            JumpTo(Pop());
            return 11;
        } else if constexpr (z == 1 && q == 0) { // POP
            const uint16_t v = Pop();
            if constexpr (p == 3) {
                Run.A = static_cast<uint8_t>(v >> 8);
                Run.F = static_cast<uint8_t>(v);
            } else {
                Pair<p, Idx>() = v;
            }
            return 10;
        } else if constexpr (Op == 0xC9) {
            JumpTo(Pop());
            return 10;
        } else if constexpr (Op == 0xD9) { // EXX
            std::swap(c.BC, c.AltBC);
            std::swap(c.DE, c.AltDE);
            std::swap(c.HL, c.AltHL);
            return 4;
        } else if constexpr (Op == 0xE9) { // JP (HL)
            JumpTo(Get16(IndexSlot<Idx>()));
            return 4;
        } else if constexpr (Op == 0xF9) {
            Set16(c.SP, IndexSlot<Idx>());
            return 6;
        } else if constexpr (z == 2) { // JP cc,nn
            const uint16_t nn = Fetch16();
            if (Condition<y>()) JumpTo(nn);
            return 10;
        } else if constexpr (Op == 0xC3) {
            JumpTo(Fetch16());
            return 10;
        } else if constexpr (Op == 0xD3) { // OUT (n),A
            const uint8_t n = Fetch8();
            h.portOut(static_cast<uint16_t>(Run.A << 8 | n), Run.A);
            return 11;
        } else if constexpr (Op == 0xDB) { // IN A,(n)
            const uint8_t n = Fetch8();
            Run.A = h.portIn(static_cast<uint16_t>(Run.A << 8 | n));
            return 11;
        } else if constexpr (Op == 0xE3) { // EX (SP),HL
            uint32_t& hl = IndexSlot<Idx>();
            const uint16_t sp = Get16(c.SP);
            const uint16_t v = h.read16(sp);
            h.write16(sp, Get16(hl));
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
            const uint16_t nn = Fetch16();
            if (!Condition<y>()) return 10;
            Push(FetchAddress());
            JumpTo(nn);
            return 17;
        } else if constexpr (z == 5 && q == 0) { // PUSH
            if constexpr (p == 3)
                Push(static_cast<uint16_t>(Run.A << 8 | Run.F));
            else
                Push(Get16(Pair<p, Idx>()));
            return 11;
        } else if constexpr (Op == 0xCD) {
            const uint16_t nn = Fetch16();
            Push(FetchAddress());
            JumpTo(nn);
            return 17;
        } else if constexpr (z == 6) {
            Alu<y>(Fetch8());
            return 7;
        } else if constexpr (z == 7) { // RST
            Push(FetchAddress());
            JumpTo(static_cast<uint16_t>(Op & 0x38));
            return 11;
        } else {
            static_assert(Op < 0, "prefixes are dispatched, not routines");
            return 0;
        }
    }
}

} // namespace z80
