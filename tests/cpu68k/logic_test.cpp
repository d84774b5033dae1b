// OR, AND and EXG: results, flags, operand access and costs in every size and mode.
#include <gtest/gtest.h>

#include <string>

#include "cpu68k/m68k_internal.h"
#include "tests/cpu68k/m68k_case.h"

#include "tests/case_names.h"

namespace {

using namespace m68k_case;

using TaloCaseNames::PrintTo;

// Each check starts from a fresh TestCpu, runs a single instruction and compares the state left
// behind. Register rows go through RunCase, while the memory tests set up an operand by hand and
// look at the bytes and address register afterwards. A sweep then builds OR and AND opcodes from
// their bit fields and holds their cycles against four cost tables, and the EXG rows compare the
// whole sixteen-register array.
const RegisterCase kLogicCases[] = {
    // name                      code              D0          D1          flags in       D0 out flags out
    {"or_b_sets_n_keeps_x", {0x8001}, 0x12345600, 0x00000080, kX | kZ | kV | kC, 0x12345680, kX | kN, 4},
    {"or_w_keeps_high_word", {0x8041}, 0xFFFF0001, 0x00008000, 0, 0xFFFF8001, kN, 4},
    {"or_l_zero_sets_z", {0x8081}, 0, 0, kN | kC, 0, kZ, 8},
    {"and_w_imm_zero", {0xC07C, 0x0000}, 0x1234FFFF, 0, kV | kC, 0x12340000, kZ, 8},
    {"and_b_keeps_upper_bytes", {0xC001}, 0xAABBCCF0, 0x0000003C, kX, 0xAABBCC30, kX, 4},
    {"and_l_imm", {0xC0BC, 0x8000, 0x00FF}, 0xFFFF00FF, 0, 0, 0x800000FF, kN, 16},
    {"or_b_imm_uses_low_byte", {0x803C, 0xFF01}, 0x00000010, 0, 0, 0x00000011, 0, 8},
};
class LogicResults : public testing::TestWithParam<RegisterCase> {};
// RunCase derives the expected program counter from the row's word count, so and_l_imm with three
// words must end at 0x1006. D1 is an input here and is not compared afterwards.
TEST_P(LogicResults, ResultAndFlags) {
    RunCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(OrAnd, LogicResults, testing::ValuesIn(kLogicCases), TaloCaseNames::CaseName());

// The destination is both read and written, yet A0 may advance just once: both accesses must use
// 0x3000 and A0 ends at 0x3004.
TEST(LogicMemory, AndLongIntoPostIncrementReadsAndWritesTheOldAddress) {
    TestCpu t;
    t.Place(0x1000, {0xC198}); // AND.L D0,(A0)+
    t.Ctx().A(0) = 0x3000;
    t.Ctx().D(0) = 0xF0F0F0F0;
    t.PokeLong(0x3000, 0x12345678);
    t.RunOne();
    EXPECT_EQ(t.PeekLong(0x3000), 0x10305070u);
    EXPECT_EQ(t.Ctx().A(0), 0x3004u);
    EXPECT_EQ(t.Ctx().D(0), 0xF0F0F0F0u);
    EXPECT_EQ(t.Calls(), (std::vector<HookCall>{{'R', 4, 0x3000, 0x12345678}, {'W', 4, 0x3000, 0x10305070}}));
    EXPECT_EQ(t.CyclesCharged(), 20);
}

// A0 drops from 0x3002 to 0x3000 before the access. 0x0001 | 0x8000 gives 0x8001, so N is set, V
// and C are cleared and X survives.
TEST(LogicMemory, OrWordIntoPreDecrementSetsFlagsFromTheResult) {
    TestCpu t;
    t.Place(0x1000, {0x8360}); // OR.W D1,-(A0)
    t.Ctx().A(0) = 0x3002;
    t.Ctx().D(1) = 0x8000;
    t.PokeWord(0x3000, 0x0001);
    t.SetFlags(kX | kC | kV);
    t.RunOne();
    EXPECT_EQ(t.PeekWord(0x3000), 0x8001);
    EXPECT_EQ(t.Ctx().A(0), 0x3000u);
    EXPECT_EQ(t.Flags(), kX | kN);
}

// A byte access through A7 moves it by 2 so the stack pointer stays even; other address registers
// would move by 1.
TEST(LogicMemory, ByteThroughA7PostIncrementStepsByTwo) {
    TestCpu t;
    t.Place(0x1000, {0x801F}); // OR.B (A7)+,D0
    t.PokeByte(0x8000, 0x5A);
    t.RunOne();
    EXPECT_EQ(t.Ctx().D(0), 0x5Au);
    EXPECT_EQ(t.Ctx().A(7), 0x8002u);
}

// Costs from the published tables, in mode order Dn An (An) (An)+ -(An) d16(An) d8(An,Xn) abs.W abs.L
// d16(PC) d8(PC,Xn) #imm; 0 where the mode is not allowed.
const int kToDnByteWord[12] = {4, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
const int kToDnLong[12] = {8, 0, 14, 14, 16, 18, 20, 18, 22, 18, 20, 16};
// A zero makes the sweep skip the mode: a register, PC-relative or immediate operand cannot be the
// destination of this form.
const int kToEaByteWord[12] = {0, 0, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0};
const int kToEaLong[12] = {0, 0, 20, 20, 22, 24, 26, 24, 28, 0, 0, 0};

TEST(LogicCosts, EveryOperationSizeAndMode) {
    for (uint16_t line : {0x8000, 0xC000}) {
        // Size field 3 is left out because those encodings belong to multiply and divide.
        for (int sizeBits = 0; sizeBits < 3; ++sizeBits) {
            const int size = 1 << sizeBits;
            const std::vector<ModeForm> forms = ModeForms(size);
            for (int mode = 0; mode < 12; ++mode) {
                for (bool toEa : {false, true}) {
                    const int cycles = toEa ? (size == 4 ? kToEaLong : kToEaByteWord)[mode]
                                            : (size == 4 ? kToDnLong : kToDnByteWord)[mode];
                    if (cycles == 0) continue;
                    TestCpu t;
                    // 0x0200 selects D1 as the data register, and bit 8 gives the direction. OR.W
                    // D1 to memory is 0x8000 | 0x0200 | (4 + 1) << 6 = 0x8340, before PlaceInMode
                    // adds the mode field.
                    const uint16_t opcode =
                        static_cast<uint16_t>(line | 0x0200 | ((toEa ? 4 : 0) + sizeBits) << 6);
                    PlaceInMode(t, opcode, forms[mode]);
                    t.RunOne();
                    const std::string what =
                        std::to_string(opcode | forms[mode].Field) + " " + forms[mode].Name;
                    EXPECT_EQ(t.CyclesCharged(), cycles) << what;
                    EXPECT_EQ(t.Ctx().Pc, 0x1002u + 2 * forms[mode].Extension.size()) << what;
                }
            }
        }
    }
}

struct ExgCase {
    const char* name;
    uint16_t opcode;
    int x, y; // register numbers in the sixteen-register file
};
const ExgCase kExgCases[] = {
    {"data_data", 0xC342, 1, 2},        // EXG D1,D2
    {"address_address", 0xC34A, 9, 10}, // EXG A1,A2
    {"data_address", 0xC78B, 3, 11},    // EXG D3,A3
    {"data_a7", 0xC18F, 0, 15},         // EXG D0,A7: the active stack pointer
    {"same_register", 0xC140, 0, 0},    // EXG D0,D0
};
class Exg : public testing::TestWithParam<ExgCase> {};
TEST_P(Exg, SwapsWholeRegistersAndKeepsFlags) {
    const ExgCase& c = GetParam();
    TestCpu t;
    // Distinct values, from 0x01010101 in D0 to 0x10101010 in A7, show which register each result
    // came from.
    for (int r = 0; r < 16; ++r)
        t.Ctx().Regs[r] = 0x01010101u * (r + 1);
    t.Place(0x1000, {c.opcode});
    t.SetFlags(kX | kN | kZ | kV | kC);
    t.RunOne();
    for (int r = 0; r < 16; ++r) {
        // For EXG D1,D2, register 1 must hold 0x03030303 and register 2 must hold 0x02020202; the
        // rest map to themselves.
        const int from = r == c.x ? c.y : r == c.y ? c.x : r;
        EXPECT_EQ(t.Ctx().Regs[r], 0x01010101u * (from + 1)) << "register " << r;
    }
    EXPECT_EQ(t.Flags(), kX | kN | kZ | kV | kC);
    EXPECT_EQ(t.CyclesCharged(), 6);
}
INSTANTIATE_TEST_SUITE_P(Forms, Exg, testing::ValuesIn(kExgCases), TaloCaseNames::CaseName());

} // namespace
