// The data-handling instructions of line 4: NEGX, CLR, NEG, NOT, EXT, SWAP, TST, TAS, CHK, LEA, PEA
// and MOVEM.
#include <bit>

#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

enum class UnaryOp { NegX, Clear, Neg, Not };

// A memory operand is read and written back at the same address; CLR only writes.
template <UnaryOp Op, int S, int M> void Unary(Exec& c, uint32_t opcode) {
    if constexpr (Op == UnaryOp::Clear) {
        EaWrite<M, S>(c, opcode & 7, 0);
        c.Context().Flags = M68kFlagZ;
    } else {
        const EaOperand<M, S> ea(c, opcode & 7);
        const uint32_t value = ea.Get(c);
        if constexpr (Op == UnaryOp::NegX) {
            ea.Set(c, AddSubExtended<true, S>(c, 0, value));
        } else if constexpr (Op == UnaryOp::Neg) {
            ea.Set(c, AddSub<true, S>(c, 0, value));
        } else {
            const uint32_t result = ~value & MaskOf<S>;
            ea.Set(c, result);
            SetLogicFlags<S>(c, result);
        }
    }
    Charge<M == ModeDn ? (S == 4 ? 6 : 4) : (S == 4 ? 12 : 8) + EaCycles<M, S>()>(c);
}

void ExtWord(Exec& c, uint32_t opcode) {
    const uint32_t result = SignExtend8(Dn(c, opcode));
    SetDn<2>(c, opcode, result);
    SetLogicFlags<2>(c, result);
    Charge<4>(c);
}

void ExtLong(Exec& c, uint32_t opcode) {
    uint32_t& r = Dn(c, opcode);
    r = SignExtend16(r);
    SetLogicFlags<4>(c, r);
    Charge<4>(c);
}

void Swap(Exec& c, uint32_t opcode) {
    uint32_t& r = Dn(c, opcode);
    r = (r << 16) | (r >> 16);
    SetLogicFlags<4>(c, r);
    Charge<4>(c);
}

template <int S, int M> void Test(Exec& c, uint32_t opcode) {
    SetLogicFlags<S>(c, EaRead<M, S>(c, opcode & 7));
    Charge<4 + EaCycles<M, S>()>(c);
}

// TAS: on a register bit 7 is set; on memory the byte is only written back (with bit 7 set) by an
// instance whose bus completes the read-modify-write cycle.
template <int M> void TestAndSet(Exec& c, uint32_t opcode) {
    if constexpr (M == ModeDn) {
        uint32_t& r = Dn(c, opcode);
        SetLogicFlags<1>(c, r);
        r |= 0x80;
        Charge<4>(c);
    } else {
        const uint32_t address = EaAddress<M, 1>(c, opcode & 7);
        const uint8_t value = Read<1>(c, address);
        SetLogicFlags<1>(c, value);
        if (c.Cpu().TasWriteBack) Write<1>(c, address, static_cast<uint8_t>(value | 0x80));
        Charge<14 + EaCycles<M, 1>()>(c);
    }
}

// CHK.W <ea>,Dd: the low word of Dd against 0 and the signed bound.
template <int M> void Check(Exec& c, uint32_t opcode) {
    const auto bound = static_cast<int16_t>(EaRead<M, 2>(c, opcode & 7));
    const auto value = static_cast<int16_t>(Dn(c, opcode >> 9));
    if (value < 0) {
        c.Context().Flags |= M68kFlagN;
        M68kChkException(c);
        return;
    }
    if (value > bound) {
        c.Context().Flags &= static_cast<uint8_t>(~(M68kFlagN | M68kFlagV));
        M68kChkException(c);
        return;
    }
    Charge<10 + EaCycles<M, 2>()>(c);
}

template <int M>
constexpr int LeaCycles = M == ModeInd                                            ? 4
                          : (M == ModeIndex || M == ModePcIndex || M == ModeAbsL) ? 12
                                                                                  : 8;

template <int M> void LoadEffectiveAddress(Exec& c, uint32_t opcode) {
    AnHigh(c) = EaAddress<M, 4>(c, opcode & 7);
    Charge<LeaCycles<M>>(c);
}

// PEA: the address is formed before A7 moves, so PEA (A7) pushes the old A7.
template <int M> void PushEffectiveAddress(Exec& c, uint32_t opcode) {
    const uint32_t address = EaAddress<M, 4>(c, opcode & 7);
    uint32_t& sp = An(c, 7);
    sp -= 4;
    Write<4>(c, sp, address);
    Charge<LeaCycles<M> + 8>(c);
}

template <int M, bool ToMemory> constexpr int MovemBaseCycles() {
    if constexpr (ToMemory) {
        return M == ModeInd || M == ModePreDec ? 8 : M == ModeIndex ? 14 : M == ModeAbsL ? 16 : 12;
    } else {
        return M == ModeInd || M == ModePostInc ? 12 : M == ModeIndex || M == ModePcIndex ? 18 : 16;
    }
}

template <int S> inline void ChargeMovem(Exec& c, int base, uint32_t mask) {
    Charge(c, base + (std::popcount(mask) << (S == 4 ? 3 : 2)));
}

// MOVEM registers to memory. The mask comes before the address's extension words. Through -(An) the
// mask runs from A7 down to D0 and An is written once at the end, so a listed An is stored with its
// value from before the instruction.
template <int S, int M> void MovemToMemory(Exec& c, uint32_t opcode) {
    const uint32_t mask = Fetch16(c);
    if constexpr (M == ModePreDec) {
        uint32_t address = An(c, opcode);
        for (uint32_t m = mask; m != 0; m &= m - 1) {
            address -= S;
            Write<S>(c, address, c.Context().Regs[15 - std::countr_zero(m)]);
        }
        An(c, opcode) = address;
    } else {
        uint32_t address = EaAddress<M, S>(c, opcode & 7);
        for (uint32_t m = mask; m != 0; m &= m - 1, address += S) {
            Write<S>(c, address, c.Context().Regs[std::countr_zero(m)]);
        }
    }
    ChargeMovem<S>(c, MovemBaseCycles<M, true>(), mask);
}

// MOVEM memory to registers, D0 first; words fill whole registers sign-extended. Through (An)+ the
// final address replaces whatever was loaded into An.
template <int S, int M> void MovemToRegisters(Exec& c, uint32_t opcode) {
    const uint32_t mask = Fetch16(c);
    uint32_t address;
    if constexpr (M == ModePostInc)
        address = An(c, opcode);
    else
        address = EaAddress<M, S>(c, opcode & 7);
    for (uint32_t m = mask; m != 0; m &= m - 1, address += S) {
        c.Context().Regs[std::countr_zero(m)] = SignExtend<S>(Read<S>(c, address));
    }
    if constexpr (M == ModePostInc) An(c, opcode) = address;
    ChargeMovem<S>(c, MovemBaseCycles<M, false>(), mask);
}

template <UnaryOp Op> void InstallUnary(M68kOpHandler* table, uint32_t base) {
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        if constexpr (M == ModeDn || IsAlterableMemory(M)) {
            SetEaOpcodes(table, base, 0, M, Entry<Unary<Op, 1, M>>);
            SetEaOpcodes(table, base | 0x40, 0, M, Entry<Unary<Op, 2, M>>);
            SetEaOpcodes(table, base | 0x80, 0, M, Entry<Unary<Op, 4, M>>);
        }
    });
}

} // namespace

void InstallMiscellaneous(M68kOpHandler* table) {
    InstallUnary<UnaryOp::NegX>(table, 0x4000);
    InstallUnary<UnaryOp::Clear>(table, 0x4200);
    InstallUnary<UnaryOp::Neg>(table, 0x4400);
    InstallUnary<UnaryOp::Not>(table, 0x4600);
    SetOpcodes(table, 0x4880, 7, Entry<ExtWord>);
    SetOpcodes(table, 0x48C0, 7, Entry<ExtLong>);
    SetOpcodes(table, 0x4840, 7, Entry<Swap>);
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        if constexpr (M == ModeDn || IsAlterableMemory(M)) {
            SetEaOpcodes(table, 0x4A00, 0, M, SourceFirstEntry<Test<1, M>, M, 1>());
            SetEaOpcodes(table, 0x4A40, 0, M, SourceFirstEntry<Test<2, M>, M, 2>());
            SetEaOpcodes(table, 0x4A80, 0, M, SourceFirstEntry<Test<4, M>, M, 4>());
            SetEaOpcodes(table, 0x4AC0, 0, M, Entry<TestAndSet<M>>);
        }
        if constexpr (M != ModeAn) SetEaOpcodes(table, 0x4180, 0x0E00, M, Entry<Check<M>>);
        if constexpr (IsControlMode(M)) {
            SetEaOpcodes(table, 0x41C0, 0x0E00, M, Entry<LoadEffectiveAddress<M>>);
            SetEaOpcodes(table, 0x4840, 0, M, Entry<PushEffectiveAddress<M>>);
            SetEaOpcodes(table, 0x4C80, 0, M, Entry<MovemToRegisters<2, M>>);
            SetEaOpcodes(table, 0x4CC0, 0, M, Entry<MovemToRegisters<4, M>>);
        }
        if constexpr (M == ModePostInc) {
            SetEaOpcodes(table, 0x4C80, 0, M, Entry<MovemToRegisters<2, M>>);
            SetEaOpcodes(table, 0x4CC0, 0, M, Entry<MovemToRegisters<4, M>>);
        }
        if constexpr (M == ModePreDec || (IsAlterableMemory(M) && IsControlMode(M))) {
            SetEaOpcodes(table, 0x4880, 0, M, Entry<MovemToMemory<2, M>>);
            SetEaOpcodes(table, 0x48C0, 0, M, Entry<MovemToMemory<4, M>>);
        }
    });
}

} // namespace m68k
