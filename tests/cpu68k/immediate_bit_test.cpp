// Line 0: the immediate instructions (also to CCR and SR), the bit instructions and MOVEP.
#include <gtest/gtest.h>

#include "tests/cpu68k/m68k_case.h"

namespace {

using namespace m68k_case;

// Byte forms take only the low byte of the immediate word: 0xAAF0 supplies 0xF0, so 0x0F becomes
// 0xFF. The logical rows start with X, V or C set to show that X survives while V and C are
// cleared; the arithmetic rows expect X to follow C, except CMPI, which leaves X alone and stores
// nothing. Byte steps on A7 move it by 2, keeping the stack pointer even. For CCR, 0xFFE4 has the
// low byte 0xE4, and dropping bits 7-5 leaves 0x04, which is Z alone.
const ExactCase kImmediateCases[] = {
    // name, code, regs, flags, memory, regs out, flags out, memory out, cycles, calls
    {"ori_b_register", {0x0000, 0xAAF0}, {{D0, 0x0F}}, kX | kV | kC, {}, {{D0, 0xFF}}, kX | kN, {}, 8},
    {"ori_l_register", {0x0080, 0x8000, 0x0000}, {}, 0, {}, {{D0, 0x80000000}}, kN, {}, 16},
    {"andi_l_register_costs_14",
     {0x0280, 0x0F0F, 0x0F0F},
     {{D0, 0xFFFF00FF}},
     kX | kC,
     {},
     {{D0, 0x0F0F000F}},
     kX,
     {},
     14},
    {"eori_l_register", {0x0A80, 0xFFFF, 0xFFFF}, {{D0, 0xFFFFFFFF}}, 0, {}, {{D0, 0}}, kZ, {}, 16},
    {"subi_w_borrow_keeps_upper_word",
     {0x0440, 0x0001},
     {{D0, 0x12340000}},
     0,
     {},
     {{D0, 0x1234FFFF}},
     kN | kC | kX,
     {},
     8},
    {"subi_l_register", {0x0480, 0x0000, 0x0001}, {{D0, 1}}, kX, {}, {{D0, 0}}, kZ, {}, 16},
    {"addi_l_register", {0x0680, 0x7FFF, 0xFFFF}, {{D0, 1}}, 0, {}, {{D0, 0x80000000}}, kN | kV, {}, 16},
    {"cmpi_l_register_costs_14", {0x0C80, 0x0000, 0x0002}, {{D0, 1}}, kX, {}, {}, kX | kN | kC, {}, 14},
    {"cmpi_b_register", {0x0C00, 0xFF05}, {{D0, 0x105}}, 0, {}, {}, kZ, {}, 8},
    {"addi_b_memory_carry_to_zero",
     {0x0610, 0x00FF},
     {{A0, 0x2000}},
     0,
     {{0x2000, 1, 1}},
     {},
     kZ | kC | kX,
     {{0x2000, 1, 0}},
     16,
     {{'R', 1, 0x2000, 1}, {'W', 1, 0x2000, 0}}},
    {"cmpi_w_memory_reads_only",
     {0x0C50, 0x0005},
     {{A0, 0x2000}},
     kX,
     {{0x2000, 2, 5}},
     {},
     kX | kZ,
     {},
     12,
     {{'R', 2, 0x2000, 5}}},
    {"cmpi_b_predec_a7", {0x0C27, 0x0001}, {{A7, 0x2002}}, 0, {{0x2000, 1, 1}}, {{A7, 0x2000}}, kZ, {}, 14},
    {"cmpi_l_abs_l", {0x0CB9, 0x0000, 0x0001, 0x0000, 0x3000}, {}, 0, {{0x3000, 4, 1}}, {}, kZ, {}, 28},
    // The immediate comes before the destination's extension words.
    {"ori_w_displacement",
     {0x0068, 0x0F00, 0x0010},
     {{A0, 0x2000}},
     0,
     {{0x2010, 2, 0x00F0}},
     {},
     0,
     {{0x2010, 2, 0x0FF0}},
     20},
    {"andi_b_postinc_a7",
     {0x021F, 0x000F},
     {{A7, 0x2000}},
     0,
     {{0x2000, 1, 0xF0}},
     {{A7, 0x2002}},
     kZ,
     {{0x2000, 1, 0}},
     16},
    {"eori_l_abs_l",
     {0x0AB9, 0xFFFF, 0x0000, 0x0000, 0x3000},
     {},
     0,
     {{0x3000, 4, 0x0000FFFF}},
     {},
     kN,
     {{0x3000, 4, 0xFFFFFFFF}},
     36},
    {"addi_l_index", {0x06B0, 0x0000, 0x0001, 0x7000}, {{A0, 0x2000}}, 0, {}, {}, 0, {{0x2000, 4, 1}}, 34},
    {"subi_w_abs_w", {0x0478, 0x0001, 0x3000}, {}, 0, {{0x3000, 2, 1}}, {}, kZ, {{0x3000, 2, 0}}, 20},
    // Condition-code forms: the whole low byte, bits 7-5 dropped.
    {"eori_ccr_inverts_all", {0x0A3C, 0x001F}, {}, 0, {}, {}, kX | kN | kZ | kV | kC, {}, 20},
    {"andi_ccr_clears_all", {0x023C, 0x0000}, {}, kX | kN | kZ | kV | kC, {}, {}, 0, {}, 20},
    {"ori_ccr_sets_z_only", {0x003C, 0xFFE4}, {}, 0, {}, {}, kZ, {}, 20},
};
M68K_CASE_SUITE(Immediate, kImmediateCases);

// All flags except Z. Rows that start and end with this value show that a bit instruction may
// change Z only, and that MOVEP changes no flag.
constexpr uint8_t kNVCX = kN | kV | kC | kX;

// The bit number is taken modulo 32 for a data register and modulo 8 for memory or an immediate
// operand. With 33 in D0 the register row tests bit 1 of D1, where 2 gives a set bit and a clear
// Z; with 9 the memory row also tests bit 1, which 0xFD lacks, so Z is set. Z reports the bit as
// it was before the change: BSET with 63 finds bit 31 clear, sets Z, and then leaves 0x80000000.
const ExactCase kBitCases[] = {
    {"btst_register_modulo_32", {0x0101}, {{D0, 33}, {D1, 2}}, kNVCX, {}, {}, kNVCX, {}, 6},
    {"btst_register_clear_bit", {0x0101}, {{D0, 33}, {D1, ~2u}}, 0, {}, {}, kZ, {}, 6},
    {"btst_memory_modulo_8",
     {0x0110},
     {{D0, 9}, {A0, 0x2000}},
     kNVCX,
     {{0x2000, 1, 0xFD}},
     {},
     kNVCX | kZ,
     {},
     8},
    {"btst_postinc_a7", {0x011F}, {{A7, 0x2000}}, 0, {{0x2000, 1, 1}}, {{A7, 0x2002}}, 0, {}, 8},
    {"btst_register_immediate", {0x013C, 0xAB04}, {{D0, 10}}, kZ, {}, {}, 0, {}, 8},
    {"btst_abs_l", {0x0139, 0x0000, 0x3000}, {}, 0, {}, {}, kZ, {}, 16},
    {"bchg_register", {0x0340}, {{D1, 4}, {D0, 0x10}}, kZ, {}, {{D0, 0}}, 0, {}, 8},
    {"bclr_register_bit_31", {0x0380}, {{D1, 31}, {D0, 0x80000000}}, kZ, {}, {{D0, 0}}, 0, {}, 10},
    {"bset_register", {0x03C0}, {{D1, 63}}, 0, {}, {{D0, 0x80000000}}, kZ, {}, 8},
    {"bclr_predec",
     {0x01A0},
     {{A0, 0x2001}},
     0,
     {{0x2000, 1, 0xFF}},
     {{A0, 0x2000}},
     0,
     {{0x2000, 1, 0xFE}},
     14},
    {"bset_register_pc_index_accepted",
     {0x01FB, 0x7010},
     {},
     0,
     {{0x1012, 1, 0}},
     {},
     kZ,
     {{0x1012, 1, 1}},
     18},
    {"btst_static_register", {0x0800, 0x0025}, {{D0, 0x20}}, 0, {}, {}, 0, {}, 10},
    {"bchg_static_register", {0x0840, 0x0000}, {}, 0, {}, {{D0, 1}}, kZ, {}, 12},
    {"bclr_static_register", {0x0880, 0x0000}, {{D0, 3}}, 0, {}, {{D0, 2}}, 0, {}, 14},
    {"bset_static_register", {0x08C0, 0x0008}, {}, 0, {}, {{D0, 0x100}}, kZ, {}, 12},
    {"btst_static_displacement",
     {0x0828, 0x0000, 0x0010},
     {{A0, 0x2000}},
     0,
     {{0x2010, 1, 1}},
     {},
     0,
     {},
     16},
    {"bset_static_abs_l", {0x08F9, 0x0001, 0x0000, 0x3000}, {}, 0, {}, {}, kZ, {{0x3000, 1, 2}}, 24},
    // A set bit set again is still written back.
    {"bset_static_set_bit_writes_back",
     {0x08D0, 0x0007},
     {{A0, 0x2000}},
     kZ,
     {{0x2000, 1, 0x80}},
     {},
     0,
     {{0x2000, 1, 0x80}},
     16,
     {{'R', 1, 0x2000, 0x80}, {'W', 1, 0x2000, 0x80}}},
    // Accepted: relative to the second extension word.
    {"bchg_static_pc_relative_accepted",
     {0x087A, 0x0003, 0x0010},
     {},
     0,
     {{0x1014, 1, 0x08}},
     {},
     0,
     {{0x1014, 1, 0x00}},
     20,
     {{'R', 1, 0x1014, 0x08}, {'W', 1, 0x1014, 0x00}}},
    {"btst_static_immediate_accepted", {0x083C, 0x0001, 0xFF02}, {}, kZ, {}, {}, 0, {}, 12},
};
M68K_CASE_SUITE(Bit, kBitCases);

// MOVEP transfers bytes at every second address, highest byte first. The 0xEE filler in the first
// row would expose a write into the gaps between them. The displacement is signed, so 0xFFFE with
// A1 at 0x2002 starts at 0x2000. The last row starts at an odd address, 0x2001, and so picks 11,
// 22, 33 and 44 out of the odd bytes.
const ExactCase kMovepCases[] = {
    {"long_to_memory_every_other_byte",
     {0x01C8, 0x0000},
     {{D0, 0x11223344}, {A0, 0x2000}},
     kNVCX,
     {{0x2000, 4, 0xEEEEEEEE}, {0x2004, 4, 0xEEEEEEEE}},
     {},
     kNVCX,
     {{0x2000, 4, 0x11EE22EE}, {0x2004, 4, 0x33EE44EE}},
     24,
     {{'W', 1, 0x2000, 0x11}, {'W', 1, 0x2002, 0x22}, {'W', 1, 0x2004, 0x33}, {'W', 1, 0x2006, 0x44}}},
    {"word_to_memory_negative_displacement",
     {0x0389, 0xFFFE},
     {{D1, 0xABCD}, {A1, 0x2002}},
     0,
     {},
     {},
     0,
     {{0x2000, 1, 0xAB}, {0x2002, 1, 0xCD}},
     16,
     {{'W', 1, 0x2000, 0xAB}, {'W', 1, 0x2002, 0xCD}}},
    {"word_to_register_keeps_upper_word",
     {0x0108, 0x0002},
     {{D0, 0x12345678}, {A0, 0x2000}},
     0,
     {{0x2002, 1, 0xAB}, {0x2004, 1, 0xCD}},
     {{D0, 0x1234ABCD}},
     0,
     {},
     16,
     {{'R', 1, 0x2002, 0xAB}, {'R', 1, 0x2004, 0xCD}}},
    {"long_to_register",
     {0x0548, 0x0001},
     {{A0, 0x2000}},
     0,
     {{0x2000, 4, 0x00110022}, {0x2004, 4, 0x00330044}},
     {{D2, 0x11223344}},
     0,
     {},
     24},
};
M68K_CASE_SUITE(Movep, kMovepCases);

TEST(StatusRegisterImmediates, AndiLeavingSupervisorModeExchangesStackPointers) {
    TestCpu t;
    // While the CPU is in supervisor mode this field holds the inactive user stack pointer, so
    // 0x4000 has to turn up in A7 once S is cleared.
    t.Ctx().OtherStackPointer = 0x4000;
    t.Place(0x1000, {0x027C, 0xDFFF});
    t.SetFlags(kC);
    t.RunOne();
    // The mask 0xDFFF clears only bit 13, the S bit; the interrupt mask and the carry set above
    // must survive.
    EXPECT_EQ(t.Sr(), 0x0701);
    EXPECT_EQ(t.Ctx().A(7), 0x4000u);
    // The old supervisor pointer has to be saved here, or the next exception would have no
    // supervisor stack to return to.
    EXPECT_EQ(t.Ctx().OtherStackPointer, 0x8000u);
    EXPECT_EQ(t.CyclesCharged(), 20);
    EXPECT_EQ(t.Ctx().Pc, 0x1004u);
}

TEST(StatusRegisterImmediates, OriAndEoriCombineAllSixteenBits) {
    TestCpu t;
    // Both instructions are placed in one run so that the second works on the status register left
    // by the first.
    t.Place(0x1000, {0x007C, 0xFFFF, 0x0A7C, 0x0F00});
    t.RunOne();
    // The upper byte is taken whole, while bits 7-5 of the lower byte are dropped, as in the CCR
    // forms.
    EXPECT_EQ(t.Sr(), 0xFF1F);
    t.RunOne();
    // 0xFF1F exclusive-or 0x0F00 gives 0xF01F: the interrupt mask falls to 0 and the flags stay as
    // they were.
    EXPECT_EQ(t.Sr(), 0xF01F);
    EXPECT_EQ(t.Ctx().A(7), 0x8000u); // S still set: no exchange
}

// The privilege check must come before any effect of the instruction. A fresh TestCpu serves each
// opcode, because taking the exception changes the mode, stack and program counter.
TEST(StatusRegisterImmediates, UserModeRaisesPrivilegeViolationBeforeTheImmediate) {
    for (uint16_t opcode : {0x007C, 0x027C, 0x0A7C}) {
        TestCpu t;
        t.SetSr(0x0000);
        // In user mode the inactive pointer is the supervisor one, so the exception frame is built
        // downwards from 0x8000.
        t.Ctx().OtherStackPointer = 0x8000;
        // Privilege violation is vector 8, and 8 * 4 = 0x20 is the address its handler is fetched
        // from.
        t.PokeLong(0x20, 0x3000);
        t.Place(0x1000, {opcode, 0x0700});
        t.RunOne();
        EXPECT_EQ(t.Ctx().Pc, 0x3000u);
        // The stacked program counter is that of the refused instruction itself, not of the word
        // after it, which would be 0x1002 or 0x1004.
        EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1000u) << std::hex << opcode;
        // The status register began at 0, so an ORI or EORI that had still applied 0x0700 would
        // show up in the interrupt mask.
        EXPECT_EQ(t.Sr() & 0x0700, 0);
        // Only the exception is charged; the 20 cycles of a completed status register form are not
        // added.
        EXPECT_EQ(t.CyclesCharged(), 34);
    }
}

TEST(ImmediateBitDecoding, LineZeroOpcodes) {
    // 900 immediate forms, 6 CCR/SR forms, 1672 register bit forms, 209 static bit forms, 256 MOVEP.
    int handled = 0;
    for (uint32_t op = 0; op < 0x1000; ++op)
        handled += IsIllegal(op) ? 0 : 1;
    // Six operations in three sizes with 50 destinations make 900. The static bit forms are 53 for
    // BTST and 52 for each of the other three, 209 in all, and eight bit-number registers make 8 *
    // 209 = 1672. A lost opcode and a wrongly gained one would cancel out in this sum, so the
    // loops below also check individual opcodes.
    EXPECT_EQ(handled, 3043);
    // The 55 forms the MC68000 rejects are accepted.
    for (uint32_t d = 0; d < 8; ++d) {
        // PC-relative destinations of BCHG, BCLR and BSET. Bits 11-9 select the register holding
        // the bit number, so these six opcodes stand for 48 of the 55 forms.
        for (uint32_t op : {0x017A, 0x017B, 0x01BA, 0x01BB, 0x01FA, 0x01FB}) {
            EXPECT_FALSE(IsIllegal(op | d << 9)) << std::hex << (op | d << 9);
        }
    }
    // The remaining seven: the same PC-relative destinations with a static bit number, and static
    // BTST on an immediate operand.
    for (uint32_t op : {0x087A, 0x087B, 0x08BA, 0x08BB, 0x08FA, 0x08FB, 0x083C})
        EXPECT_FALSE(IsIllegal(op));
    // No immediate destination for a changing bit instruction, no PC-relative CMPI, no address register,
    // no size 11, no MOVES.
    for (uint32_t op : {0x017C, 0x087C, 0x0C3A, 0x0C3B, 0x0008, 0x00C0, 0x0E10, 0x0848, 0x047C}) {
        // 0x047C is SUBI with the mode bits that mean the status register in ORI, ANDI and EORI;
        // no other immediate operation has that form, so it must stay illegal.
        EXPECT_TRUE(IsIllegal(op)) << std::hex << op;
    }
}

} // namespace
