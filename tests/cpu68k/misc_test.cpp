// NEGX, CLR, NEG, NOT, EXT, SWAP, TST, TAS, CHK, LEA, PEA and MOVEM.
#include <gtest/gtest.h>

#include "tests/cpu68k/m68k_case.h"

#include "tests/case_names.h"

namespace {

using namespace m68k_case;

using TaloCaseNames::PrintTo;

// Table rows for the unary, address and MOVEM instructions pass through RunCase, which also
// requires registers missing from a row's outcome to keep their values. Rows lean on the fixture's
// starting state: unnamed data registers and operand memory read as zero, and A7 starts at 0x8000.
// Separate tests cover what a row does not express well: a MOVEM round trip over two instructions,
// the CHK exception, TAS on the sub instance, and opcodes that must decode as illegal.
const ExactCase kUnaryCases[] = {
    // name, code, regs, flags, memory, regs out, flags out, memory out, cycles, calls
    {"negx_b_zero_with_x", {0x4000}, {}, kX | kZ, {}, {{D0, 0xFF}}, kN | kC | kX, {}, 4},
    {"negx_b_zero_without_x_keeps_z", {0x4000}, {}, kZ, {}, {}, kZ, {}, 4},
    {"negx_l_predec",
     {0x40A0},
     {{A0, 0x2004}},
     kX,
     {{0x2000, 4, 1}},
     {{A0, 0x2000}},
     kN | kC | kX,
     {{0x2000, 4, 0xFFFFFFFE}},
     22},
    {"neg_l_most_negative", {0x4480}, {{D0, 0x80000000}}, 0, {}, {}, kN | kV | kC | kX, {}, 6},
    {"neg_w_zero_clears_carry", {0x4440}, {{D0, 0xABCD0000}}, kX | kC, {}, {}, kZ, {}, 4},
    {"neg_b_memory",
     {0x4410},
     {{A0, 0x2000}},
     0,
     {{0x2000, 1, 1}},
     {},
     kN | kC | kX,
     {{0x2000, 1, 0xFF}},
     12,
     {{'R', 1, 0x2000, 1}, {'W', 1, 0x2000, 0xFF}}},
    {"clr_w_writes_without_reading",
     {0x4250},
     {{A0, 0x2000}},
     kN | kV | kC | kX,
     {{0x2000, 2, 0xFFFF}},
     {},
     kZ | kX,
     {{0x2000, 2, 0}},
     12,
     {{'W', 2, 0x2000, 0}}},
    {"clr_b_keeps_upper_bits", {0x4200}, {{D0, 0x12345678}}, 0, {}, {{D0, 0x12345600}}, kZ, {}, 4},
    {"clr_l_abs_l", {0x42B9, 0x0000, 0x3000}, {}, 0, {{0x3000, 4, 0xFFFFFFFF}}, {}, kZ, {{0x3000, 4, 0}}, 28},
    {"clr_b_predec_a7",
     {0x4227},
     {{A7, 0x2002}},
     0,
     {{0x2000, 1, 0xFF}},
     {{A7, 0x2000}},
     kZ,
     {{0x2000, 1, 0}},
     14},
    {"not_b_register", {0x4600}, {{D0, 0x0F}}, kX | kC, {}, {{D0, 0xF0}}, kX | kN, {}, 4},
    {"not_l_postinc", {0x4698}, {{A0, 0x2000}}, 0, {}, {{A0, 0x2004}}, kN, {{0x2000, 4, 0xFFFFFFFF}}, 20},
    {"ext_w", {0x4880}, {{D0, 0x12345680}}, 0, {}, {{D0, 0x1234FF80}}, kN, {}, 4},
    {"ext_l", {0x48C1}, {{D1, 0x00018000}}, kX, {}, {{D1, 0xFFFF8000}}, kN | kX, {}, 4},
    {"swap", {0x4840}, {{D0, 0x0000FFFF}}, kV | kC, {}, {{D0, 0xFFFF0000}}, kN, {}, 4},
    {"tst_b_register_keeps_x", {0x4A00}, {{D0, 0x100}}, kX | kV | kC, {}, {}, kX | kZ, {}, 4},
    {"tst_w_indirect", {0x4A50}, {{A0, 0x2000}}, 0, {{0x2000, 2, 0x8000}}, {}, kN, {}, 8},
    {"tst_l_predec", {0x4AA0}, {{A0, 0x2004}}, 0, {{0x2000, 4, 1}}, {{A0, 0x2000}}, 0, {}, 14},
    {"tst_l_abs_l", {0x4AB9, 0x0000, 0x3000}, {}, 0, {}, {}, kZ, {}, 20},
    {"tst_b_postinc_a7", {0x4A1F}, {{A7, 0x2000}}, 0, {}, {{A7, 0x2002}}, kZ, {}, 8},
    {"tas_register_sets_bit_7", {0x4AC0}, {{D0, 0x01}}, 0, {}, {{D0, 0x81}}, 0, {}, 4},
    // The main instance does not write the byte back.
    {"tas_memory_main_reads_only",
     {0x4AD0},
     {{A0, 0x2000}},
     0,
     {{0x2000, 1, 0x00}},
     {},
     kZ,
     {{0x2000, 1, 0x00}},
     18,
     {{'R', 1, 0x2000, 0}}},
    {"tas_abs_l", {0x4AF9, 0x0000, 0x3000}, {}, 0, {{0x3000, 1, 0x80}}, {}, kN, {}, 26},
    {"tas_postinc_a7", {0x4ADF}, {{A7, 0x2000}}, 0, {}, {{A7, 0x2002}}, kZ, {}, 18},
};
// NEGX leaves Z alone on a zero result and clears it otherwise, so a multi-word negation can test
// the whole value: 0 - 0 - X gives 0xFF with X set and drops Z, while a zero result keeps it.
// NEG.L of 0x80000000 yields the same value and sets V. TAS takes its flags from the byte before
// bit 7 is set, so 0x01 becomes 0x81 with N clear.
M68K_CASE_SUITE(Unary, kUnaryCases);

// PC-relative operands count from the address of their extension word, 0x1002 for these
// one-extension forms. In chk_pc_index the index and displacement are zero, so the bound is the
// extension word itself, 0x7000. In lea_pc_index_long_a7 the sum is 0x1002 + 0x8000 - 2 = 0x9000.
// A word absolute address is sign-extended, which turns 0x8000 into 0xFFFF8000.
const ExactCase kAddressCases[] = {
    {"chk_in_bounds_at_bound", {0x4181}, {{D0, 100}, {D1, 100}}, kZ | kC, {}, {}, kZ | kC, {}, 10},
    {"chk_in_bounds_zero", {0x41BC, 100}, {{D0, 0xFFFF0000}}, 0, {}, {}, 0, {}, 14},
    {"chk_indirect", {0x4190}, {{D0, 1}, {A0, 0x2000}}, 0, {{0x2000, 2, 1}}, {}, 0, {}, 14},
    {"chk_pc_index", {0x41BB, 0x7000}, {{D0, 1}}, 0, {}, {}, 0, {}, 20},
    {"lea_indirect", {0x43D0}, {{A0, 0x2000}}, kN, {}, {{A1, 0x2000}}, kN, {}, 4, {}},
    {"lea_displacement", {0x43E8, 0xFFF0}, {{A0, 0x2000}}, 0, {}, {{A1, 0x1FF0}}, 0, {}, 8},
    {"lea_index_long", {0x43F0, 0x0802}, {{A0, 0x2000}, {D0, 0x10000}}, 0, {}, {{A1, 0x12002}}, 0, {}, 12},
    {"lea_abs_w", {0x43F8, 0x8000}, {}, 0, {}, {{A1, 0xFFFF8000}}, 0, {}, 8},
    {"lea_abs_l", {0x43F9, 0x0012, 0x3456}, {}, 0, {}, {{A1, 0x123456}}, 0, {}, 12},
    {"lea_pc_relative", {0x43FA, 0x0010}, {}, 0, {}, {{A1, 0x1012}}, 0, {}, 8},
    {"lea_pc_index_long_a7", {0x4FFB, 0xF8FE}, {}, 0, {}, {{A7, 0x9000}}, 0, {}, 12},
    {"pea_a7_pushes_old_value",
     {0x4857},
     {},
     0,
     {},
     {{A7, 0x7FFC}},
     0,
     {{0x7FFC, 4, 0x8000}},
     12,
     {{'W', 4, 0x7FFC, 0x8000}}},
    {"pea_pc_relative", {0x487A, 0x0010}, {}, 0, {}, {{A7, 0x7FFC}}, 0, {{0x7FFC, 4, 0x1012}}, 16},
    {"pea_abs_l", {0x4879, 0x0001, 0x0000}, {}, 0, {}, {{A7, 0x7FFC}}, 0, {{0x7FFC, 4, 0x10000}}, 20},
    {"pea_index",
     {0x4870, 0x1000},
     {{A0, 0x2000}, {D1, 4}},
     0,
     {},
     {{A7, 0x7FFC}},
     0,
     {{0x7FFC, 4, 0x2004}},
     20},
};
// PEA works out its address before A7 moves, so pushing (A7) stores 0x8000 at 0x7FFC, not the
// decremented pointer.
M68K_CASE_SUITE(Address, kAddressCases);

// Mask bit 0 is D0 and bit 15 is A7, except for predecrement stores, where the order is reversed.
// Thus 0x0201 loads D0 and A1, but 0x4080 with -(A0) stores A0 and D1. Word loads fill the whole
// register by sign extension, data registers included. When a postincrement load lists its own
// base, the loaded value is dropped and the incremented address stays.
const ExactCase kMovemCases[] = {
    {"load_words_sign_extended_postinc",
     {0x4C98, 0x0201},
     {{A0, 0x2000}},
     kN,
     {{0x2000, 2, 0x8000}, {0x2002, 2, 0x7FFF}},
     {{D0, 0xFFFF8000}, {A1, 0x00007FFF}, {A0, 0x2004}},
     kN,
     {},
     20,
     {{'R', 2, 0x2000, 0x8000}, {'R', 2, 0x2002, 0x7FFF}}},
    {"load_postinc_base_is_replaced",
     {0x4CD8, 0x0100},
     {{A0, 0x2000}},
     0,
     {{0x2000, 4, 0x12345678}},
     {{A0, 0x2004}},
     0,
     {},
     20},
    {"load_empty_mask", {0x4C90, 0x0000}, {{A0, 0x2000}}, 0, {}, {}, 0, {}, 12},
    {"store_empty_mask", {0x4890, 0x0000}, {{A0, 0x2000}}, 0, {}, {}, 0, {}, 8},
    {"store_longs_indirect",
     {0x48D0, 0x0003},
     {{D0, 0x11111111}, {D1, 0x22222222}, {A0, 0x2000}},
     0,
     {},
     {},
     0,
     {{0x2000, 4, 0x11111111}, {0x2004, 4, 0x22222222}},
     24,
     {{'W', 4, 0x2000, 0x11111111}, {'W', 4, 0x2004, 0x22222222}}},
    {"store_words_abs_l",
     {0x48B9, 0x8001, 0x0000, 0x3000},
     {{D0, 0xAAAA1234}, {A7, 0x8000}},
     0,
     {},
     {},
     0,
     {{0x3000, 2, 0x1234}, {0x3002, 2, 0x8000}},
     24},
    // The base of a PC-relative load is the word after the mask.
    {"load_pc_relative",
     {0x4CFA, 0x0003, 0x0010},
     {},
     0,
     {{0x1014, 4, 5}, {0x1018, 4, 6}},
     {{D0, 5}, {D1, 6}},
     0,
     {},
     32},
    {"load_words_abs_l_base_16",
     {0x4CB9, 0x0001, 0x0000, 0x3000},
     {},
     0,
     {{0x3000, 2, 0x0042}},
     {{D0, 0x42}},
     0,
     {},
     20},
    {"load_index", {0x4CF0, 0x0001, 0x7000}, {{A0, 0x2000}}, 0, {{0x2000, 4, 9}}, {{D0, 9}}, 0, {}, 26},
    // Predecrement: A7 first down to D0; a listed base register is stored with its old value.
    {"store_predec_listed_base",
     {0x48E0, 0x4080},
     {{D1, 0x11}, {A0, 0x2008}},
     0,
     {},
     {{A0, 0x2000}},
     0,
     {{0x2004, 4, 0x2008}, {0x2000, 4, 0x11}},
     24,
     {{'W', 4, 0x2004, 0x2008}, {'W', 4, 0x2000, 0x11}}},
    {"store_words_predec",
     {0x48A1, 0xC000},
     {{D0, 0xFFFF0001}, {D1, 0xFFFF0002}, {A1, 0x2004}},
     0,
     {},
     {{A1, 0x2000}},
     0,
     {{0x2000, 2, 1}, {0x2002, 2, 2}},
     16,
     {{'W', 2, 0x2002, 2}, {'W', 2, 0x2000, 1}}},
};
M68K_CASE_SUITE(Movem, kMovemCases);

TEST(MovemAll, AllRegistersToTheStackStoreOldA7FirstAndD0Last) {
    TestCpu t;
    t.Place(0x1000, {0x48E7, 0xFFFF});
    // A7 is left out because it must keep pointing at the stack; its expected stored value is the
    // initial 0x8000.
    for (int i = 0; i < 15; ++i)
        t.Ctx().Regs[i] = 0x100u + i;
    t.RunOne();
    EXPECT_EQ(t.Ctx().Regs[15], 0x8000u - 64);
    // The store costs 8 cycles plus 8 for each of the 16 long registers.
    EXPECT_EQ(t.CyclesCharged(), 136);
    // This must be an ASSERT, since the loop below indexes sixteen entries.
    ASSERT_EQ(t.Calls().size(), 16u);
    for (int k = 0; k < 16; ++k) {
        const uint32_t address = 0x8000 - 4 * (k + 1);
        // k = 0 is A7 at 0x7FFC, k = 1 is A6 (0x10E) at 0x7FF8, and k = 15 is D0 (0x100) at
        // 0x7FC0.
        const uint32_t value = k == 0 ? 0x8000u : 0x100u + (15 - k);
        EXPECT_EQ(t.Calls()[k], (HookCall{'W', 4, address, value})) << k;
    }
    // And back: MOVEM.L (A7)+,D0-D7/A0-A6 restores them in ascending order.
    for (int i = 0; i < 15; ++i)
        t.Ctx().Regs[i] = 0;
    // Without this, front() below would still return the first write of the store.
    t.ClearCalls();
    // 0x1004 follows the two words of the store, and mask 0x7FFF omits A7.
    t.Place(0x1004, {0x4CDF, 0x7FFF});
    t.RunOne();
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(t.Ctx().Regs[i], 0x100u + i) << i;
    // Fifteen longs are popped, 60 bytes from 0x7FC0, so A7 stops at 0x7FFC with the saved A7 slot
    // still on the stack.
    EXPECT_EQ(t.Ctx().Regs[15], 0x8000u - 4);
    EXPECT_EQ(t.Calls().front(), (HookCall{'R', 4, 0x8000 - 64, 0x100}));
    EXPECT_EQ(t.CyclesCharged(), 12 + 15 * 8);
}

// Both numbers are compared as signed words, so 0xFFFF stands for -1.
struct ChkCase {
    const char* name;
    uint16_t value, bound;
    uint8_t flagsIn, flagsOut;
};
// The first row exceeds its bound, 101 > 100, and must clear N and V while Z, C and X stay. The
// second is below zero, which sets N and leaves V as it was. In the third, 0 is above a bound of
// -1, so it traps with N clear.
const ChkCase kChkTraps[] = {
    {"above_bound_clears_n_and_v", 101, 100, kN | kV | kZ | kC | kX, kZ | kC | kX},
    {"negative_sets_n", 0xFFFF, 100, kV, kN | kV},
    {"negative_bound_traps_zero", 0, 0xFFFF, kN, 0},
};
class ChkTrap : public testing::TestWithParam<ChkCase> {};
TEST_P(ChkTrap, RaisesVector18AfterTheInstructionFor34Cycles) {
    const ChkCase& c = GetParam();
    TestCpu t;
    // CHK uses the vector at 0x18; the handler address needs no code because the run stops on
    // entry.
    t.PokeLong(0x18, 0x3000);
    t.Place(0x1000, {0x41BC, c.bound}); // CHK.W #bound,D0
    // The high word must be ignored: read as a long, 0xABCD0065 would be negative and the first
    // row would set N.
    t.Ctx().D(0) = 0xABCD0000u | c.value;
    t.SetFlags(c.flagsIn);
    t.RunOne();
    EXPECT_EQ(int(t.Flags()), int(c.flagsOut));
    EXPECT_EQ(t.Ctx().Pc, 0x3000u);
    // The saved program counter sits in the top four bytes of the exception frame and points past
    // both words of the CHK, so a return continues after it.
    EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1004u);
    EXPECT_EQ(t.CyclesCharged(), 34);
}
INSTANTIATE_TEST_SUITE_P(Cases, ChkTrap, testing::ValuesIn(kChkTraps), TaloCaseNames::CaseName());

// Unlike the main instance's row, the sub instance must follow its read with a write of 0x05 |
// 0x80 = 0x85. Flags still describe the old 0x05, hence neither N nor Z, and the cost is the same
// 18 cycles.
TEST(TasSubInstance, WritesTheByteBackWithBit7Set) {
    TestCpu t(M68kSubCpu);
    t.Place(0x1000, {0x4AD0});
    t.Ctx().A(0) = 0x2000;
    t.PokeByte(0x2000, 0x05);
    t.RunOne();
    EXPECT_EQ(t.PeekByte(0x2000), 0x85);
    EXPECT_EQ(int(t.Flags()), 0);
    EXPECT_EQ(t.Calls(), (std::vector<HookCall>{{'R', 1, 0x2000, 5}, {'W', 1, 0x2000, 0x85}}));
    EXPECT_EQ(t.CyclesCharged(), 18);
}

// Nothing is executed here: IsIllegal builds the opcode table and looks at which entry the opcode
// maps to. An addressing mode accepted by mistake would therefore show up as a different entry.
TEST(MiscDecoding, ModesTheInstructionsDoNotAllowAreIllegal) {
    const uint32_t illegal[] = {
        0x4248, 0x4A48, 0x4A7A, 0x4A7C, 0x4AFA, 0x4AFB, 0x4AFC, // CLR An, TST An / PC / #imm, TAS PC, ILLEGAL
        0x4188, 0x41C0, 0x41D8, 0x41E0, 0x41FC, 0x4860, 0x4858, // CHK An, LEA Dn (An)+ -(An) #imm, PEA
        0x4898, 0x48BA, 0x4CA0, 0x4C80, 0x4CBC, 0x4488, 0x46BC, // MOVEM wrong ways, NEG An, NOT #imm
    };
    for (uint32_t op : illegal)
        EXPECT_TRUE(IsIllegal(op)) << std::hex << op;
}

} // namespace
