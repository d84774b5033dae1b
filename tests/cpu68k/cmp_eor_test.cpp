// CMP, CMPA, CMPM and EOR: flags (X kept), steps, access order and costs.
#include <gtest/gtest.h>

#include "tests/cpu68k/m68k_case.h"

namespace {

using namespace m68k_case;

// Comparisons subtract the source from the destination and keep X: 0x10 - 0x20 in bytes sets N and
// C, and 0x7FFF - 0x8000 in words also sets V. CMPA.W widens its source first, so 0x8000 becomes
// 0xFFFF8000 and differs from A0 = 0x8000, with a borrow. A postincrement takes effect before the
// compare: CMPA.L (A0)+,A0 reads 0x2004 and finds A0 already there, hence Z. Byte steps on A7 are
// two, not one.
const ExactCase kCmpEorCases[] = {
    // name, code, regs, flags, memory, regs out, flags out, memory out, cycles, calls
    {"cmp_b_borrow_keeps_x", {0xB001}, {{D0, 0x10}, {D1, 0x20}}, kX, {}, {}, kN | kC | kX, {}, 4},
    {"cmp_w_immediate_overflow", {0xB07C, 0x8000}, {{D0, 0x7FFF}}, 0, {}, {}, kN | kV | kC, {}, 8},
    {"cmp_l_registers_cost_6", {0xB081}, {{D0, 5}, {D1, 5}}, kC | kN, {}, {}, kZ, {}, 6},
    {"cmp_l_immediate", {0xB0BC, 0x0000, 0x0006}, {{D0, 5}}, 0, {}, {}, kN | kC, {}, 14},
    {"cmp_l_indirect", {0xB090}, {{A0, 0x2000}}, 0, {{0x2000, 4, 0}}, {}, kZ, {}, 14},
    {"cmp_w_address_register_low_word", {0xB049}, {{D0, 0x10005}, {A1, 0x20005}}, 0, {}, {}, kZ, {}, 4},
    {"cmp_b_postinc_a7", {0xB01F}, {{A7, 0x2000}}, 0, {{0x2000, 1, 1}}, {{A7, 0x2002}}, kN | kC, {}, 8},
    {"cmp_w_pc_relative", {0xB07A, 0x0010}, {{D0, 7}}, 0, {{0x1012, 2, 7}}, {}, kZ, {}, 12},
    {"cmpa_w_sign_extends", {0xB0C0}, {{D0, 0x8000}, {A0, 0x8000}}, 0, {}, {}, kC, {}, 6},
    {"cmpa_w_immediate_all_ones", {0xB0FC, 0xFFFF}, {{A0, 0xFFFFFFFF}}, kX, {}, {}, kZ | kX, {}, 10},
    {"cmpa_l_registers", {0xB1C9}, {{A0, 1}, {A1, 2}}, 0, {}, {}, kN | kC, {}, 6},
    {"cmpa_l_immediate", {0xB1FC, 0x8000, 0x0000}, {{A0, 0x7FFFFFFF}}, 0, {}, {}, kN | kV | kC, {}, 14},
    {"cmpa_l_postinc_same_register",
     {0xB1D8},
     {{A0, 0x2000}},
     0,
     {{0x2000, 4, 0x2004}},
     {{A0, 0x2004}},
     kZ,
     {},
     14},
    {"cmpa_w_abs_l", {0xB0F9, 0x0000, 0x3000}, {{A0, 1}}, 0, {{0x3000, 2, 1}}, {}, kZ, {}, 18},
    // CMPM: the source first, each register stepped after its read.
    {"cmpm_b_a7_twice",
     {0xBF0F},
     {{A7, 0x2000}},
     0,
     {{0x2000, 1, 0x33}, {0x2002, 1, 0x33}},
     {{A7, 0x2004}},
     kZ,
     {},
     12,
     {{'R', 1, 0x2000, 0x33}, {'R', 1, 0x2002, 0x33}}},
    {"cmpm_w_same_register",
     {0xB148},
     {{A0, 0x2000}},
     0,
     {{0x2000, 2, 1}, {0x2002, 2, 2}},
     {{A0, 0x2004}},
     0,
     {},
     12,
     {{'R', 2, 0x2000, 1}, {'R', 2, 0x2002, 2}}},
    {"cmpm_b_two_registers",
     {0xB308},
     {{A0, 0x2000}, {A1, 0x3000}},
     kX,
     {{0x2000, 1, 2}, {0x3000, 1, 1}},
     {{A0, 0x2001}, {A1, 0x3001}},
     kN | kC | kX,
     {},
     12,
     {{'R', 1, 0x2000, 2}, {'R', 1, 0x3000, 1}}},
    {"cmpm_l", {0xB388}, {{A0, 0x2000}, {A1, 0x3000}}, 0, {}, {{A0, 0x2004}, {A1, 0x3004}}, kZ, {}, 20},
    // EOR.
    {"eor_l_to_zero",
     {0xB380},
     {{D0, 0x5A5A5A5A}, {D1, 0x5A5A5A5A}},
     kX | kV | kC,
     {},
     {{D0, 0}},
     kX | kZ,
     {},
     8},
    {"eor_w_keeps_upper_word",
     {0xB342},
     {{D1, 0xFFFF00FF}, {D2, 0x12340F0F}},
     0,
     {},
     {{D2, 0x12340FF0}},
     0,
     {},
     4},
    {"eor_b_memory",
     {0xB110},
     {{D0, 0xFF}, {A0, 0x2000}},
     0,
     {{0x2000, 1, 0x0F}},
     {},
     kN,
     {{0x2000, 1, 0xF0}},
     12,
     {{'R', 1, 0x2000, 0x0F}, {'W', 1, 0x2000, 0xF0}}},
    {"eor_b_postinc_a7", {0xB11F}, {{A7, 0x2000}}, 0, {{0x2000, 1, 0}}, {{A7, 0x2002}}, kZ, {}, 12},
    {"eor_w_abs_l", {0xB179, 0x0000, 0x3000}, {{D0, 0x8000}}, 0, {}, {}, kN, {{0x3000, 2, 0x8000}}, 20},
    {"eor_l_predec", {0xB1A1}, {{D0, 1}, {A1, 0x2004}}, 0, {}, {{A1, 0x2000}}, 0, {{0x2000, 4, 1}}, 22},
};
M68K_CASE_SUITE(CmpEor, kCmpEorCases);

// Each of the 8 registers contributes 471 opcodes: 53 for CMP.B, 61 each for CMP.W, CMP.L and both
// CMPA sizes, 150 for EOR and 24 for CMPM, and 8 x 471 = 3768. CMPM takes the encodings where EOR
// would have an address register as its destination.
TEST(CmpEorDecoding, LineHandles3768Opcodes) {
    int handled = 0;
    for (uint32_t op = 0xB000; op < 0xC000; ++op)
        handled += IsIllegal(op) ? 0 : 1;
    // The total alone would miss one opcode wrongly accepted while another is wrongly refused, so
    // four that must be illegal are also checked by value.
    EXPECT_EQ(handled, 3768);
    // CMP.B from an address register, EOR to an immediate or PC-relative destination, mode 7,5.
    for (uint32_t op : {0xB008u, 0xB13Cu, 0xB17Au, 0xB03Du})
        EXPECT_TRUE(IsIllegal(op)) << std::hex << op;
}

} // namespace
