// Line 5: ADDQ and SUBQ (a constant 1-8), Scc and DBcc.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

template <bool Sub, int S, int M> void AddSubQuick(Exec& c, uint32_t opcode) {
    const uint32_t q = QuickHigh(c);
    if constexpr (M == ModeAn) {
        // All 32 bits whatever the size, and no condition code changes.
        uint32_t& a = An(c, opcode);
        a = Sub ? a - q : a + q;
        Charge<(Sub || S == 4) ? 8 : 4>(c);
    } else {
        const EaOperand<M, S> operand(c, opcode & 7);
        operand.Set(c, AddSub<Sub, S>(c, operand.Get(c), q));
        if constexpr (M == ModeDn)
            Charge<S == 4 ? 8 : 4>(c);
        else
            Charge<(S == 4 ? 12 : 8) + EaCycles<M, S>()>(c);
    }
}

// Scc to a data register: 6 cycles whether or not the condition holds.
template <unsigned Cond> void SccRegister(Exec& c, uint32_t opcode) {
    SetDn<1>(c, opcode, ConditionHolds<Cond>(c) ? 0xFF : 0x00);
    Charge<6>(c);
}

// Scc to memory: the byte is written without being read first.
template <int M> void SccMemory(Exec& c, uint32_t opcode) {
    const uint32_t value = M68kTestCondition(c.Cpu(), (opcode >> 8) & 15) ? 0xFF : 0x00;
    Write<1>(c, EaAddress<M, 1>(c, opcode & 7), value);
    Charge<8 + EaCycles<M, 1>()>(c);
}

// DBcc: a true condition or an expired counter (low word now 0xFFFF) falls through past the
// displacement in 14 cycles; otherwise the branch goes from the displacement word, 10 cycles.
// Ends its instruction itself (a table entry through TailEntry).
template <unsigned Cond> void Dbcc(Exec& c, uint32_t opcode) {
    if (!ConditionHolds<Cond>(c)) {
        uint32_t& r = Dn(c, opcode);
        const uint32_t count = (r - 1) & 0xFFFF;
        SetLow<2>(r, count);
        if (count != 0xFFFF) {
            // Counted from the displacement word, where the fetch pointer stands.
            const intptr_t displacement = static_cast<int16_t>(LoadBig<2>(c.FetchPointer));
            return BranchThenContinue(c, displacement, 10);
        }
    }
    c.FetchPointer += 2;
    Charge<14>(c);
    return Continue(c);
}

template <int S, int M> void InstallQuick(M68kOpHandler* table) {
    if constexpr (M <= ModeAbsL && !(S == 1 && M == ModeAn)) {
        constexpr uint32_t size = S == 1 ? 0x00 : S == 2 ? 0x40 : 0x80;
        SetEaOpcodes(table, 0x5000 | size, 0x0E00, M, Entry<AddSubQuick<false, S, M>>);
        SetEaOpcodes(table, 0x5100 | size, 0x0E00, M, Entry<AddSubQuick<true, S, M>>);
    }
}

} // namespace

void InstallQuickSccDbcc(M68kOpHandler* table) {
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        InstallQuick<1, M>(table);
        InstallQuick<2, M>(table);
        InstallQuick<4, M>(table);
        if constexpr (IsAlterableMemory(M)) SetEaOpcodes(table, 0x50C0, 0x0F00, M, Entry<SccMemory<M>>);
    });
    ForEachCondition([&](auto cond) {
        constexpr unsigned C = decltype(cond)::value;
        SetOpcodes(table, 0x50C0 | (C << 8), 7, Entry<SccRegister<C>>);
        SetOpcodes(table, 0x50C8 | (C << 8), 7, TailEntry<Dbcc<C>>);
    });
}

} // namespace m68k
