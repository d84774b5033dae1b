// The relative branches (BRA, BSR, Bcc) and MOVEQ. Branches move the fetch pointer by their
// displacement from the word after the opcode; only BSR touches memory.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

constexpr unsigned kBsr = 1;

// Takes the branch by a displacement counted from the fetch pointer; BSR first notes the return
// address (the fetch pointer at the word after the instruction) and pushes it after the move.
template <unsigned Cond> inline void TakeBranch(Exec& c, int32_t displacement) {
    if constexpr (Cond == kBsr) {
        const uint32_t ret = FetchAddress(c);
        Branch(c, displacement);
        uint32_t& sp = c.Context().Regs[15];
        sp -= 4;
        Write<4>(c, sp, ret);
        Charge<18>(c);
    } else {
        Branch(c, displacement);
        Charge<10>(c);
    }
}

// Displacement byte 1-0xFF; 0xFF is a branch by -1.
template <unsigned Cond> void BranchShort(Exec& c, uint32_t opcode) {
    if (ConditionHolds<Cond>(c.Context().Flags) || Cond == kBsr) {
        TakeBranch<Cond>(c, static_cast<int8_t>(opcode & 0xFF));
    } else {
        Charge<8>(c);
    }
}

// Displacement byte 0: a 16-bit displacement counted from the extension word itself. The word is read
// first, so that BSR finds the fetch pointer past the whole instruction.
template <unsigned Cond> void BranchWord(Exec& c, uint32_t) {
    const int32_t displacement = static_cast<int16_t>(Fetch16(c));
    if (ConditionHolds<Cond>(c.Context().Flags) || Cond == kBsr) {
        TakeBranch<Cond>(c, displacement - 2);
    } else {
        Charge<12>(c);
    }
}

void Moveq(Exec& c, uint32_t opcode) {
    const uint32_t value = SignExtend8(opcode & 0xFF);
    Dn(c, opcode >> 9) = value;
    SetLogicFlags<4>(c, value);
    Charge<4>(c);
}

} // namespace

void InstallBranches(M68kOpHandler* table) {
    ForEachCondition([&](auto cond) {
        constexpr unsigned C = decltype(cond)::value;
        SetOpcodes(table, 0x6000 | (C << 8), 0xFF, Entry<BranchShort<C>>);
        table[0x6000 | (C << 8)] = Entry<BranchWord<C>>;
    });
    SetOpcodes(table, 0x7000, 0x0EFF, Entry<Moveq>);
}

} // namespace m68k
