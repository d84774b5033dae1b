// Line 0: ORI, ANDI, EORI, SUBI, ADDI and CMPI (also to CCR and SR), the bit instructions BTST, BCHG,
// BCLR and BSET with a register or immediate bit number, and MOVEP.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

enum class ImmediateOp { Or, And, Eor, Sub, Add, Cmp };

// The result of a logic or arithmetic immediate operation, with its flags.
template <ImmediateOp Op, int S> uint32_t Apply(Exec& c, uint32_t dst, uint32_t imm) {
    if constexpr (Op == ImmediateOp::Sub || Op == ImmediateOp::Add) {
        return AddSub<Op == ImmediateOp::Sub, S>(c, dst, imm);
    } else {
        const uint32_t result = Op == ImmediateOp::Or    ? dst | imm
                                : Op == ImmediateOp::And ? dst & imm
                                                         : dst ^ imm;
        SetLogicFlags<S>(c, result);
        return result;
    }
}

template <ImmediateOp Op, int S, int M> constexpr int ImmediateCycles() {
    if constexpr (Op == ImmediateOp::Cmp) {
        if constexpr (M == ModeDn)
            return S == 4 ? 14 : 8;
        else
            return (S == 4 ? 12 : 8) + EaCycles<M, S>();
    } else {
        if constexpr (M == ModeDn)
            return S == 4 ? (Op == ImmediateOp::And ? 14 : 16) : 8;
        else
            return (S == 4 ? 20 : 12) + EaCycles<M, S>();
    }
}

// #imm,<ea>: the immediate first, then the destination's extension words; memory is read and (but for
// CMPI) written back at the same address.
template <ImmediateOp Op, int S, int M> void ImmediateToEa(Exec& c, uint32_t opcode) {
    const uint32_t imm = EaRead<ModeImm, S>(c, 0);
    const EaOperand<M, S> dst(c, opcode & 7);
    if constexpr (Op == ImmediateOp::Cmp)
        Compare<S>(c, dst.Get(c), imm);
    else
        dst.Set(c, Apply<Op, S>(c, dst.Get(c), imm));
    Charge<ImmediateCycles<Op, S, M>()>(c);
}

template <ImmediateOp Op> uint32_t Combine(uint32_t value, uint32_t imm) {
    return Op == ImmediateOp::Or ? value | imm : Op == ImmediateOp::And ? value & imm : value ^ imm;
}

// ORI, ANDI, EORI to CCR: the whole low byte of SR combined; bits 7-5 are dropped by the unpacking.
template <ImmediateOp Op> void ImmediateToCcr(Exec& c, uint32_t) {
    M68kPackFlags(c);
    const uint32_t low = Combine<Op>(c.Context().Sr & 0xFF, Fetch16(c) & 0xFF);
    c.Context().Sr = static_cast<uint16_t>((c.Context().Sr & 0xFF00) | (low & 0xFF));
    M68kUnpackFlags(c);
    Charge<20>(c);
}

// ORI, ANDI, EORI to SR: privileged; in user mode the immediate stays unread.
template <ImmediateOp Op> void ImmediateToSr(Exec& c, uint32_t opcode) {
    if (!Supervisor(c)) {
        M68kPrivilegeViolation(c, opcode);
        return;
    }
    M68kPackFlags(c);
    c.Context().Sr = static_cast<uint16_t>(Combine<Op>(c.Context().Sr, Fetch16(c)));
    M68kUnpackFlags(c);
    Charge<20>(c);
}

enum class BitOp { Test, Change, Clear, Set };

template <BitOp Op> uint32_t ApplyBit(uint32_t value, uint32_t bit) {
    if constexpr (Op == BitOp::Change)
        return value ^ bit;
    else if constexpr (Op == BitOp::Clear)
        return value & ~bit;
    else if constexpr (Op == BitOp::Set)
        return value | bit;
    else
        return value;
}

// Z = the tested bit inverted; N, V, C and X stay.
inline void SetBitFlag(Exec& c, bool bitSet) {
    c.Context().Flags = static_cast<uint8_t>((c.Context().Flags & ~M68kFlagZ) | (bitSet ? 0 : M68kFlagZ));
}

// The static forms cost 4 more than the register forms in every mode.
template <BitOp Op, int M, bool Static> constexpr int BitCycles() {
    constexpr int extra = Static ? 4 : 0;
    if constexpr (M == ModeDn)
        return extra + (Op == BitOp::Test ? 6 : Op == BitOp::Clear ? 10 : 8);
    else
        return extra + (Op == BitOp::Test ? 4 : 8) + EaCycles<M, 1>();
}

// A data register is tested modulo 32 as a whole; a memory byte modulo 8, and a changed byte is always
// written back, even when its value stays. An immediate operand is BTST only.
template <BitOp Op, int M, bool Static> void BitInstruction(Exec& c, uint32_t opcode) {
    const uint32_t number = Static ? Fetch16(c) : Dn(c, opcode >> 9);
    if constexpr (M == ModeDn) {
        uint32_t& r = Dn(c, opcode);
        const uint32_t bit = 1u << (number & 31);
        SetBitFlag(c, r & bit);
        r = ApplyBit<Op>(r, bit);
    } else {
        const uint32_t bit = 1u << (number & 7);
        if constexpr (Op == BitOp::Test) {
            SetBitFlag(c, EaRead<M, 1>(c, opcode & 7) & bit);
        } else {
            const EaOperand<M, 1> dst(c, opcode & 7);
            const uint32_t value = dst.Get(c);
            SetBitFlag(c, value & bit);
            dst.Set(c, ApplyBit<Op>(value, bit));
        }
    }
    Charge<BitCycles<Op, M, Static>()>(c);
}

// MOVEP: the bytes of a register to or from every other byte from d16(Ay), most significant first.
template <int S, bool ToMemory> void Movep(Exec& c, uint32_t opcode) {
    uint32_t address = An(c, opcode) + SignExtend16(Fetch16(c));
    if constexpr (ToMemory) {
        const uint32_t d = Dn(c, opcode >> 9);
        for (int shift = 8 * (S - 1); shift >= 0; shift -= 8, address += 2) {
            Write<1>(c, address, static_cast<uint8_t>(d >> shift));
        }
    } else {
        uint32_t value = 0;
        for (int i = 0; i < S; ++i, address += 2)
            value = (value << 8) | Read<1>(c, address);
        SetDn<S>(c, opcode >> 9, value);
    }
    Charge<S == 4 ? 24 : 16>(c);
}

template <ImmediateOp Op, int S> void InstallImmediateSize(M68kOpHandler* table, uint32_t base) {
    constexpr uint32_t sizeField = S == 1 ? 0 : S == 2 ? 1 : 2;
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        if constexpr (M == ModeDn || IsAlterableMemory(M)) {
            SetEaOpcodes(table, base | (sizeField << 6), 0, M, Entry<ImmediateToEa<Op, S, M>>);
        }
    });
}

template <ImmediateOp Op> void InstallImmediate(M68kOpHandler* table, uint32_t base) {
    InstallImmediateSize<Op, 1>(table, base);
    InstallImmediateSize<Op, 2>(table, base);
    InstallImmediateSize<Op, 4>(table, base);
}

// Every mode but An (the MOVEP slot of the register forms); an immediate operand for BTST only. The
// PC-relative modes are taken by BCHG, BCLR and BSET too, which then write through the hooks.
template <BitOp Op> void InstallBit(M68kOpHandler* table, uint32_t type) {
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        if constexpr (M != ModeAn && (M != ModeImm || Op == BitOp::Test)) {
            SetEaOpcodes(table, 0x0100 | (type << 6), 0x0E00, M, Entry<BitInstruction<Op, M, false>>);
            SetEaOpcodes(table, 0x0800 | (type << 6), 0, M, Entry<BitInstruction<Op, M, true>>);
        }
    });
}

} // namespace

void InstallImmediateAndBit(M68kOpHandler* table) {
    InstallImmediate<ImmediateOp::Or>(table, 0x0000);
    InstallImmediate<ImmediateOp::And>(table, 0x0200);
    InstallImmediate<ImmediateOp::Sub>(table, 0x0400);
    InstallImmediate<ImmediateOp::Add>(table, 0x0600);
    InstallImmediate<ImmediateOp::Eor>(table, 0x0A00);
    InstallImmediate<ImmediateOp::Cmp>(table, 0x0C00);
    table[0x003C] = Entry<ImmediateToCcr<ImmediateOp::Or>>;
    table[0x023C] = Entry<ImmediateToCcr<ImmediateOp::And>>;
    table[0x0A3C] = Entry<ImmediateToCcr<ImmediateOp::Eor>>;
    table[0x007C] = Entry<ImmediateToSr<ImmediateOp::Or>>;
    table[0x027C] = Entry<ImmediateToSr<ImmediateOp::And>>;
    table[0x0A7C] = Entry<ImmediateToSr<ImmediateOp::Eor>>;
    InstallBit<BitOp::Test>(table, 0);
    InstallBit<BitOp::Change>(table, 1);
    InstallBit<BitOp::Clear>(table, 2);
    InstallBit<BitOp::Set>(table, 3);
    SetOpcodes(table, 0x0108, 0x0E07, Entry<Movep<2, false>>);
    SetOpcodes(table, 0x0148, 0x0E07, Entry<Movep<4, false>>);
    SetOpcodes(table, 0x0188, 0x0E07, Entry<Movep<2, true>>);
    SetOpcodes(table, 0x01C8, 0x0E07, Entry<Movep<4, true>>);
}

} // namespace m68k
