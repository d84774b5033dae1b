// BRA, BSR, Bcc in their short and word forms, and MOVEQ.
#include <gtest/gtest.h>

#include "tests/cpu68k/m68k_case.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;
using namespace m68k_case;

// Displacements count from the word after the opcode, 0x1002 here, in both forms. Byte 0xFE is -2
// and leads back to 0x1000; word 0x7FFF leads to 0x9001. A zero displacement byte selects the word
// form, while 0xFF is a plain -1. BSR pushes the address after the whole instruction, 0x1002 or
// 0x1004, though its target still counts from 0x1002.
const InstructionCase kBranchCases[] = {
    {.name = "bra_short_to_itself", .code = {0x60FE}, .cycles = 10, .pcOut = 0x1000},
    {.name = "taken_short_by_minus_one_reaches_the_odd_address",
     .code = {0x66FF}, // BNE.S with displacement byte 0xFF
     .cycles = 10,
     .pcOut = 0x1001},
    {.name = "bra_word_zero_runs_its_extension_word",
     .code = {0x6000, 0x0000},
     .cycles = 10,
     .pcOut = 0x1002},
    {.name = "bra_word_back_to_itself", .code = {0x6000, 0xFFFE}, .cycles = 10, .pcOut = 0x1000},
    {.name = "bra_word_farthest_forward", .code = {0x6000, 0x7FFF}, .cycles = 10, .pcOut = 0x9001},
    {.name = "beq_short_not_taken", .code = {0x6710}, .cycles = 8, .pcOut = 0x1002},
    {.name = "beq_word_not_taken_skips_the_word", .code = {0x6700, 0x0010}, .cycles = 12, .pcOut = 0x1004},
    {.name = "beq_word_taken_counts_from_the_word",
     .code = {0x6700, 0x0010},
     .flags = kZ,
     .cycles = 10,
     .pcOut = 0x1012},
    {.name = "bsr_short_pushes_the_next_word",
     .code = {0x6110},
     .regs = {{A7, 0x10000}},
     .flags = kAll,
     .regsOut = {{A7, 0xFFFC}},
     .memOut = {{0xFFFC, 4, 0x1002}},
     .cycles = 18,
     .pcOut = 0x1012,
     .calls = {{'W', 4, 0xFFFC, 0x1002}}},
    {.name = "bsr_word_pushes_past_the_extension",
     .code = {0x6100, 0x0100},
     .regs = {{A7, 0x10000}},
     .regsOut = {{A7, 0xFFFC}},
     .memOut = {{0xFFFC, 4, 0x1004}},
     .cycles = 18,
     .pcOut = 0x1102},
    {.name = "bsr_in_user_mode_uses_the_user_stack",
     .code = {0x61FE},
     .regs = {{A7, 0x6000}, {Other, 0x8000}},
     .sr = 0x0000,
     .regsOut = {{A7, 0x5FFC}, {Other, 0x8000}},
     .memOut = {{0x5FFC, 4, 0x1002}},
     .cycles = 18,
     .pcOut = 0x1000},
    {.name = "moveq_minus_one",
     .code = {0x70FF},
     .flags = kX | kV | kC,
     .regsOut = {{D0, 0xFFFFFFFF}},
     .flagsOut = kX | kN,
     .cycles = 4},
    {.name = "moveq_zero_writes_all_32_bits",
     .code = {0x7200},
     .regs = {{D1, 0x12345678}},
     .flags = kN,
     .regsOut = {{D1, 0}},
     .flagsOut = kZ,
     .cycles = 4},
    {.name = "moveq_to_d7", .code = {0x7E7F}, .regsOut = {{D7, 0x7F}}, .cycles = 4},
    {.name = "moveq_with_bit_8_is_illegal", .code = {0x7100}, .cycles = 34, .pcOut = Handler(0x10)},
};
class BranchCases : public testing::TestWithParam<InstructionCase> {};
TEST_P(BranchCases, TargetsStackAndCycles) {
    RunCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Branch, BranchCases, testing::ValuesIn(kBranchCases), TaloCaseNames::CaseName());

// Each of the fourteen conditional branches, in both forms, under every combination of N, Z, V, C
// (and X, which no condition reads), taken exactly when its condition holds.
TEST(BranchConditions, EveryConditionOnEveryFlagCombination) {
    TestCpu t;
    // Restored before each run, so that the Pc and registers left by one branch don't carry over
    // into the next.
    const M68kContext fresh = t.Ctx();
    for (unsigned cond = 2; cond < 16; ++cond) {
        for (unsigned bits = 0; bits < 32; ++bits) {
            const uint8_t flags = FlagCombination(bits);
            for (const bool word : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "condition " << cond << " flags " << bits << " word " << word);
                t.Ctx() = fresh;
                t.SetFlags(flags);
                // Evaluated before the branch runs, on the flags just set. The branch is thus held
                // to the same answer as M68kTestCondition, whatever the condition.
                const bool holds = M68kTestCondition(t.Cpu(), cond);
                // Condition 6 gives 0x6640 in the short form and 0x6600 in the word form, whose
                // zero low byte sends the CPU to the next word.
                const uint16_t opcode = static_cast<uint16_t>(0x6000 | (cond << 8) | (word ? 0x00 : 0x40));
                // The second word is the displacement in the word form only. After a short branch
                // it is merely the next word in memory, and RunOne stops before it.
                t.Place(0x1000, {opcode, 0x0040});
                t.RunOne();
                // Both forms aim at 0x1002 + 0x40 = 0x1042. A branch not taken continues after its
                // own words, so the word form ends two bytes further on.
                EXPECT_EQ(t.Ctx().Pc, holds ? 0x1042u : word ? 0x1004u : 0x1002u);
                EXPECT_EQ(t.CyclesCharged(), holds ? 10 : word ? 12 : 8);
                EXPECT_EQ(t.Flags(), flags);
                // A conditional branch touches no data memory, so no hook call may be recorded.
                EXPECT_TRUE(t.Calls().empty());
            }
        }
    }
}

TEST(BranchDecoding, LinesSixAndSevenAreDefined) {
    EXPECT_EQ(DefinedOpcodes(0x6000, 0x6FFF), 4096);
    // MOVEQ: bit 8 clear.
    EXPECT_EQ(DefinedOpcodes(0x7000, 0x7FFF), 2048);
}

} // namespace
