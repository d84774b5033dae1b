// One instruction as a row of a table: registers, flags and memory before it; registers, flags, memory,
// cost and (where the order matters) the data accesses after it. Registers not named in the result
// must keep their values, and the instruction must consume exactly its words.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu68k/m68k.h"
#include "tests/cpu68k/instr_case.h"
#include "tests/cpu68k/test_cpu.h"

using TaloCaseNames::PrintTo;

// Register numbers of the sixteen-register array.
enum RegisterName : int { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, A7 };

using instr_test::kC;
using instr_test::kN;
using instr_test::kV;
using instr_test::kX;
using instr_test::kZ;
using instr_test::MemValue;
using instr_test::RegValue;

struct InstructionCase {
    const char* name;
    std::vector<uint16_t> code; // opcode and extension words, placed at TestCpu::kCodeStart
    std::vector<RegValue> regs;
    uint8_t flags;
    std::vector<MemValue> memory;
    std::vector<RegValue> regsOut;
    uint8_t flagsOut;
    std::vector<MemValue> memoryOut;
    int cycles;
    std::vector<HookCall> calls = {}; // checked when not empty
};

inline void PrintTo(const InstructionCase& c, std::ostream* os) {
    *os << c.name;
}

inline void RunInstructionCase(const InstructionCase& c, M68kCpu& instance = M68kMainCpu) {
    TestCpu t(instance);
    t.Place(TestCpu::kCodeStart, c.code);
    uint32_t expected[16];
    for (const RegValue& r : c.regs)
        t.Ctx().Regs[r.reg] = r.value;
    for (int i = 0; i < 16; ++i)
        expected[i] = t.Ctx().Regs[i];
    for (const RegValue& r : c.regsOut)
        expected[r.reg] = r.value;
    t.SetFlags(c.flags);
    for (const MemValue& m : c.memory)
        instr_test::Poke(t, m);
    t.RunOne();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(t.Ctx().Regs[i], expected[i]) << (i < 8 ? "D" : "A") << (i & 7);
    }
    EXPECT_EQ(int(t.Flags()), int(c.flagsOut));
    for (const MemValue& m : c.memoryOut)
        EXPECT_EQ(instr_test::Peek(t, m), m.value) << std::hex << m.address;
    EXPECT_EQ(t.CyclesCharged(), c.cycles);
    EXPECT_EQ(t.Ctx().Pc, TestCpu::kCodeStart + 2 * c.code.size());
    if (!c.calls.empty()) {
        EXPECT_EQ(t.Calls(), c.calls);
    }
}

// A parameterised suite over a table of cases, each named by its row.
#define INSTRUCTION_CASES(Suite, table)                                                                      \
    class Suite : public testing::TestWithParam<InstructionCase> {};                                         \
    TEST_P(Suite, RegistersFlagsMemoryAndCycles) {                                                           \
        RunInstructionCase(GetParam());                                                                      \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Cases, Suite, testing::ValuesIn(table),                                         \
                             [](const auto& info) { return std::string(info.param.name); })

// Whether an opcode reaches the illegal-instruction entry.
inline bool IsIllegal(uint32_t opcode) {
    M68kBuildOpcodeTable();
    return M68kOpcodeTable[opcode] == &M68kIllegalInstruction;
}
