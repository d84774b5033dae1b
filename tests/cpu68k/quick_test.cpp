// ADDQ and SUBQ, Scc and DBcc.
#include <gtest/gtest.h>

#include "tests/cpu68k/m68k_case.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;
using namespace m68k_case;

// A branch counts from the displacement word: with the DBcc at 0x1000, 0xFFFE leads from 0x1002
// back to 0x1000. The counter is only the low word, so 0x00010000 expires as 0x0001FFFF. Byte
// steps on A7 are 2, which keeps the stack pointer even.
const InstructionCase kQuickCases[] = {
    {.name = "addq_byte_wraps_to_zero",
     .code = {0x5200}, // ADDQ.B #1,D0
     .regs = {{D0, 0x123456FF}},
     .regsOut = {{D0, 0x12345600}},
     .flagsOut = kC | kX | kZ,
     .cycles = 4},
    {.name = "data_field_zero_adds_eight",
     .code = {0x5041}, // ADDQ.W #8,D1
     .regs = {{D1, 0xAAAA7FF8}},
     .flags = kX | kC,
     .regsOut = {{D1, 0xAAAA8000}},
     .flagsOut = kN | kV,
     .cycles = 4},
    {.name = "subq_long_borrows",
     .code = {0x5382}, // SUBQ.L #1,D2
     .regsOut = {{D2, 0xFFFFFFFF}},
     .flagsOut = kN | kC | kX,
     .cycles = 8},
    {.name = "subq_byte_overflows",
     .code = {0x5300}, // SUBQ.B #1,D0
     .regs = {{D0, 0x80}},
     .flags = kX,
     .regsOut = {{D0, 0x7F}},
     .flagsOut = kV,
     .cycles = 4},
    {.name = "subq_word_to_an_uses_32_bits_and_keeps_flags",
     .code = {0x5348}, // SUBQ.W #1,A0
     .flags = kZ | kX,
     .regsOut = {{A0, 0xFFFFFFFF}},
     .cycles = 8},
    {.name = "addq_word_to_an_costs_4",
     .code = {0x5248}, // ADDQ.W #1,A0
     .regs = {{A0, 0x0000FFFF}},
     .regsOut = {{A0, 0x00010000}},
     .cycles = 4},
    {.name = "addq_long_to_an_costs_8",
     .code = {0x5288}, // ADDQ.L #1,A0
     .regs = {{A0, 0xFFFFFFFF}},
     .regsOut = {{A0, 0}},
     .cycles = 8},
    {.name = "addq_byte_predecrement_a7_steps_by_two",
     .code = {0x5227}, // ADDQ.B #1,-(A7)
     .mem = {{0x7FFE, 1, 0x41}},
     .regsOut = {{A7, 0x7FFE}},
     .memOut = {{0x7FFE, 1, 0x42}},
     .cycles = 14,
     .calls = {{'R', 1, 0x7FFE, 0x41}, {'W', 1, 0x7FFE, 0x42}}},
    {.name = "addq_word_postincrement_writes_back_at_the_old_address",
     .code = {0x5258}, // ADDQ.W #1,(A0)+
     .regs = {{A0, 0x3000}},
     .mem = {{0x3000, 2, 0x1234}},
     .regsOut = {{A0, 0x3002}},
     .memOut = {{0x3000, 2, 0x1235}},
     .cycles = 12,
     .calls = {{'R', 2, 0x3000, 0x1234}, {'W', 2, 0x3000, 0x1235}}},
    {.name = "seq_false_clears_the_low_byte",
     .code = {0x57C3}, // SEQ D3
     .regs = {{D3, 0x12345678}},
     .regsOut = {{D3, 0x12345600}},
     .cycles = 6},
    {.name = "st_sets_the_low_byte",
     .code = {0x50C3},
     .regs = {{D3, 0x12345678}},
     .regsOut = {{D3, 0x123456FF}},
     .cycles = 6},
    {.name = "sf_costs_6", .code = {0x51C3}, .regs = {{D3, 0xFF}}, .regsOut = {{D3, 0}}, .cycles = 6},
    {.name = "st_postincrement_writes_without_reading",
     .code = {0x50D8}, // ST (A0)+
     .regs = {{A0, 0x3000}},
     .regsOut = {{A0, 0x3001}},
     .cycles = 12,
     .calls = {{'W', 1, 0x3000, 0xFF}}},
    {.name = "st_postincrement_a7_steps_by_two",
     .code = {0x50DF}, // ST (A7)+
     .regs = {{A7, 0x7000}},
     .regsOut = {{A7, 0x7002}},
     .cycles = 12,
     .calls = {{'W', 1, 0x7000, 0xFF}}},
    {.name = "dbf_expires_keeping_the_high_word",
     .code = {0x51C8, 0xFFFC}, // DBF D0,*-2
     .regs = {{D0, 0x00010000}},
     .regsOut = {{D0, 0x0001FFFF}},
     .cycles = 14,
     .pcOut = 0x1004},
    {.name = "dbf_counts_down_and_branches_from_the_displacement_word",
     .code = {0x51C8, 0xFFFE},
     .regs = {{D0, 0xABCD0005}},
     .regsOut = {{D0, 0xABCD0004}},
     .cycles = 10,
     .pcOut = 0x1000},
    {.name = "dbeq_true_leaves_the_counter",
     .code = {0x57C8, 0xFFFE}, // DBEQ D0
     .regs = {{D0, 5}},
     .flags = kZ,
     .regsOut = {{D0, 5}},
     .cycles = 14,
     .pcOut = 0x1004},
    {.name = "dbt_always_falls_through",
     .code = {0x50C9, 0xFFFE}, // DBT D1
     .regsOut = {{D1, 0}},
     .cycles = 14,
     .pcOut = 0x1004},
    {.name = "addq_byte_to_an_is_illegal", .code = {0x5008}, .cycles = 34, .pcOut = Handler(0x10)},
    {.name = "addq_to_immediate_is_illegal", .code = {0x503C}, .cycles = 34, .pcOut = Handler(0x10)},
    {.name = "scc_to_pc_relative_is_illegal",
     .code = {0x50FA}, // ST d16(PC)
     .cycles = 34,
     .pcOut = Handler(0x10)},
};
class QuickCases : public testing::TestWithParam<InstructionCase> {};
TEST_P(QuickCases, RegistersMemoryFlagsAndCycles) {
    RunCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Quick, QuickCases, testing::ValuesIn(kQuickCases), TaloCaseNames::CaseName());

// ---- ADDQ and SUBQ in every size and mode -------------------------------------------------------------

struct QuickMode {
    // Size is in bytes; mode indexes the columns of kQuickCycles.
    int size, mode;
};
void PrintTo(const QuickMode& m, std::ostream* os) {
    *os << "size " << m.size << " mode " << m.mode;
}
// Bytes skip An, so there are 8 + 9 + 9 = 26 parameters. ModeAbsL is the last mode that can be
// written.
std::vector<QuickMode> AllQuickModes() {
    std::vector<QuickMode> v;
    for (int size : {1, 2, 4}) {
        for (int mode = ModeDn; mode <= ModeAbsL; ++mode) {
            if (!(size == 1 && mode == ModeAn)) v.push_back({size, mode});
        }
    }
    return v;
}

// Costs by mode (Dn, An, (An), (An)+, -(An), d16(An), d8(An,Xn), abs.W, abs.L).
constexpr int kQuickCycles[2][9] = {{4, 0, 12, 12, 14, 16, 18, 16, 20}, {8, 8, 20, 20, 22, 24, 26, 24, 28}};

class QuickModes : public testing::TestWithParam<QuickMode> {};
TEST_P(QuickModes, ResultFlagsAccessesAndCycles) {
    const QuickMode p = GetParam();
    // sign is the top bit of the operand size: for a byte, 0xFF >> 1 is 0x7F, and adding 1 gives
    // 0x80.
    const uint32_t mask = SizeMask(p.size), sign = (mask >> 1) + 1;
    struct Op {
        bool sub;
        unsigned field; // quick field; 0 stands for 8
        uint32_t in, out;
        uint8_t flags;
    };
    // Written in terms of mask and sign so the same four rows serve every size. As bytes they are
    // 0xFF + 2 = 0x01, 1 - 3 = 0xFE, 0x78 + 8 = 0x80 and 0x80 - 1 = 0x7F. No result is zero, so
    // the Z flag set beforehand must be gone.
    const Op ops[] = {
        {false, 2, mask, 1, kC | kX},         // ADDQ #2 carries out
        {true, 3, 1, mask - 1, kN | kC | kX}, // SUBQ #3 borrows
        {false, 0, sign - 8, sign, kN | kV},  // ADDQ #8 overflows
        {true, 1, sign, sign - 1, kV},        // SUBQ #1 overflows the other way
    };
    TestCpu t;
    const M68kContext fresh = t.Ctx();
    for (const Op& op : ops) {
        SCOPED_TRACE(testing::Message() << (op.sub ? "subq #" : "addq #") << op.field);
        t.Ctx() = fresh;
        t.ClearCalls();
        const Operand dst = MakeOperand(p.mode, p.size, 1, 0x3000, 0x1002, 2);
        const uint16_t sizeBits = p.size == 1 ? 0x00 : p.size == 2 ? 0x40 : 0x80;
        // The quick value sits in bits 11-9 and bit 8 selects SUBQ: SUBQ.W #3,(A1) is 0x5000 +
        // 0x600 + 0x100 + 0x40 + 0x11 = 0x5751.
        std::vector<uint16_t> code = {
            static_cast<uint16_t>(0x5000 | (op.field << 9) | (op.sub ? 0x100 : 0) | sizeBits | dst.field)};
        Append(code, dst.ext);
        t.Place(0x1000, code);
        t.Ctx().D(1) = 0xA5A5A5A5;
        for (const RegValue& r : dst.regs)
            RegRef(t, r.reg) = r.value;
        const uint32_t q = op.field ? op.field : 8;
        // Only the operand-sized part of D1 is replaced; the rest of the 0xA5 pattern must survive
        // the instruction.
        if (p.mode == ModeDn) t.Ctx().D(1) = (0xA5A5A5A5 & ~mask) | op.in;
        // Chosen so that a subtraction borrows across bit 16: 0x00010000 - 3 must be 0x0000FFFD,
        // while a word-wide subtract would leave 0x0001FFFD.
        if (p.mode == ModeAn) t.Ctx().A(1) = 0x00010000;
        Poke(t, {0x3000, p.size, op.in});
        t.SetFlags(kZ);

        t.RunOne();

        // With An as destination the instruction works on all 32 bits whatever its size and leaves
        // the flags alone, so the operand-sized results in ops don't apply. The cost depends on
        // the operation too, which a table by size and mode can't express; the pass ends here and
        // the An columns of kQuickCycles are not read.
        if (p.mode == ModeAn) {
            EXPECT_EQ(t.Ctx().A(1), op.sub ? 0x00010000 - q : 0x00010000 + q);
            EXPECT_EQ(t.Flags(), kZ);
            const bool addWord = !op.sub && p.size == 2;
            EXPECT_EQ(t.CyclesCharged(), addWord ? 4 : 8);
            continue;
        }
        if (p.mode == ModeDn) {
            EXPECT_EQ(t.Ctx().D(1), (0xA5A5A5A5 & ~mask) | op.out);
        } else {
            EXPECT_EQ(Peek(t, {0x3000, p.size, 0}), op.out);
            // One read, then one write at the same address. Longs are single four-byte calls even
            // for -(An), unlike the split accesses of MOVE.L.
            const std::vector<HookCall> calls = {{'R', p.size, 0x3000, op.in}, {'W', p.size, 0x3000, op.out}};
            EXPECT_EQ(t.Calls(), calls);
        }
        // The address register steps once for the read and write together.
        for (const RegValue& r : dst.after)
            EXPECT_EQ(RegRef(t, r.reg), r.value);
        EXPECT_EQ(t.Flags(), op.flags);
        EXPECT_EQ(t.CyclesCharged(), kQuickCycles[p.size == 4][p.mode]);
        EXPECT_EQ(t.Ctx().Pc, 0x1000u + 2 * code.size());
    }
}
INSTANTIATE_TEST_SUITE_P(AllModes, QuickModes, testing::ValuesIn(AllQuickModes()), [](const auto& info) {
    return std::string(info.param.size == 1   ? "b_"
                       : info.param.size == 2 ? "w_"
                                              : "l_") +
           ModeName(info.param.mode);
});

// ---- Scc and DBcc on every condition -------------------------------------------------------------------

TEST(SccConditions, DataRegisterAndEveryMemoryModeOnEveryCondition) {
    // Dn costs 6 whether or not the condition holds. The 0 for An is a filler, as that mode is
    // skipped.
    constexpr int kSccCycles[9] = {6, 0, 12, 12, 14, 16, 18, 16, 20};
    TestCpu t;
    const M68kContext fresh = t.Ctx();
    for (int mode = ModeDn; mode <= ModeAbsL; ++mode) {
        // Mode 1 on this line encodes DBcc, which has a test of its own below.
        if (mode == ModeAn) continue;
        for (unsigned cond = 0; cond < 16; ++cond) {
            // A step of 3 takes 11 of the 32 flag patterns, 0 to 30, in which each of the five
            // bits is seen both set and clear. With 8 modes and 16 conditions that makes 1408
            // runs.
            for (unsigned bits = 0; bits < 32; bits += 3) {
                SCOPED_TRACE(testing::Message()
                             << ModeName(mode) << " condition " << cond << " flags " << bits);
                t.Ctx() = fresh;
                t.ClearCalls();
                const uint8_t flags = FlagCombination(bits);
                t.SetFlags(flags);
                // Asked before the instruction runs and answered by the core's own condition test.
                // This checks that Scc acts on the right condition number, not the truth table
                // behind it.
                const bool holds = M68kTestCondition(t.Cpu(), cond);
                const Operand dst = MakeOperand(mode, 1, 1, 0x3000, 0x1002, 2);
                std::vector<uint16_t> code = {static_cast<uint16_t>(0x50C0 | (cond << 8) | dst.field)};
                Append(code, dst.ext);
                t.Place(0x1000, code);
                t.Ctx().D(1) = 0x12345678;
                for (const RegValue& r : dst.regs)
                    RegRef(t, r.reg) = r.value;
                t.RunOne();
                const uint32_t value = holds ? 0xFF : 0x00;
                if (mode == ModeDn) {
                    EXPECT_EQ(t.Ctx().D(1), 0x12345600u | value);
                    EXPECT_TRUE(t.Calls().empty());
                } else {
                    // The log must hold just the byte write, so a read before the write would fail
                    // here.
                    const std::vector<HookCall> calls = {{'W', 1, 0x3000, value}};
                    EXPECT_EQ(t.Calls(), calls);
                }
                for (const RegValue& r : dst.after)
                    EXPECT_EQ(RegRef(t, r.reg), r.value);
                EXPECT_EQ(t.Flags(), flags);
                EXPECT_EQ(t.CyclesCharged(), kSccCycles[mode]);
            }
        }
    }
}

// The condition is tested first, and when it holds the counter isn't touched. Otherwise the low
// word is decremented, and the branch is taken unless it passed from 0 to 0xFFFF.
TEST(DbccConditions, EveryConditionTestsBeforeCounting) {
    TestCpu t;
    const M68kContext fresh = t.Ctx();
    for (unsigned cond = 0; cond < 16; ++cond) {
        for (unsigned bits = 0; bits < 32; ++bits) {
            // The low words cover a loop that goes on and one that runs out; 0x7777 above them
            // would show a borrow leaving the 16-bit counter.
            for (const uint32_t count : {0x77770005u, 0x77770000u}) {
                SCOPED_TRACE(testing::Message()
                             << "condition " << cond << " flags " << bits << " count " << count);
                t.Ctx() = fresh;
                const uint8_t flags = FlagCombination(bits);
                t.SetFlags(flags);
                const bool holds = M68kTestCondition(t.Cpu(), cond);
                // The displacement is added to the address of its own word, so the target is
                // 0x1002 + 0x100 = 0x1102.
                t.Place(0x1000, {static_cast<uint16_t>(0x50C8 | (cond << 8) | 5), 0x0100}); // DBcc D5,*+0x102
                t.Ctx().D(5) = count;
                t.RunOne();
                const bool branches = !holds && count != 0x77770000u;
                EXPECT_EQ(t.Ctx().D(5), holds ? count : count == 0x77770000u ? 0x7777FFFFu : 0x77770004u);
                EXPECT_EQ(t.Ctx().Pc, branches ? 0x1102u : 0x1004u);
                // Both ways out of the loop, condition true and counter expired, cost 14 cycles;
                // only the taken branch costs 10.
                EXPECT_EQ(t.CyclesCharged(), branches ? 10 : 14);
                EXPECT_EQ(t.Flags(), flags);
            }
        }
    }
}

// ADDQ and SUBQ each have 8 quick values times 50 byte operands, or 58 for words and longs where
// An is allowed. Scc has 16 conditions times 50 operands, DBcc 16 times 8 registers: 2 x 1328 +
// 800 + 128 = 3584.
TEST(QuickDecoding, LineFiveHasTheMc68000Encodings) {
    // ADDQ/SUBQ 400 + 464 + 464 each, Scc 800, DBcc 128.
    EXPECT_EQ(DefinedOpcodes(0x5000, 0x5FFF), 3584);
}

} // namespace
