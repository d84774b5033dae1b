// The relative branches (BRA, BSR, Bcc) and MOVEQ. Branches move the fetch pointer by their
// displacement from the word after the opcode; only BSR touches memory.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

constexpr unsigned kBsr = 1;

// Takes the branch by a displacement counted from the fetch pointer; BSR first notes the return
// address (the fetch pointer at the word after the instruction) and pushes it after the move.
// The displacement is taken again from c.Opcode() after each rare call, so that nothing is kept across
// them: BSR pushes before it moves (no hook sees the fetch pointer).
template <unsigned Cond, typename D> inline void TakeBranch(Exec& c, D displacement) {
    if constexpr (Cond == kBsr) {
        const uint32_t ret = FetchAddress(c);
        uint32_t& a7 = c.Context().Regs[15];
        const uint32_t sp = a7 - 4;
        a7 = sp;
        Write<4>(c, sp, ret);
        Branch(c, displacement(c));
        Charge<18>(c);
    } else {
        Branch(c, displacement(c));
        Charge<10>(c);
    }
}

// Displacement byte 1-0xFF; 0xFF is a branch by -1.
template <unsigned Cond> void BranchShort(Exec& c, uint32_t) {
    if (ConditionHolds<Cond>(c) || Cond == kBsr) {
        TakeBranch<Cond>(
            c, [](Exec& e) { return static_cast<int32_t>(static_cast<int8_t>(e.Opcode() & 0xFF)); });
    } else {
        Charge<8>(c);
    }
}

// Displacement byte 0: a 16-bit displacement counted from the extension word itself. The word is read
// first, so that BSR finds the fetch pointer past the whole instruction.
template <unsigned Cond> void BranchWord(Exec& c, uint32_t) {
    c.FetchPointer += 2;
    if (ConditionHolds<Cond>(c) || Cond == kBsr) {
        // The word just passed, read again where it is wanted.
        TakeBranch<Cond>(c, [](Exec& e) {
            return static_cast<int32_t>(static_cast<int16_t>(LoadBig<2>(e.FetchPointer - 2))) - 2;
        });
    } else {
        Charge<12>(c);
    }
}

// The handlers in the table. A branch ends its instruction with BranchThenContinue; BSR pushes
// through a mapped page from a mapped window, or leaves the whole instruction to its full handler
// (entered at start, the opcode's end).
template <Body Full> inline void PushThenBranch(Exec& c, const uint8_t* start, intptr_t displacement) {
    if (!PushReturnMapped(c)) return SlowEntry<Full>(c.Cpu(), start, c.Counter);
    return BranchThenContinue(c, displacement, 18);
}
template <unsigned Cond, int NotTaken> inline void BranchIf(Exec& c, intptr_t displacement) {
    if (!ConditionHolds<Cond>(c)) {
        Charge<NotTaken>(c);
        return Continue(c);
    }
    return BranchThenContinue(c, displacement, 10);
}

template <unsigned Cond> void BranchShortTail(Exec& c, uint32_t opcode) {
    const intptr_t displacement = static_cast<int8_t>(opcode & 0xFF);
    if constexpr (Cond == kBsr)
        return PushThenBranch<BranchShort<kBsr>>(c, c.FetchPointer, displacement);
    else
        return BranchIf<Cond, 8>(c, displacement);
}

template <unsigned Cond> void BranchWordTail(Exec& c, uint32_t) {
    const uint8_t* start = c.FetchPointer;
    const intptr_t displacement = static_cast<int16_t>(Fetch16(c)) - 2;
    if constexpr (Cond == kBsr)
        return PushThenBranch<BranchWord<kBsr>>(c, start, displacement);
    else
        return BranchIf<Cond, 12>(c, displacement);
}

void Moveq(Exec& c, uint32_t opcode) {
    const uint32_t value = SignExtend8(opcode & 0xFF);
    DnHigh(c) = value;
    SetLogicFlags<4>(c, value);
    Charge<4>(c);
}

} // namespace

void InstallBranches(M68kOpHandler* table) {
    ForEachCondition([&](auto cond) {
        constexpr unsigned C = decltype(cond)::value;
        SetOpcodes(table, 0x6000 | (C << 8), 0xFF, TailEntry<BranchShortTail<C>>);
        table[0x6000 | (C << 8)] = TailEntry<BranchWordTail<C>>;
    });
    SetOpcodes(table, 0x7000, 0x0EFF, Entry<Moveq>);
}

} // namespace m68k
