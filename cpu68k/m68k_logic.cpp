// OR and AND between a data register and an operand of any data mode, and EXG.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

enum class LogicOp { Or, And };

template <LogicOp Op> inline uint32_t Combine(uint32_t a, uint32_t b) {
    if constexpr (Op == LogicOp::Or)
        return a | b;
    else
        return a & b;
}

// EA combined into Dn. A long operation takes 2 cycles more from a register or an immediate.
template <LogicOp Op, int S, int M> void LogicToDn(Exec& c, uint32_t opcode) {
    const uint32_t source = EaRead<M, S>(c, opcode);
    uint32_t& d = DnHigh(c);
    // Combine works on all 32 bits, so for a byte or word the upper part of the result means
    // nothing; the size S passed to SetLow and SetLogicFlags picks out the part that counts, and
    // the rest of Dn stays.
    const uint32_t result = Combine<Op>(d, source);
    SetLow<S>(d, result);
    SetLogicFlags<S>(c, result);
    // For example, a long OR costs 8 plus the operand's own cycles from Dn, but 6 plus them from
    // (An); bytes and words start from 4 in every mode.
    constexpr int base = S == 4 ? ((M == ModeDn || M == ModeImm) ? 8 : 6) : 4;
    Charge<base + EaCycles<M, S>()>(c);
}

// Dn combined into a memory operand, written back to the same address.
template <LogicOp Op, int S, int M> void LogicToEa(Exec& c, uint32_t opcode) {
    // One operand object serves both the read and the write, so the address is worked out once.
    const EaOperand<M, S> operand(c, opcode);
    const uint32_t result = Combine<Op>(operand.Get(c), DnHigh(c));
    operand.Set(c, result);
    SetLogicFlags<S>(c, result);
    Charge<(S == 4 ? 12 : 8) + EaCycles<M, S>()>(c);
}

// All 32 bits change places and the condition codes stay as they were. In 0xC342 bits 11-9 give D1
// and bits 2-0 give D2.
void ExgDataData(Exec& c, uint32_t opcode) {
    std::swap(Dn(c, opcode >> 9), Dn(c, opcode));
    Charge<6>(c);
}
void ExgAddressAddress(Exec& c, uint32_t opcode) {
    std::swap(An(c, opcode >> 9), An(c, opcode));
    Charge<6>(c);
}
// The data register is always the one in bits 11-9, the address register the one in bits 2-0.
void ExgDataAddress(Exec& c, uint32_t opcode) {
    std::swap(Dn(c, opcode >> 9), An(c, opcode));
    Charge<6>(c);
}

template <LogicOp Op, int S> void InstallSize(M68kOpHandler* table, uint32_t line) {
    // Bits 7-6 hold the size, and adding 4 sets bit 8, which turns the direction towards memory: a
    // word OR is 0x8040 into Dn and 0x8140 into memory.
    constexpr uint32_t sizeBits = S == 1 ? 0 : S == 2 ? 1 : 2;
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        if constexpr (M != ModeAn) {
            SetEaOpcodes(table, line | (sizeBits << 6), 0x0E00, M,
                         SourceFirstEntry<LogicToDn<Op, S, M>, M, S>());
        }
        // Register modes are left out here; on the AND line their encodings 0xC140, 0xC148 and
        // 0xC188 belong to EXG.
        if constexpr (IsAlterableMemory(M)) {
            SetEaOpcodes(table, line | ((4 + sizeBits) << 6), 0x0E00, M, Entry<LogicToEa<Op, S, M>>);
        }
    });
}

template <LogicOp Op> void InstallOperation(M68kOpHandler* table, uint32_t line) {
    InstallSize<Op, 1>(table, line);
    InstallSize<Op, 2>(table, line);
    InstallSize<Op, 4>(table, line);
}

} // namespace

void InstallOrAndExg(M68kOpHandler* table) {
    InstallOperation<LogicOp::Or>(table, 0x8000);
    InstallOperation<LogicOp::And>(table, 0xC000);
    // The mask 0x0E07 varies both register fields, so each EXG form fills 64 entries.
    SetOpcodes(table, 0xC140, 0x0E07, Entry<ExgDataData>);
    SetOpcodes(table, 0xC148, 0x0E07, Entry<ExgAddressAddress>);
    SetOpcodes(table, 0xC188, 0x0E07, Entry<ExgDataAddress>);
}

} // namespace m68k
