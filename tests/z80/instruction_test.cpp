// The instructions of the seven tables, one table of cases per opcode table: bytes, registers and flags
// in, registers, flags, hook traffic and T-states out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/z80/z80_test_fixture.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

using Call = Z80HookCall;
// Expected return addresses, relative jump targets and the default end address are all computed
// from this constant, so the tables stay valid if the code start moves. JR C with displacement
// 0x10, for instance, must land on kStart + 2 + 0x10, written as kStart + 0x12.
constexpr uint16_t kStart = Z80TestMachine::kCodeStart;

// Serves as both input and expected output of a case. A register left out of a designated
// initializer takes the default here, so leaving it out of the output asserts that it ends at that
// default: inc_bc_wraps_flags_kept expects BC = 0 simply by not naming it. The designators must
// follow the order of declaration.
struct Regs {
    uint8_t a = 0, f = 0;
    // SP starts at 0xF000 rather than 0, so stack cases need not set it: a push ends at 0xEFFE and
    // a pop at 0xF002.
    uint16_t bc = 0, de = 0, hl = 0, ix = 0, iy = 0, sp = 0xF000;
    // The defaulted comparison takes in every field, so a register added here is compared at once.
    // It then also has to be filled in Read and shown in PrintTo.
    bool operator==(const Regs&) const = default;
};
// GoogleTest finds this overload through the argument's namespace and uses it in failure messages.
// Without it a mismatch would be shown as raw bytes.
void PrintTo(const Regs& r, std::ostream* os) {
    // The longest text is 57 characters plus the terminator: two 8-bit fields of 4 characters, one
    // space between them, and six 16-bit fields of 8 characters with their leading space.
    char buf[96];
    std::snprintf(buf, sizeof buf, "A=%02X F=%02X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X", r.a, r.f,
                  r.bc, r.de, r.hl, r.ix, r.iy, r.sp);
    *os << buf;
}

// One row describes a single step of the processor. Rows are filled by position, so the order of
// the fields is part of the format of all the tables, and a new field belongs at the end with a
// default.
struct OpCase {
    const char* name;
    // The length matters as well as the content: it gives the expected end address when pcAfter is
    // left at -1.
    std::vector<uint8_t> code;
    Regs in;
    // Words are preset low byte first: 0x34 at 0x4000 and 0x12 at 0x4001 are read as 0x1234. The
    // presets are poked into memory directly and do not belong in calls.
    std::vector<std::pair<uint16_t, uint8_t>> memory; // bytes preset
    Regs out;
    // T-states of the one step, prefixes included. Conditional and repeating instructions
    // therefore need a row for each outcome, such as 5 for RET Z not taken and 11 for taken.
    int cycles;
    // The complete hook traffic in order, so an empty list asserts that there is none. Lower case
    // 'r' and 'w' are byte accesses, upper case 'R' and 'W' are word accesses, and 'I' and 'O' are
    // port accesses with the full 16-bit port. Fetches of opcodes and operands are not listed.
    std::vector<Call> calls;
    // An int, so that -1 stays distinct from all 16-bit addresses, 0 included. A row that sets
    // portIn has to spell out the -1, because the fields are positional.
    int pcAfter = -1; // -1: the address after the code
    // The byte the machine returns for a port read. The rows that expect an 'I' call set it
    // themselves.
    uint8_t portIn = 0xFF;
};

// Collects the registers in the form the tables use, so that one comparison covers them all. The
// alternate set, I, R, the interrupt flip-flops and the interrupt mode are not part of it; the
// separate tests at the end look at those directly.
Regs Read(Z80TestMachine& m) {
    const Z80ContextRecord& c = m.Ctx();
    // The values are positional and must follow the order of the fields in Regs. The casts make
    // the reduction to 16 bits explicit, as brace initialization does not accept an implicit
    // narrowing.
    return Regs{m.A(),
                m.F(),
                static_cast<uint16_t>(c.BC),
                static_cast<uint16_t>(c.DE),
                static_cast<uint16_t>(c.HL),
                static_cast<uint16_t>(c.IX),
                static_cast<uint16_t>(c.IY),
                static_cast<uint16_t>(c.SP)};
}

// The fixture holds no state; each case builds its own machine. Every table below is instantiated
// under its own prefix, so its cases can be filtered by table, and the plain TEST cases can share
// the suite name without a clash.
class Z80Instruction : public testing::TestWithParam<OpCase> {};
// Sets up everything first, runs exactly one step and then compares. The checks are EXPECT and not
// ASSERT, so a failing case reports cost, registers, traffic and end address together, which helps
// to tell a wrong flag from a wrongly decoded instruction.
TEST_P(Z80Instruction, RegistersFlagsTrafficAndCost) {
    const OpCase& c = GetParam();
    Z80TestMachine m;
    m.Place(kStart, c.code);
    for (const auto& [address, value] : c.memory)
        m.Byte(address) = value;
    // All registers are written, including those the row leaves at their defaults, so the result
    // does not depend on what a new machine starts with.
    m.SetA(c.in.a);
    m.SetF(c.in.f);
    m.Ctx().BC = c.in.bc;
    m.Ctx().DE = c.in.de;
    m.Ctx().HL = c.in.hl;
    m.Ctx().IX = c.in.ix;
    m.Ctx().IY = c.in.iy;
    m.Ctx().SP = c.in.sp;
    // Has to be set before the step, since IN, INI and INIR read the port while they run.
    m.PortInValue = c.portIn;
    // The step happens inside this expectation, so it must stay ahead of the three below, which
    // look at the state it leaves. A prefixed instruction counts as one step (DD 04 costs 8), and
    // a repeating one advances by one iteration per step.
    EXPECT_EQ(m.RunOne(), c.cycles);
    EXPECT_EQ(Read(m), c.out);
    // The order is compared too: EX (SP),HL must read the old word from the stack before it writes
    // HL there.
    EXPECT_EQ(m.Calls(), c.calls);
    // With the default, a two-byte instruction must end at kStart + 2. Jumps, calls, returns,
    // repeats and HALT name their target instead; HALT and a repeating LDIR expect kStart again.
    const int pcAfter = c.pcAfter >= 0 ? c.pcAfter : kStart + static_cast<int>(c.code.size());
    // The cast gives both sides an unsigned type, which avoids a signed/unsigned comparison.
    EXPECT_EQ(m.Ctx().Pc, static_cast<uint32_t>(pcAfter));
}

// ---- unprefixed ------------------------------------------------------------------------------------------
const OpCase kMainCases[] = {
    {"inc_a_to_80", {0x3C}, {.a = 0x7F, .f = 0x01}, {}, {.a = 0x80, .f = 0x95}, 4, {}},
    {"dec_a_to_7f", {0x3D}, {.a = 0x80}, {}, {.a = 0x7F, .f = 0x3E}, 4, {}},
    {"add_a_b_overflow", {0x80}, {.a = 0x7F, .bc = 0x0100}, {}, {.a = 0x80, .f = 0x94, .bc = 0x0100}, 4, {}},
    {"adc_a_n_carry_through", {0xCE, 0x00}, {.a = 0xFF, .f = 0x01}, {}, {.a = 0x00, .f = 0x51}, 7, {}},
    {"sub_equal", {0x90}, {.a = 0x05, .bc = 0x0500}, {}, {.a = 0, .f = 0x42, .bc = 0x0500}, 4, {}},
    {"sbc_a_n_borrow", {0xDE, 0x00}, {.a = 0x00, .f = 0x01}, {}, {.a = 0xFF, .f = 0xBB}, 7, {}},
    {"cp_n_xy_from_operand", {0xFE, 0x28}, {.a = 0x00}, {}, {.a = 0x00, .f = 0xBB}, 7, {}},
    {"cp_hl_reads_once",
     {0xBE},
     {.a = 0x10, .hl = 0x4000},
     {{0x4000, 0x10}},
     {.a = 0x10, .f = 0x42, .hl = 0x4000},
     7,
     {{'r', 0x4000, 0x10}}},
    {"and_zero", {0xE6, 0x00}, {.a = 0xFF}, {}, {.a = 0, .f = 0x54}, 7, {}},
    {"xor_a", {0xAF}, {.a = 0x5A, .f = 0xFF}, {}, {.a = 0, .f = 0x44}, 4, {}},
    {"or_c_parity", {0xB1}, {.a = 0x01, .bc = 0x0002}, {}, {.a = 0x03, .f = 0x04, .bc = 0x0002}, 4, {}},
    {"scf_clears_xy", {0x37}, {.a = 0xFF, .f = 0xC4}, {}, {.a = 0xFF, .f = 0xC5}, 4, {}},
    {"ccf_moves_c_to_h", {0x3F}, {.a = 0xFF, .f = 0x01}, {}, {.a = 0xFF, .f = 0x10}, 4, {}},
    {"cpl_zero", {0x2F}, {.a = 0x00}, {}, {.a = 0xFF, .f = 0x3A}, 4, {}},
    {"daa_9a", {0x27}, {.a = 0x9A}, {}, {.a = 0x00, .f = 0x55}, 4, {}},
    {"daa_after_sub", {0x27}, {.a = 0x0F, .f = 0x12}, {}, {.a = 0x09, .f = 0x0E}, 4, {}},
    {"rlca", {0x07}, {.a = 0x81, .f = 0xC4}, {}, {.a = 0x03, .f = 0xC5}, 4, {}},
    {"rrca_xy_from_a", {0x0F}, {.a = 0x51}, {}, {.a = 0xA8, .f = 0x29}, 4, {}},
    {"rla_through_carry", {0x17}, {.a = 0x80, .f = 0x01}, {}, {.a = 0x01, .f = 0x01}, 4, {}},
    {"rra_through_carry", {0x1F}, {.a = 0x01}, {}, {.a = 0x00, .f = 0x01}, 4, {}},
    {"inc_hl_mem",
     {0x34},
     {.hl = 0x4000},
     {{0x4000, 0x7F}},
     {.f = 0x94, .hl = 0x4000},
     11,
     {{'r', 0x4000, 0x7F}, {'w', 0x4000, 0x80}}},
    {"dec_hl_mem_keeps_c",
     {0x35},
     {.f = 0x01, .hl = 0x4000},
     {{0x4000, 0x01}},
     {.f = 0x43, .hl = 0x4000},
     11,
     {{'r', 0x4000, 0x01}, {'w', 0x4000, 0x00}}},
    {"inc_bc_wraps_flags_kept", {0x03}, {.f = 0xFF, .bc = 0xFFFF}, {}, {.f = 0xFF}, 6, {}},
    {"add_hl_hl_carry", {0x29}, {.f = 0x40, .hl = 0x8000}, {}, {.f = 0x41}, 11, {}},
    {"add_hl_de_half",
     {0x19},
     {.de = 0x0001, .hl = 0x0FFF},
     {},
     {.f = 0x10, .de = 0x0001, .hl = 0x1000},
     11,
     {}},
    {"add_hl_xy_from_high",
     {0x09},
     {.bc = 0x2800, .hl = 0x0000},
     {},
     {.f = 0x28, .bc = 0x2800, .hl = 0x2800},
     11,
     {}},
    {"ld_b_c", {0x41}, {.bc = 0x0012}, {}, {.bc = 0x1212}, 4, {}},
    {"ld_b_b_changes_nothing", {0x40}, {.f = 0x12, .bc = 0x3456}, {}, {.f = 0x12, .bc = 0x3456}, 4, {}},
    {"ld_hl_n", {0x36, 0x42}, {.hl = 0x4000}, {}, {.hl = 0x4000}, 10, {{'w', 0x4000, 0x42}}},
    {"ld_a_hl",
     {0x7E},
     {.hl = 0x4000},
     {{0x4000, 0x99}},
     {.a = 0x99, .hl = 0x4000},
     7,
     {{'r', 0x4000, 0x99}}},
    {"ld_hl_r",
     {0x70},
     {.bc = 0x5500, .hl = 0x4000},
     {},
     {.bc = 0x5500, .hl = 0x4000},
     7,
     {{'w', 0x4000, 0x55}}},
    {"ld_a_de", {0x1A}, {.de = 0x4000}, {{0x4000, 7}}, {.a = 7, .de = 0x4000}, 7, {{'r', 0x4000, 7}}},
    {"ld_bc_a", {0x02}, {.a = 3, .bc = 0x4000}, {}, {.a = 3, .bc = 0x4000}, 7, {{'w', 0x4000, 3}}},
    {"ld_a_nn", {0x3A, 0x00, 0x40}, {}, {{0x4000, 0x11}}, {.a = 0x11}, 13, {{'r', 0x4000, 0x11}}},
    {"ld_nn_a", {0x32, 0x00, 0x40}, {.a = 0x22}, {}, {.a = 0x22}, 13, {{'w', 0x4000, 0x22}}},
    {"ld_hl_nn_word",
     {0x2A, 0x00, 0x40},
     {},
     {{0x4000, 0x34}, {0x4001, 0x12}},
     {.hl = 0x1234},
     16,
     {{'R', 0x4000, 0x1234}}},
    {"ld_nn_hl_word", {0x22, 0x00, 0x40}, {.hl = 0x1234}, {}, {.hl = 0x1234}, 16, {{'W', 0x4000, 0x1234}}},
    {"ld_sp_nn", {0x31, 0x34, 0x12}, {}, {}, {.sp = 0x1234}, 10, {}},
    {"ld_sp_hl", {0xF9}, {.hl = 0x1234}, {}, {.hl = 0x1234, .sp = 0x1234}, 6, {}},
    {"push_af",
     {0xF5},
     {.a = 0x12, .f = 0xFF},
     {},
     {.a = 0x12, .f = 0xFF, .sp = 0xEFFE},
     11,
     {{'W', 0xEFFE, 0x12FF}}},
    {"pop_af_all_eight_bits",
     {0xF1},
     {},
     {{0xF000, 0x28}, {0xF001, 0x77}},
     {.a = 0x77, .f = 0x28, .sp = 0xF002},
     10,
     {{'R', 0xF000, 0x7728}}},
    {"pop_wraps_sp", {0xC1}, {.sp = 0xFFFF}, {}, {.sp = 0x0001}, 10, {{'R', 0xFFFF, 0x0000}}},
    {"ex_sp_hl_reads_first",
     {0xE3},
     {.hl = 0x1234},
     {{0xF000, 0x78}, {0xF001, 0x56}},
     {.hl = 0x5678},
     19,
     {{'R', 0xF000, 0x5678}, {'W', 0xF000, 0x1234}}},
    {"ex_de_hl", {0xEB}, {.de = 1, .hl = 2}, {}, {.de = 2, .hl = 1}, 4, {}},
    {"jp_nn", {0xC3, 0x00, 0x20}, {}, {}, {}, 10, {}, 0x2000},
    {"jp_cc_not_taken_costs_10", {0xC2, 0x00, 0x20}, {.f = 0x40}, {}, {.f = 0x40}, 10, {}},
    {"jp_pe_taken", {0xEA, 0x00, 0x20}, {.f = 0x04}, {}, {.f = 0x04}, 10, {}, 0x2000},
    {"jp_m_not_taken", {0xFA, 0x00, 0x20}, {}, {}, {}, 10, {}},
    {"jp_hl", {0xE9}, {.hl = 0x2000}, {}, {.hl = 0x2000}, 4, {}, 0x2000},
    {"jr_back_onto_itself", {0x18, 0xFE}, {}, {}, {}, 12, {}, kStart},
    {"jr_nc_not_taken", {0x30, 0x10}, {.f = 0x01}, {}, {.f = 0x01}, 7, {}},
    {"jr_c_taken", {0x38, 0x10}, {.f = 0x01}, {}, {.f = 0x01}, 12, {}, kStart + 0x12},
    {"djnz_falls_through", {0x10, 0xFE}, {.bc = 0x0100}, {}, {}, 8, {}},
    {"djnz_taken", {0x10, 0xFE}, {.bc = 0x0000}, {}, {.bc = 0xFF00}, 13, {}, kStart},
    {"call_nn", {0xCD, 0x00, 0x20}, {}, {}, {.sp = 0xEFFE}, 17, {{'W', 0xEFFE, kStart + 3}}, 0x2000},
    {"call_cc_not_taken", {0xC4, 0x00, 0x20}, {.f = 0x40}, {}, {.f = 0x40}, 10, {}},
    {"ret",
     {0xC9},
     {},
     {{0xF000, 0x00}, {0xF001, 0x20}},
     {.sp = 0xF002},
     10,
     {{'R', 0xF000, 0x2000}},
     0x2000},
    {"ret_z_not_taken", {0xC8}, {}, {}, {}, 5, {}},
    {"ret_z_taken",
     {0xC8},
     {.f = 0x40},
     {{0xF000, 0x00}, {0xF001, 0x20}},
     {.f = 0x40, .sp = 0xF002},
     11,
     {{'R', 0xF000, 0x2000}},
     0x2000},
    {"rst_38", {0xFF}, {}, {}, {.sp = 0xEFFE}, 11, {{'W', 0xEFFE, kStart + 1}}, 0x38},
    {"in_a_n_port_high_byte_a",
     {0xDB, 0x12},
     {.a = 0x34, .f = 0x00},
     {},
     {.a = 0x5A},
     11,
     {{'I', 0x3412, 0x5A}},
     -1,
     0x5A},
    {"out_n_a", {0xD3, 0x12}, {.a = 0x34, .f = 0xFF}, {}, {.a = 0x34, .f = 0xFF}, 11, {{'O', 0x3412, 0x34}}},
    {"halt_stays_on_itself", {0x76}, {}, {}, {}, 4, {}, kStart},
};
// Expected flags are sums of S 80, Z 40, bit 5 20, H 10, bit 3 08, P/V 04, N 02 and C 01. INC A
// from 7F gives S, H, V and the old C: 80 + 10 + 04 + 01 = 95. CP takes bits 3 and 5 from the
// operand: 00 - 28 gives D8, but F is 80 + 28 + 10 + 02 + 01 = BB. Relative jumps count from the
// address after the instruction, so displacement FE (-2) leads back to kStart. DJNZ with B = 0
// wraps to FF and is therefore taken.
INSTANTIATE_TEST_SUITE_P(Main, Z80Instruction, testing::ValuesIn(kMainCases), TaloCaseNames::CaseName());

// ---- ED --------------------------------------------------------------------------------------------------
const OpCase kEdCases[] = {
    {"neg_80", {0xED, 0x44}, {.a = 0x80}, {}, {.a = 0x80, .f = 0x87}, 8, {}},
    {"neg_00", {0xED, 0x44}, {.a = 0x00}, {}, {.a = 0x00, .f = 0x42}, 8, {}},
    {"neg_duplicate_7c", {0xED, 0x7C}, {.a = 0x01}, {}, {.a = 0xFF, .f = 0xBB}, 8, {}},
    {"adc_hl_de_overflow", {0xED, 0x5A}, {.f = 0x01, .hl = 0x7FFF}, {}, {.f = 0x94, .hl = 0x8000}, 15, {}},
    {"sbc_hl_hl", {0xED, 0x62}, {.hl = 0x1234}, {}, {.f = 0x42}, 15, {}},
    {"sbc_hl_de_borrow",
     {0xED, 0x52},
     {.f = 0x01, .de = 0x0000, .hl = 0x0000},
     {},
     {.f = 0xBB, .hl = 0xFFFF},
     15,
     {}},
    {"ld_nn_sp", {0xED, 0x73, 0x00, 0x40}, {}, {}, {}, 20, {{'W', 0x4000, 0xF000}}},
    {"ld_de_nn",
     {0xED, 0x5B, 0x00, 0x40},
     {},
     {{0x4000, 0x34}, {0x4001, 0x12}},
     {.de = 0x1234},
     20,
     {{'R', 0x4000, 0x1234}}},
    {"in_b_c_xy_cleared",
     {0xED, 0x40},
     {.f = 0x01, .bc = 0x1234},
     {},
     {.f = 0x05, .bc = 0x2834},
     12,
     {{'I', 0x1234, 0x28}},
     -1,
     0x28},
    {"in_f_c_flags_only",
     {0xED, 0x70},
     {.bc = 0x1234},
     {},
     {.f = 0x44, .bc = 0x1234},
     12,
     {{'I', 0x1234, 0x00}},
     -1,
     0x00},
    {"out_c_0",
     {0xED, 0x71},
     {.a = 0x55, .bc = 0x1234},
     {},
     {.a = 0x55, .bc = 0x1234},
     12,
     {{'O', 0x1234, 0x00}}},
    {"out_c_a",
     {0xED, 0x79},
     {.a = 0x55, .bc = 0x1234},
     {},
     {.a = 0x55, .bc = 0x1234},
     12,
     {{'O', 0x1234, 0x55}}},
    {"rrd",
     {0xED, 0x67},
     {.a = 0x12, .f = 0x01, .hl = 0x4000},
     {{0x4000, 0x34}},
     {.a = 0x14, .f = 0x05, .hl = 0x4000},
     18,
     {{'r', 0x4000, 0x34}, {'w', 0x4000, 0x23}}},
    {"rld",
     {0xED, 0x6F},
     {.a = 0x12, .hl = 0x4000},
     {{0x4000, 0x34}},
     {.a = 0x13, .f = 0x00, .hl = 0x4000},
     18,
     {{'r', 0x4000, 0x34}, {'w', 0x4000, 0x42}}},
    {"ldi_xy_from_a_plus_v",
     {0xED, 0xA0},
     {.a = 0x00, .f = 0xC1, .bc = 2, .de = 0x5000, .hl = 0x4000},
     {{0x4000, 0x0A}},
     {.a = 0, .f = 0xED, .bc = 1, .de = 0x5001, .hl = 0x4001},
     16,
     {{'r', 0x4000, 0x0A}, {'w', 0x5000, 0x0A}}},
    {"ldi_last",
     {0xED, 0xA0},
     {.bc = 1, .de = 0x5000, .hl = 0x4000},
     {},
     {.f = 0x00, .de = 0x5001, .hl = 0x4001},
     16,
     {{'r', 0x4000, 0x00}, {'w', 0x5000, 0x00}}},
    {"ldd",
     {0xED, 0xA8},
     {.bc = 5, .de = 0x5000, .hl = 0x4000},
     {},
     {.f = 0x04, .bc = 4, .de = 0x4FFF, .hl = 0x3FFF},
     16,
     {{'r', 0x4000, 0x00}, {'w', 0x5000, 0x00}}},
    {"ldir_repeats_at_the_prefix",
     {0xED, 0xB0},
     {.bc = 2, .de = 0x5000, .hl = 0x4000},
     {},
     {.f = 0x04, .bc = 1, .de = 0x5001, .hl = 0x4001},
     21,
     {{'r', 0x4000, 0x00}, {'w', 0x5000, 0x00}},
     kStart},
    {"ldir_from_zero_copies_64k",
     {0xED, 0xB0},
     {.bc = 0, .de = 0x5000, .hl = 0x4000},
     {},
     {.f = 0x04, .bc = 0xFFFF, .de = 0x5001, .hl = 0x4001},
     21,
     {{'r', 0x4000, 0x00}, {'w', 0x5000, 0x00}},
     kStart},
    {"cpi_half_borrow",
     {0xED, 0xA1},
     {.a = 0x10, .bc = 1, .hl = 0x4000},
     {{0x4000, 0x01}},
     {.a = 0x10, .f = 0x3A, .hl = 0x4001},
     16,
     {{'r', 0x4000, 0x01}}},
    {"cpir_match_stops",
     {0xED, 0xB1},
     {.a = 0x01, .bc = 5, .hl = 0x4000},
     {{0x4000, 0x01}},
     {.a = 0x01, .f = 0x46, .bc = 4, .hl = 0x4001},
     16,
     {{'r', 0x4000, 0x01}}},
    {"cpdr_repeats",
     {0xED, 0xB9},
     {.a = 0x01, .f = 0x01, .bc = 5, .hl = 0x4000},
     {},
     {.a = 0x01, .f = 0x07, .bc = 4, .hl = 0x3FFF},
     21,
     {{'r', 0x4000, 0x00}},
     kStart},
    {"ini_last",
     {0xED, 0xA2},
     {.bc = 0x0110, .hl = 0x4000},
     {},
     {.f = 0x57, .bc = 0x0010, .hl = 0x4001},
     16,
     {{'I', 0x0110, 0x95}, {'w', 0x4000, 0x95}},
     -1,
     0x95},
    {"inir_from_zero_repeats",
     {0xED, 0xB2},
     {.bc = 0x0010, .hl = 0x4000},
     {},
     {.f = 0xA8, .bc = 0xFF10, .hl = 0x4001},
     21,
     {{'I', 0x0010, 0x00}, {'w', 0x4000, 0x00}},
     kStart,
     0x00},
    {"outi_port_before_decrement",
     {0xED, 0xA3},
     {.bc = 0x0220, .hl = 0x4000},
     {{0x4000, 0x80}},
     {.f = 0x02, .bc = 0x0120, .hl = 0x4001},
     16,
     {{'r', 0x4000, 0x80}, {'O', 0x0220, 0x80}}},
    {"otdr_last",
     {0xED, 0xBB},
     {.bc = 0x0120, .hl = 0x4000},
     {{0x4000, 0x01}},
     {.f = 0x41, .bc = 0x0020, .hl = 0x3FFF},
     16,
     {{'r', 0x4000, 0x01}, {'O', 0x0120, 0x01}}},
    {"retn",
     {0xED, 0x45},
     {},
     {{0xF000, 0x00}, {0xF001, 0x20}},
     {.sp = 0xF002},
     14,
     {{'R', 0xF000, 0x2000}},
     0x2000},
    {"nop_00", {0xED, 0x00}, {.f = 0x12}, {}, {.f = 0x12}, 8, {}},
    {"nop_77", {0xED, 0x77}, {}, {}, {}, 8, {}},
    {"nop_80", {0xED, 0x80}, {}, {}, {}, 8, {}},
    {"nop_a4", {0xED, 0xA4}, {}, {}, {}, 8, {}},
    {"nop_ff", {0xED, 0xFF}, {}, {}, {}, 8, {}},
};
// LDI and LDIR take bits 5 and 3 from bits 1 and 3 of A plus the byte moved: 00 + 0A sets both, so
// F goes from C1 to C1 + 28 + 04 = ED, with P/V set because BC is still 1. CPI first subtracts the
// half borrow: 10 - 01 = 0F, less 1 is 0E, giving 28 + H 10 + N 02 = 3A. A repeating LDIR costs 21
// and leaves Pc on the prefix; BC = 0 wraps to FFFF and so repeats. CPIR stops at a match with BC
// at 4 and costs 16.
INSTANTIATE_TEST_SUITE_P(Ed, Z80Instruction, testing::ValuesIn(kEdCases), TaloCaseNames::CaseName());

// ---- CB --------------------------------------------------------------------------------------------------
const OpCase kCbCases[] = {
    {"sll_80", {0xCB, 0x30}, {.bc = 0x8000}, {}, {.f = 0x01, .bc = 0x0100}, 8, {}},
    {"sll_00", {0xCB, 0x30}, {.f = 0x01}, {}, {.f = 0x00, .bc = 0x0100}, 8, {}},
    {"rl_80_with_carry", {0xCB, 0x10}, {.f = 0x01, .bc = 0x8000}, {}, {.f = 0x01, .bc = 0x0100}, 8, {}},
    {"rr_01", {0xCB, 0x18}, {.bc = 0x0100}, {}, {.f = 0x45}, 8, {}},
    {"sra_81", {0xCB, 0x28}, {.bc = 0x8100}, {}, {.f = 0x85, .bc = 0xC000}, 8, {}},
    {"srl_81", {0xCB, 0x38}, {.bc = 0x8100}, {}, {.f = 0x01, .bc = 0x4000}, 8, {}},
    {"rlc_28", {0xCB, 0x00}, {.bc = 0x2800}, {}, {.f = 0x04, .bc = 0x5000}, 8, {}},
    {"rrc_51_xy_from_result", {0xCB, 0x08}, {.bc = 0x5100}, {}, {.f = 0xA9, .bc = 0xA800}, 8, {}},
    {"sla_a", {0xCB, 0x27}, {.a = 0xC0}, {}, {.a = 0x80, .f = 0x81}, 8, {}},
    {"bit7_of_80", {0xCB, 0x78}, {.f = 0x00, .bc = 0x8000}, {}, {.f = 0x90, .bc = 0x8000}, 8, {}},
    {"bit0_of_fe", {0xCB, 0x40}, {.f = 0x01, .bc = 0xFE00}, {}, {.f = 0x55, .bc = 0xFE00}, 8, {}},
    {"bit5_of_ff", {0xCB, 0x68}, {.bc = 0xFF00}, {}, {.f = 0x30, .bc = 0xFF00}, 8, {}},
    {"bit3_of_ff", {0xCB, 0x58}, {.bc = 0xFF00}, {}, {.f = 0x18, .bc = 0xFF00}, 8, {}},
    {"bit0_hl_ignores_other_bits",
     {0xCB, 0x46},
     {.hl = 0x4000},
     {{0x4000, 0x28}},
     {.f = 0x54, .hl = 0x4000},
     12,
     {{'r', 0x4000, 0x28}}},
    {"res0_hl_still_writes",
     {0xCB, 0x86},
     {.hl = 0x4000},
     {},
     {.hl = 0x4000},
     15,
     {{'r', 0x4000, 0x00}, {'w', 0x4000, 0x00}}},
    {"set7_a", {0xCB, 0xFF}, {.f = 0x12}, {}, {.a = 0x80, .f = 0x12}, 8, {}},
    {"res3_e", {0xCB, 0x9B}, {.de = 0x00FF}, {}, {.de = 0x00F7}, 8, {}},
    {"rlc_hl",
     {0xCB, 0x06},
     {.hl = 0x4000},
     {{0x4000, 0x80}},
     {.f = 0x01, .hl = 0x4000},
     15,
     {{'r', 0x4000, 0x80}, {'w', 0x4000, 0x01}}},
};
// B is the high byte of BC, so .bc = 0x8000 means B = 80. SLL shifts a one into bit 0: 80 becomes
// 01 with C set, and 00 becomes 01 with C clear. SRA keeps the sign: 81 becomes C0 with S, P and
// C, hence 85. On (HL), BIT only reads and costs 12, while RES costs 15 and writes the byte back
// even when it has not changed. RES and SET leave F alone.
INSTANTIATE_TEST_SUITE_P(Cb, Z80Instruction, testing::ValuesIn(kCbCases), TaloCaseNames::CaseName());

// ---- DD and FD -------------------------------------------------------------------------------------------
const OpCase kIndexCases[] = {
    {"ld_a_ix_d_wraps_up",
     {0xDD, 0x7E, 0x20},
     {.ix = 0xFFF0},
     {{0x0010, 0x99}},
     {.a = 0x99, .ix = 0xFFF0},
     19,
     {{'r', 0x0010, 0x99}}},
    {"ld_a_ix_d_negative", {0xDD, 0x7E, 0x80}, {.ix = 0x0005}, {}, {.ix = 0x0005}, 19, {{'r', 0xFF85, 0x00}}},
    {"ld_ix_d_n", {0xDD, 0x36, 0x05, 0x42}, {.ix = 0x4000}, {}, {.ix = 0x4000}, 19, {{'w', 0x4005, 0x42}}},
    {"ld_h_ix_d_real_h",
     {0xDD, 0x66, 0x01},
     {.ix = 0x4000},
     {{0x4001, 0x99}},
     {.hl = 0x9900, .ix = 0x4000},
     19,
     {{'r', 0x4001, 0x99}}},
    {"ld_ix_d_h_real_h",
     {0xDD, 0x74, 0x01},
     {.hl = 0x5500, .ix = 0x4000},
     {},
     {.hl = 0x5500, .ix = 0x4000},
     19,
     {{'w', 0x4001, 0x55}}},
    {"ld_ixh_ixh", {0xDD, 0x64}, {.ix = 0x1234}, {}, {.ix = 0x1234}, 8, {}},
    {"ld_ixh_ixl", {0xDD, 0x65}, {.ix = 0x1234}, {}, {.ix = 0x3434}, 8, {}},
    {"ld_ixl_ixh", {0xDD, 0x6C}, {.ix = 0x1234}, {}, {.ix = 0x1212}, 8, {}},
    {"ld_ixh_n", {0xDD, 0x26, 0x77}, {.ix = 0x1234}, {}, {.ix = 0x7734}, 11, {}},
    {"ld_b_ixl", {0xDD, 0x45}, {.ix = 0x1234}, {}, {.bc = 0x3400, .ix = 0x1234}, 8, {}},
    {"inc_ixh_to_80", {0xDD, 0x24}, {.f = 0x01, .ix = 0x7F00}, {}, {.f = 0x95, .ix = 0x8000}, 8, {}},
    {"dec_ixl", {0xDD, 0x2D}, {.ix = 0x0001}, {}, {.f = 0x42, .ix = 0x0000}, 8, {}},
    {"inc_ix_wraps_flags_kept", {0xDD, 0x23}, {.f = 0x28, .ix = 0xFFFF}, {}, {.f = 0x28}, 10, {}},
    {"add_ix_sp",
     {0xDD, 0x39},
     {.f = 0xC4, .ix = 0x0FFF, .sp = 0x0001},
     {},
     {.f = 0xD4, .ix = 0x1000, .sp = 0x0001},
     15,
     {}},
    {"add_ix_ix", {0xDD, 0x29}, {.ix = 0x8000}, {}, {.f = 0x01}, 15, {}},
    {"cp_ixl_xy_from_operand", {0xDD, 0xBD}, {.ix = 0x0028}, {}, {.f = 0xBB, .ix = 0x0028}, 8, {}},
    {"add_a_ix_d",
     {0xDD, 0x86, 0x02},
     {.a = 1, .ix = 0x4000},
     {{0x4002, 2}},
     {.a = 3, .ix = 0x4000},
     19,
     {{'r', 0x4002, 2}}},
    {"inc_iy_d",
     {0xFD, 0x34, 0x02},
     {.iy = 0x4000},
     {{0x4002, 0xFF}},
     {.f = 0x50, .iy = 0x4000},
     23,
     {{'r', 0x4002, 0xFF}, {'w', 0x4002, 0x00}}},
    {"ex_de_hl_ignores_ix",
     {0xDD, 0xEB},
     {.de = 1, .hl = 2, .ix = 3},
     {},
     {.de = 2, .hl = 1, .ix = 3},
     8,
     {}},
    {"ld_a_iyl", {0xFD, 0x7D}, {.iy = 0x12AB}, {}, {.a = 0xAB, .iy = 0x12AB}, 8, {}},
    {"ld_ix_nn", {0xDD, 0x21, 0x34, 0x12}, {}, {}, {.ix = 0x1234}, 14, {}},
    {"ld_nn_ix", {0xDD, 0x22, 0x00, 0x40}, {.ix = 0x1234}, {}, {.ix = 0x1234}, 20, {{'W', 0x4000, 0x1234}}},
    {"ld_iy_nn_mem",
     {0xFD, 0x2A, 0x00, 0x40},
     {},
     {{0x4000, 0x34}, {0x4001, 0x12}},
     {.iy = 0x1234},
     20,
     {{'R', 0x4000, 0x1234}}},
    {"push_ix", {0xDD, 0xE5}, {.ix = 0x1234}, {}, {.ix = 0x1234, .sp = 0xEFFE}, 15, {{'W', 0xEFFE, 0x1234}}},
    {"pop_iy",
     {0xFD, 0xE1},
     {},
     {{0xF000, 0x34}, {0xF001, 0x12}},
     {.iy = 0x1234, .sp = 0xF002},
     14,
     {{'R', 0xF000, 0x1234}}},
    {"ex_sp_ix",
     {0xDD, 0xE3},
     {.ix = 0x1234},
     {{0xF000, 0x78}, {0xF001, 0x56}},
     {.ix = 0x5678},
     23,
     {{'R', 0xF000, 0x5678}, {'W', 0xF000, 0x1234}}},
    {"jp_ix", {0xDD, 0xE9}, {.ix = 0x2000}, {}, {.ix = 0x2000}, 8, {}, 0x2000},
    {"ld_sp_iy", {0xFD, 0xF9}, {.iy = 0x1234}, {}, {.iy = 0x1234, .sp = 0x1234}, 10, {}},
    {"plain_opcode_after_dd", {0xDD, 0x04}, {.bc = 0x0100}, {}, {.bc = 0x0200}, 8, {}},
    {"ld_a_hl_without_index_form_uses_hl",
     {0xDD, 0x0A},
     {.bc = 0x4000},
     {{0x4000, 5}},
     {.a = 5, .bc = 0x4000},
     11,
     {{'r', 0x4000, 5}}},
};
// The displacement is signed and the sum wraps at 16 bits: FFF0 + 20 is 0010, and 80 means -128,
// so 0005 leads to FF85. H and L stand for the halves of the index register except in an
// instruction that also has a displacement: DD 65 copies IXL to IXH, but DD 66 01 loads the real
// H. EX DE,HL still exchanges the real HL. In LD (IX+d),n the displacement comes before the
// immediate byte.
INSTANTIATE_TEST_SUITE_P(Index, Z80Instruction, testing::ValuesIn(kIndexCases), TaloCaseNames::CaseName());

// ---- DDCB and FDCB ---------------------------------------------------------------------------------------
const OpCase kIndexedBitCases[] = {
    {"rlc_ix_5",
     {0xDD, 0xCB, 0x05, 0x06},
     {.ix = 0x4000},
     {{0x4005, 0x80}},
     {.f = 0x01, .ix = 0x4000},
     23,
     {{'r', 0x4005, 0x80}, {'w', 0x4005, 0x01}}},
    {"rlc_ix_minus_1",
     {0xDD, 0xCB, 0xFF, 0x06},
     {.ix = 0x4000},
     {},
     {.f = 0x44, .ix = 0x4000},
     23,
     {{'r', 0x3FFF, 0x00}, {'w', 0x3FFF, 0x00}}},
    {"rlc_ix_wraps_to_0",
     {0xDD, 0xCB, 0x01, 0x06},
     {.ix = 0xFFFF},
     {{0x0000, 0x01}},
     {.f = 0x00, .ix = 0xFFFF},
     23,
     {{'r', 0x0000, 0x01}, {'w', 0x0000, 0x02}}},
    {"rlc_copies_into_b",
     {0xDD, 0xCB, 0x00, 0x00},
     {.ix = 0x4000},
     {{0x4000, 0x01}},
     {.bc = 0x0200, .ix = 0x4000},
     23,
     {{'r', 0x4000, 0x01}, {'w', 0x4000, 0x02}}},
    {"res0_copies_into_real_h",
     {0xDD, 0xCB, 0x00, 0x84},
     {.f = 0x12, .ix = 0x4000},
     {{0x4000, 0xFF}},
     {.f = 0x12, .hl = 0xFE00, .ix = 0x4000},
     23,
     {{'r', 0x4000, 0xFF}, {'w', 0x4000, 0xFE}}},
    {"sll_ix",
     {0xDD, 0xCB, 0x00, 0x36},
     {.ix = 0x4000},
     {{0x4000, 0x80}},
     {.f = 0x01, .ix = 0x4000},
     23,
     {{'r', 0x4000, 0x80}, {'w', 0x4000, 0x01}}},
    {"rrc_51_clears_xy",
     {0xDD, 0xCB, 0x00, 0x0E},
     {.ix = 0x4000},
     {{0x4000, 0x51}},
     {.f = 0x81, .ix = 0x4000},
     23,
     {{'r', 0x4000, 0x51}, {'w', 0x4000, 0xA8}}},
    {"bit0_z_40",
     {0xDD, 0xCB, 0x00, 0x40},
     {.ix = 0x4000},
     {},
     {.f = 0x54, .ix = 0x4000},
     20,
     {{'r', 0x4000, 0x00}}},
    {"bit0_z_46",
     {0xDD, 0xCB, 0x00, 0x46},
     {.ix = 0x4000},
     {},
     {.f = 0x54, .ix = 0x4000},
     20,
     {{'r', 0x4000, 0x00}}},
    {"bit3_of_08_sets_x",
     {0xDD, 0xCB, 0x00, 0x5E},
     {.f = 0x01, .ix = 0x4000},
     {{0x4000, 0x08}},
     {.f = 0x19, .ix = 0x4000},
     20,
     {{'r', 0x4000, 0x08}}},
    {"res_of_clear_bit_still_writes",
     {0xDD, 0xCB, 0x02, 0x8E},
     {.ix = 0x4000},
     {},
     {.ix = 0x4000},
     23,
     {{'r', 0x4002, 0x00}, {'w', 0x4002, 0x00}}},
    {"set7_copies_into_a",
     {0xDD, 0xCB, 0x00, 0xFF},
     {.ix = 0x4000},
     {},
     {.a = 0x80, .ix = 0x4000},
     23,
     {{'r', 0x4000, 0x00}, {'w', 0x4000, 0x80}}},
    {"bit7_iy",
     {0xFD, 0xCB, 0x03, 0x7E},
     {.iy = 0x4000},
     {{0x4003, 0x80}},
     {.f = 0x90, .iy = 0x4000},
     20,
     {{'r', 0x4003, 0x80}}},
    {"srl_iy_copy_e",
     {0xFD, 0xCB, 0x00, 0x3B},
     {.iy = 0x4000},
     {{0x4000, 0x03}},
     {.f = 0x01, .de = 0x0001, .iy = 0x4000},
     23,
     {{'r', 0x4000, 0x03}, {'w', 0x4000, 0x01}}},
};
// The displacement sits before the last opcode byte: DD CB 05 06 works on IX + 5. For rotates, RES
// and SET, low opcode bits other than 6 also name a register that receives the written value: 84
// clears bit 0 of FF, writes FE and puts FE into the real H, not IXH. BIT has no result to copy,
// so 40 and 46 behave alike; it costs 20 and does not write, against 23 for the others.
INSTANTIATE_TEST_SUITE_P(IndexedBit, Z80Instruction, testing::ValuesIn(kIndexedBitCases),
                         TaloCaseNames::CaseName());

// ---- state that the cases above do not carry -------------------------------------------------------------

TEST(Z80Instruction, ExchangesSwapWithTheAlternateSet) {
    Z80TestMachine m;
    // 08 is EX AF,AF' and D9 is EXX; the first exchanges AF alone, the second BC, DE and HL.
    m.Place(kStart, {0x08, 0xD9});
    // Every register gets a different value, so an exchange with the wrong partner cannot pass
    // unnoticed.
    m.Ctx().AF = 0x1234;
    m.Ctx().AltAF = 0x5678;
    m.Ctx().BC = 1;
    m.Ctx().AltBC = 2;
    m.Ctx().DE = 3;
    m.Ctx().AltDE = 4;
    m.Ctx().HL = 5;
    m.Ctx().AltHL = 6;
    // One T-state less than the 4 + 4 of the two opcodes. After the first one 3 are left, so the
    // second still starts and completes, and nothing remains for a third.
    m.Run(8 - 1);
    // AF is checked on both sides, to tell an exchange from a copy. For EXX the checks are spread
    // over the three pairs, two on the main side and one on the alternate side.
    EXPECT_EQ(m.Ctx().AF, 0x5678u);
    EXPECT_EQ(m.Ctx().AltAF, 0x1234u);
    EXPECT_EQ(m.Ctx().BC, 2u);
    EXPECT_EQ(m.Ctx().AltDE, 3u);
    EXPECT_EQ(m.Ctx().HL, 6u);
}

TEST(Z80Instruction, PopAfPushAfReturnsTheSameWord) {
    Z80TestMachine m;
    m.Place(kStart, {0xF1, 0xF5});
    // The word is A5D7. As F, D7 has all flags set except bits 3 and 5, so a core that forced
    // those two bits on would write back a different word. The table row pop_af_all_eight_bits
    // covers the opposite pattern, 28.
    m.Place(0xF000, {0xD7, 0xA5});
    // POP costs 10 and PUSH 11; the budget is one less, so PUSH still runs and nothing follows it.
    m.Run(21 - 1);
    // The last call is the push; the pop's read comes before it. SP went up to F002 and back, so
    // the write hits F000 again.
    EXPECT_EQ(m.Calls().back(), (Call{'W', 0xF000, 0xA5D7}));
}

TEST(Z80Instruction, DiEiAndInterruptModes) {
    Z80TestMachine m;
    // EI, then IM 0, IM 1, IM 2 and IM 0 in their less usual encodings 4E, 76, 7E and 66, then DI.
    // The order has to match the modes array below.
    m.Place(kStart, {0xFB, 0xED, 0x4E, 0xED, 0x76, 0xED, 0x7E, 0xED, 0x66, 0xF3});
    m.RunOne();
    // The AND is 1 only if both flip-flops are set; a single one would give 0. They must be set as
    // soon as the EI step is over.
    EXPECT_EQ(m.Ctx().Iff1 & m.Ctx().Iff2, 1);
    // The closing 0 follows a 2, so it passes only if ED 66 really changes the mode and does not
    // just leave an initial 0 in place.
    const uint8_t modes[] = {0, 1, 2, 0};
    for (uint8_t mode : modes) {
        EXPECT_EQ(m.RunOne(), 8);
        EXPECT_EQ(m.Ctx().InterruptMode, mode);
    }
    m.RunOne();
    // The OR is 0 only if DI has cleared both flip-flops.
    EXPECT_EQ(m.Ctx().Iff1 | m.Ctx().Iff2, 0);
}

TEST(Z80Instruction, LdAIAndLdARReportIff2) {
    Z80TestMachine m;
    // LD A,I, then LD I,A, then LD A,R. Registers are changed by hand between the steps, so each
    // step has its own input.
    m.Place(kStart, {0xED, 0x57, 0xED, 0x47, 0xED, 0x5F});
    m.Ctx().I = 0x00;
    m.Ctx().Iff2 = 1;
    m.SetF(0x01);
    EXPECT_EQ(m.RunOne(), 9);
    EXPECT_EQ(m.F(), 0x45);
    // A new value is needed here, as A still holds the 0 just loaded from I, and storing that
    // would not show whether LD I,A works.
    m.SetA(0x9C);
    m.RunOne(); // LD I,A
    EXPECT_EQ(m.Ctx().I, 0x9C);
    // Cleared for the second load, so that P/V is seen to follow Iff2 in both directions.
    m.Ctx().Iff2 = 0;
    // In this form bit 7 of R sits in bit 0, and each fetch adds 2: 51 + 2 * 2 = 55, which rotated
    // back is AA.
    m.Ctx().R = 0x51; // R = 0xA8 rotated; the fetches of LD A,R step it by two
    m.SetF(0x00);
    m.RunOne();
    EXPECT_EQ(m.A(), 0xAA);
    // AA gives S 80 and bits 5 and 3, 28. P/V stays clear because Iff2 is 0, although AA has even
    // parity.
    EXPECT_EQ(m.F(), 0xA8);
}

TEST(Z80Instruction, InirRunsTwoHundredFiftySixStepsFromZero) {
    Z80TestMachine m;
    m.Place(kStart, {0xED, 0xB2});
    m.Ctx().BC = 0x0000;
    m.Ctx().HL = 0x4000;
    // Returns B as it stands on the port address, so each stored byte shows the value of B in its
    // own step. A fixed PortInValue could not tell the steps apart.
    m.OnPortIn = [](uint16_t port) { return static_cast<uint8_t>(port >> 8); };
    // Unlike the table rows, this runs the instruction to its end, the address after its two
    // bytes. The 255 repeats of 21 and the last step of 16 take 5371 T-states, so the limit is far
    // from being reached.
    m.RunTo(kStart + 2, 1000000);
    EXPECT_EQ(m.Ctx().HL, 0x4100u);
    EXPECT_EQ(m.Byte(0x4000), 0x00);
    // B is put on the port before it is decremented: the first byte is 00, then B wraps to FF, and
    // the last step, at 0x40FF, still sees 01.
    EXPECT_EQ(m.Byte(0x4001), 0xFF);
    EXPECT_EQ(m.Byte(0x40FF), 0x01);
    // One port read and one memory write for each of the 256 steps.
    EXPECT_EQ(m.Calls().size(), 2u * 256);
}

} // namespace
