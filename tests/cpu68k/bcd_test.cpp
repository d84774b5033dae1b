// ABCD, SBCD and NBCD: decimal digits, non-decimal nibbles, the Z rule, the memory forms' order of
// access and the costs.
#include <gtest/gtest.h>

#include <string>

#include "cpu68k/m68k_internal.h"
#include "tests/cpu68k/m68k_case.h"

#include "tests/case_names.h"

namespace {

using namespace m68k_case;

using TaloCaseNames::PrintTo;

constexpr uint16_t kAbcdD1D0 = 0xC101, kSbcdD1D0 = 0x8101, kNbcdD0 = 0x4800;

const RegisterCase kCases[] = {
    // name                            opcode     D0          D1    flags in      D0 out      flags out
    {"abcd_with_extend", {kAbcdD1D0}, 0xAAAAAA45, 0x38, kX | kZ | kN | kV, 0xAAAAAA84, 0, 6},
    {"abcd_carry_out_keeps_z", {kAbcdD1D0}, 0x99, 0x01, kZ, 0x00, kZ | kC | kX, 6},
    {"abcd_zero_keeps_z_clear", {kAbcdD1D0}, 0x00, 0x00, 0, 0x00, 0, 6},
    {"abcd_non_decimal_high", {kAbcdD1D0}, 0xF0, 0xE0, 0, 0x30, kC | kX, 6},
    {"abcd_non_decimal_low", {kAbcdD1D0}, 0x09, 0xF9, kC | kX, 0x09, 0, 6},
    {"abcd_non_decimal_no_extend", {kAbcdD1D0}, 0x09, 0xF9, 0, 0x08, 0, 6},
    {"sbcd_plain", {kSbcdD1D0}, 0x45, 0x17, 0, 0x28, 0, 6},
    {"sbcd_borrow", {kSbcdD1D0}, 0x00, 0x01, kZ, 0x99, kC | kX, 6},
    {"sbcd_extend_to_zero_keeps_z", {kSbcdD1D0}, 0x10, 0x09, kX | kZ, 0x00, kZ, 6},
    {"nbcd_one", {kNbcdD0}, 0x01, 0, 0, 0x99, kC | kX, 6},
    {"nbcd_zero", {kNbcdD0}, 0x00, 0, kZ | kN | kV, 0x00, kZ, 6},
    {"nbcd_zero_with_extend", {kNbcdD0}, 0x00, 0, kX, 0x99, kC | kX, 6},
    {"nbcd_45", {kNbcdD0}, 0x12345645, 0, 0, 0x12345655, kC | kX, 6},
    // 0 - 0x99 - 1 = -100: the byte is 00 and the borrow goes on to the next byte.
    {"nbcd_99_with_extend_borrows", {kNbcdD0}, 0x99, 0, kX | kZ, 0x00, kZ | kC | kX, 6},
    {"nbcd_99", {kNbcdD0}, 0x99, 0, 0, 0x01, kC | kX, 6},
    // Non-decimal operands: the digit algorithm gives the byte, C and X tell whether it is nonzero.
    {"nbcd_non_decimal_low", {kNbcdD0}, 0x0A, 0, 0, 0x90, kC | kX, 6},
    {"nbcd_non_decimal_to_zero", {kNbcdD0}, 0xA0, 0, kZ, 0x00, kZ, 6},
    {"nbcd_non_decimal_with_extend", {kNbcdD0}, 0x9A, 0, kX | kZ, 0x0F, kC | kX, 6},
};
class DecimalResults : public testing::TestWithParam<RegisterCase> {};
TEST_P(DecimalResults, ResultAndFlags) {
    RunCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Cases, DecimalResults, testing::ValuesIn(kCases), TaloCaseNames::CaseName());

// Every pair of decimal bytes and both X values against the arithmetic on the decimal numbers.
TEST(DecimalDigits, DecimalOperandsGiveTheDecimalResultAndCarry) {
    TestCpu t;
    auto bcd = [](int v) { return static_cast<uint32_t>((v / 10) << 4 | (v % 10)); };
    for (int d = 0; d < 100; ++d) {
        for (int s = 0; s < 100; ++s) {
            for (int x = 0; x < 2; ++x) {
                const int sum = d + s + x, difference = d - s - x, negation = -s - x;
                const struct {
                    uint16_t opcode;
                    int value;
                } ops[] = {{kAbcdD1D0, sum}, {kSbcdD1D0, difference}, {kNbcdD0, negation}};
                for (const auto& op : ops) {
                    t.Place(0x1000, {op.opcode});
                    t.Ctx().Pc = 0x1000;
                    t.Ctx().D(0) = op.opcode == kNbcdD0 ? bcd(s) : bcd(d);
                    t.Ctx().D(1) = bcd(s);
                    t.SetFlags(x ? kX : 0);
                    t.RunOne();
                    const bool carry = op.value < 0 || op.value > 99;
                    ASSERT_EQ(t.Ctx().D(0), bcd((op.value + 200) % 100))
                        << op.opcode << " " << d << " " << s << " " << x;
                    ASSERT_EQ(t.Flags(), carry ? kC | kX : 0)
                        << op.opcode << " " << d << " " << s << " " << x;
                }
            }
        }
    }
}

TEST(DecimalMemory, SameRegisterStepsTwiceAndWritesTheDestination) {
    struct Case {
        uint16_t opcode;
        int reg;
        uint32_t source, destination;
    };
    // SBCD -(A0),-(A0) and ABCD -(A7),-(A7): A7 steps by two.
    for (const Case& c : {Case{0x8108, 0, 0x2FFF, 0x2FFE}, Case{0xCF0F, 7, 0x2FFE, 0x2FFC}}) {
        TestCpu t;
        t.Ctx().A(c.reg) = 0x3000;
        t.PokeByte(c.source, 0x17);
        t.PokeByte(c.destination, 0x45);
        t.Place(0x1000, {c.opcode});
        t.RunOne();
        const uint8_t result = c.opcode == 0x8108 ? 0x28 : 0x62;
        EXPECT_EQ(t.Calls(), (std::vector<HookCall>{{'R', 1, c.source, 0x17},
                                                    {'R', 1, c.destination, 0x45},
                                                    {'W', 1, c.destination, result}}));
        EXPECT_EQ(t.Ctx().A(c.reg), c.destination);
        EXPECT_EQ(t.CyclesCharged(), 18);
    }
}

// Adds two 4-byte decimal numbers with ABCD -(A0),-(A1), as a program does, starting with X = 0, Z = 1.
uint8_t AddDecimal(uint32_t a, uint32_t b, uint32_t* sum) {
    TestCpu t;
    t.PokeLong(0x3000, a);
    t.PokeLong(0x4000, b);
    t.Ctx().A(0) = 0x3004;
    t.Ctx().A(1) = 0x4004;
    t.Place(0x1000, {0xC308, 0xC308, 0xC308, 0xC308});
    t.SetFlags(kZ);
    t.Run(4 * 18 - 1);
    *sum = t.PeekLong(0x4000);
    return t.Flags();
}

TEST(DecimalMemory, ChainKeepsZOnlyForAnAllZeroSum) {
    uint32_t sum;
    EXPECT_EQ(AddDecimal(0x00000000, 0x00000000, &sum), kZ);
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(AddDecimal(0x00000001, 0x99999999, &sum), kZ | kC | kX); // 100000000: all bytes zero
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(AddDecimal(0x00010000, 0x00000000, &sum), 0); // only a middle byte is nonzero
    EXPECT_EQ(sum, 0x00010000u);
    EXPECT_EQ(AddDecimal(0x12345678, 0x87654321, &sum), 0);
    EXPECT_EQ(sum, 0x99999999u);
}

// Negates a 3-byte decimal number in memory, low byte first, with NBCD -(A0).
TEST(DecimalMemory, MultiByteNegationCarriesItsBorrow) {
    TestCpu t;
    t.PokeByte(0x3000, 0x00);
    t.PokeByte(0x3001, 0x99);
    t.PokeByte(0x3002, 0x01);
    t.Ctx().A(0) = 0x3003;
    t.Place(0x1000, {0x4820, 0x4820, 0x4820});
    t.SetFlags(kZ);
    t.Run(3 * 14 - 1);
    // 1000000 - 9901 = 990099.
    EXPECT_EQ(t.PeekByte(0x3000), 0x99);
    EXPECT_EQ(t.PeekByte(0x3001), 0x00);
    EXPECT_EQ(t.PeekByte(0x3002), 0x99);
    EXPECT_EQ(t.Flags(), kC | kX);
    EXPECT_EQ(t.Ctx().A(0), 0x3000u);
}

TEST(DecimalCosts, NbcdInEveryMode) {
    // Mode order of ModeForms; 0 where NBCD does not allow the mode.
    const int cycles[12] = {6, 0, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0};
    const std::vector<ModeForm> forms = ModeForms(1);
    for (int mode = 0; mode < 12; ++mode) {
        if (cycles[mode] == 0) continue;
        TestCpu t;
        PlaceInMode(t, kNbcdD0, forms[mode]);
        t.PokeByte(0x3000, 0x01);
        t.RunOne();
        EXPECT_EQ(t.CyclesCharged(), cycles[mode]) << forms[mode].Name;
        EXPECT_EQ(t.Ctx().Pc, 0x1002u + 2 * forms[mode].Extension.size()) << forms[mode].Name;
    }
    TestCpu t;
    PlaceInMode(t, kNbcdD0, forms[2]); // NBCD (A0): read, then write to the same address
    t.PokeByte(0x3000, 0x01);
    t.RunOne();
    EXPECT_EQ(t.Calls(), (std::vector<HookCall>{{'R', 1, 0x3000, 0x01}, {'W', 1, 0x3000, 0x99}}));
}

} // namespace
