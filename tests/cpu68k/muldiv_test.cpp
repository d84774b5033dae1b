// MULU, MULS, DIVU and DIVS: products, quotients and remainders, the overflow and divide-by-zero paths,
// and the fixed costs per source mode.
#include <gtest/gtest.h>

#include <string>

#include "cpu68k/m68k_internal.h"
#include "tests/cpu68k/m68k_case.h"

#include "tests/case_names.h"

namespace {

using namespace m68k_case;

using TaloCaseNames::PrintTo;

// All four take D1 as source and D0 as destination. Bit 8 selects the signed form, and the top
// nibble selects multiply (C) or divide (8).
constexpr uint16_t kMuluD1D0 = 0xC0C1, kMulsD1D0 = 0xC1C1, kDivuD1D0 = 0x80C1, kDivsD1D0 = 0x81C1;

// A divide leaves the remainder in the high word and the quotient in the low word: -7 / 2 gives
// remainder -1 and quotient -3, so 0xFFFFFFFD. On overflow D0 keeps the dividend, V is set, and N
// and Z come from the low word of the oversized quotient: 0x00020000 / 1 has low word 0, hence Z.
// 0x80000000 / -1 doesn't even fit a signed 32-bit result, so a plain 32-bit host division is
// undefined there.
const RegisterCase kCases[] = {
    // name                            opcode     D0          D1          flags in   D0 out      flags out
    // cycles
    {"mulu_ignores_high_words", {kMuluD1D0}, 0xFFFF1234, 0xABCD0002, kV | kC, 0x00002468, 0, 23},
    {"mulu_full_product", {kMuluD1D0}, 0x0000FFFF, 0x0000FFFF, 0, 0xFFFE0001, kN, 23},
    {"mulu_by_zero", {kMuluD1D0}, 0x00001234, 0, kX | kN, 0, kX | kZ, 23},
    {"muls_minus_one_by_min", {kMulsD1D0}, 0x0000FFFF, 0x00008000, kN, 0x00008000, 0, 23},
    {"muls_min_by_min", {kMulsD1D0}, 0x00008000, 0x00008000, 0, 0x40000000, 0, 23},
    {"muls_negative", {kMulsD1D0}, 0x00000003, 0x0000FFFE, kX, 0xFFFFFFFA, kX | kN, 23},
    {"divu_quotient_and_remainder", {kDivuD1D0}, 0x00010001, 2, 0, 0x00018000, kN, 35},
    {"divu_zero_quotient", {kDivuD1D0}, 0x00000001, 2, kX | kC, 0x00010000, kX | kZ, 35},
    {"divu_overflow", {kDivuD1D0}, 0x00020000, 1, kX | kC, 0x00020000, kX | kV | kZ, 35},
    {"divu_overflow_n_from_bit_15", {kDivuD1D0}, 0xFFFFFFFF, 1, 0, 0xFFFFFFFF, kV | kN, 35},
    {"divu_largest_quotient", {kDivuD1D0}, 0xFFFEFFFF, 0xFFFF, 0, 0xFFFEFFFF, kN, 35},
    {"divs_negative_remainder", {kDivsD1D0}, 0xFFFFFFF9, 2, 0, 0xFFFFFFFD, kN, 39},
    {"divs_negative_divisor", {kDivsD1D0}, 7, 0xFFFE, 0, 0x0001FFFD, kN, 39},
    {"divs_min_dividend_by_minus_one", {kDivsD1D0}, 0x80000000, 0xFFFF, kC, 0x80000000, kV | kZ, 39},
    {"divs_most_negative_quotient_fits", {kDivsD1D0}, 0xFFFF0000, 2, 0, 0x00008000, kN, 39},
    {"divs_quotient_32768_overflows", {kDivsD1D0}, 0x00010000, 2, 0, 0x00010000, kV | kN, 39},
    {"divs_quotient_32767_fits", {kDivsD1D0}, 0x0000FFFF, 2, 0, 0x00017FFF, 0, 39},
    {"divs_overflow_negative", {kDivsD1D0}, 0x80000000, 1, 0, 0x80000000, kV | kZ, 39},
    {"divs_overflow_n", {kDivsD1D0}, 0x7FFFFFFF, 0xFFFF, 0, 0x7FFFFFFF, kV, 39},
};
class MulDivResults : public testing::TestWithParam<RegisterCase> {};
TEST_P(MulDivResults, ResultFlagsAndCycles) {
    RunCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Cases, MulDivResults, testing::ValuesIn(kCases), TaloCaseNames::CaseName());

// Mode order of ModeForms; An is not a source of these instructions.
const int kMultiplyCycles[12] = {23, 0, 27, 27, 29, 31, 33, 31, 35, 31, 33, 27};
// Each entry is the base cost, 35 here and 39 for DIVS, plus the word source term of the mode;
// abs.L adds 12 and gives 47. The 0 in the An place marks a mode to skip, not a cost.
const int kDivuCycles[12] = {35, 0, 39, 39, 41, 43, 45, 43, 47, 43, 45, 39};
const int kDivsCycles[12] = {39, 0, 43, 43, 45, 47, 49, 47, 51, 47, 49, 43};

TEST(MulDivCosts, EverySourceModeAndTheOverflowBase) {
    const std::vector<ModeForm> forms = ModeForms(2);
    struct Op {
        uint16_t opcode;
        const int* cycles;
        // 0 means the instruction has no overflow pass, which is the case for both multiplies.
        int overflowCycles;
    };
    const Op ops[] = {{0xC0C0, kMultiplyCycles, 0},
                      {0xC1C0, kMultiplyCycles, 0},
                      {0x80C0, kDivuCycles, 35},
                      {0x81C0, kDivsCycles, 39}};
    for (const Op& op : ops) {
        for (int mode = 0; mode < 12; ++mode) {
            if (op.cycles[mode] == 0) continue;
            for (bool overflow : {false, true}) {
                if (overflow && op.overflowCycles == 0) continue;
                TestCpu t;
                // 0x0E00 puts 7 in the destination register field, which keeps the destination
                // clear of D0, the register that holds the source word.
                PlaceInMode(t, static_cast<uint16_t>(op.opcode | 0x0E00), forms[mode]); // destination D7
                // A source word of 3 everywhere: in memory, in D0 and as the immediate.
                for (uint32_t a = 0x2F00; a < 0x3100; a += 2)
                    t.PokeWord(a, 3);
                t.PokeWord(0x1012, 3); // d8(PC,Xn)
                t.Ctx().D(0) = 3;
                // 9 / 3 fits. 0x7FFFFFFF / 3 is 0x2AAAAAAA, too wide for a quotient word whether
                // signed or unsigned, so one dividend overflows both DIVU and DIVS.
                t.Ctx().D(7) = overflow ? 0x7FFFFFFF : 9;
                t.RunOne();
                const std::string what = std::to_string(op.opcode) + " " + forms[mode].Name;
                EXPECT_EQ(t.CyclesCharged(), overflow ? op.overflowCycles : op.cycles[mode]) << what;
                EXPECT_EQ(t.Ctx().Pc, 0x1002u + 2 * forms[mode].Extension.size()) << what;
                EXPECT_EQ((t.Flags() & kV) != 0, overflow) << what;
            }
        }
    }
}

// Nothing is written at 0x3000, so the zero divisor comes from the memory of a new TestCpu.
TEST(MulDivZero, DivideByZeroAfterThePostIncrementTakesTheException) {
    for (uint16_t opcode : {0x80D8, 0x81D8}) { // DIVU (A0)+,D0 and DIVS (A0)+,D0
        TestCpu t;
        // Address 0x14 holds vector 5, the zero-divide exception; the handler address stored here
        // is what Pc must show afterwards.
        t.PokeLong(0x14, 0x4000);
        t.Place(0x1000, {opcode});
        t.Ctx().A(0) = 0x3000;
        t.Ctx().D(0) = 0x12345678;
        t.SetFlags(kX | kN | kV | kC);
        t.RunOne();
        // The step of A0 stands although the divide itself was abandoned.
        EXPECT_EQ(t.Ctx().A(0), 0x3002u);
        EXPECT_EQ(t.Ctx().D(0), 0x12345678u);
        EXPECT_EQ(t.Flags(), kX | kN | kV | kC);
        // The exception costs 34 cycles in all, with no term for the source mode; the abs.L test
        // below expects the same number.
        EXPECT_EQ(t.CyclesCharged(), 34);
        EXPECT_EQ(t.Ctx().Pc, 0x4000u);
        EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1002u); // the instruction after the divide
    }
}

// The instruction takes three words, so the stacked address must be 0x1006. If it were taken
// before the address words were read, returning from the handler would run them as code.
TEST(MulDivZero, StackedPcFollowsEveryExtensionWord) {
    TestCpu t;
    t.PokeLong(0x14, 0x4000);
    t.Place(0x1000, {0x81F9, 0x0000, 0x3000}); // DIVS abs.L,D0
    t.RunOne();
    EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1006u);
    EXPECT_EQ(t.CyclesCharged(), 34);
}

} // namespace
