// The core's spine: the run loop and its budget, R, reset, prefix dispatch, interrupts and the EI delay,
// HALT, and fetch that never leaves the memory block.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/z80/z80_test_fixture.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

using Call = Z80HookCall;
constexpr uint16_t kStart = Z80TestMachine::kCodeStart;

// R steps since the stored value was `before` (the stored byte counts in twos).
int RSteps(uint8_t before) {
    return static_cast<uint8_t>(Z80Context.R - before) / 2;
}
uint16_t Pc() {
    return static_cast<uint16_t>(Z80Context.Pc);
}

// ---- run loop --------------------------------------------------------------------------------------------

TEST(Z80RunLoop, NegativeBudgetRunsNothingAndAcceptsNothing) {
    Z80TestMachine m;
    m.Ctx().Iff1 = 1;
    m.Ctx().InterruptLines = Z80IrqLine | Z80IrqClearOnAccept;
    m.Ctx().CycleBudget = -1;
    Z80Run();
    EXPECT_EQ(Pc(), kStart);
    EXPECT_EQ(m.Ctx().CycleBudget, -1);
    EXPECT_EQ(m.Ctx().SP, 0xF000u);
    EXPECT_EQ(m.Ctx().InterruptLines, Z80IrqLine | Z80IrqClearOnAccept);
}

TEST(Z80RunLoop, ZeroBudgetRunsExactlyOneInstruction) {
    Z80TestMachine m;
    m.Place(kStart, {0x01, 0x34, 0x12, 0x00}); // LD BC,0x1234; NOP
    EXPECT_EQ(m.RunOne(), 10);
    EXPECT_EQ(m.Ctx().BC, 0x1234u);
    EXPECT_EQ(Pc(), kStart + 3);
}

TEST(Z80RunLoop, LastInstructionOverrunsAndTheNextSlicePaysItOff) {
    Z80TestMachine m; // memory is all NOPs
    m.Run(10);
    EXPECT_EQ(Pc(), kStart + 3);
    EXPECT_EQ(m.Ctx().CycleBudget, -2);
    m.Run(2); // 0 left: one more NOP
    EXPECT_EQ(Pc(), kStart + 4);
    EXPECT_EQ(m.Ctx().CycleBudget, -4);
}

TEST(Z80RunLoop, PrefixChargesBeforeItsInstructionRuns) {
    Z80TestMachine m;
    m.Place(kStart, {0xED, 0x00});
    m.Run(2);
    EXPECT_EQ(Pc(), kStart + 2);
    EXPECT_EQ(m.Ctx().CycleBudget, -6);
}

// A hook sees the budget charged with every earlier instruction and the prefixes of this one.
TEST(Z80RunLoop, HookSeesBudgetBeforeTheRoutineCost) {
    Z80TestMachine m;
    m.Place(kStart, {0x00, 0xDD, 0x77, 0x00}); // NOP; LD (IX+0),A
    static int32_t seen;
    seen = 0;
    Z80HandlerTable.write8 = [](uint16_t, uint8_t) { seen = Z80Context.CycleBudget; };
    m.Run(100);
    EXPECT_EQ(seen, 100 - 4 - 4);
}

struct PrefixCase {
    const char* name;
    std::vector<uint8_t> code;
    int cost;
    int rSteps;
    int length;
};
const PrefixCase kPrefixCases[] = {
    {"nop", {0x00}, 4, 1, 1},
    {"cb_rlc_b", {0xCB, 0x00}, 8, 2, 2},
    {"ed_undefined", {0xED, 0x00}, 8, 2, 2},
    {"ed_ff", {0xED, 0xFF}, 8, 2, 2},
    {"dd_nop", {0xDD, 0x00}, 8, 2, 2},
    {"dd_dd_ld_ix", {0xDD, 0xDD, 0x21, 0x34, 0x12}, 18, 3, 5},
    {"dd_fd_ld_iy", {0xDD, 0xFD, 0x21, 0x34, 0x12}, 18, 3, 5},
    {"dd_ed_neg", {0xDD, 0xED, 0x44}, 12, 3, 3},
    {"dd_cb_rlc", {0xDD, 0xCB, 0x05, 0x06}, 23, 2, 4},
    {"fd_cb_bit", {0xFD, 0xCB, 0x05, 0x7E}, 20, 2, 4},
    {"dd_halt_first_time", {0xDD, 0x76}, 8, 2, 1},
};
class Z80Prefix : public testing::TestWithParam<PrefixCase> {};
TEST_P(Z80Prefix, CostRStepsAndLength) {
    const PrefixCase& c = GetParam();
    Z80TestMachine m;
    m.Place(kStart, c.code);
    m.Ctx().R = 0x10;
    EXPECT_EQ(m.RunOne(), c.cost);
    EXPECT_EQ(RSteps(0x10), c.rSteps);
    EXPECT_EQ(Pc(), kStart + c.length);
}
INSTANTIATE_TEST_SUITE_P(Chains, Z80Prefix, testing::ValuesIn(kPrefixCases), TaloCaseNames::CaseName());

TEST(Z80Prefix, ChainPicksTheLastIndexRegister) {
    Z80TestMachine m;
    m.Place(kStart, {0xDD, 0xFD, 0x21, 0x34, 0x12, 0xFD, 0xDD, 0x21, 0x78, 0x56});
    m.Run(18 + 18 - 1);
    EXPECT_EQ(m.Ctx().IY, 0x1234u);
    EXPECT_EQ(m.Ctx().IX, 0x5678u);
}

TEST(Z80Prefix, LongChainRunsInOneDispatchWhileTheSliceLasts) {
    Z80TestMachine m;
    std::vector<uint8_t> chain(40000, 0xDD);
    chain.push_back(0x23); // INC IX
    m.Place(kStart, chain);
    m.Run(40000 * 4 + 6 - 1);
    EXPECT_EQ(m.Ctx().CycleBudget, -1);
    EXPECT_EQ(m.Ctx().IX, 1u);
    EXPECT_EQ(Pc(), kStart + 40001);
}

// A chain longer than the address space can never end (nothing writes memory during it): it is cut
// into pieces of 65536 prefixes, so that the run still ends with its budget.
TEST(Z80Prefix, EndlessChainStillEndsTheRun) {
    for (auto map : {Z80TestMachine::Map::Flat64K, Z80TestMachine::Map::Ram8K}) {
        Z80TestMachine m(map);
        for (size_t i = 0; i < m.MemorySize(); ++i)
            m.Memory()[i] = i & 1 ? 0xFD : 0xDD;
        m.Ctx().Pc = 0;
        m.Run(1000000);
        EXPECT_LT(m.Ctx().CycleBudget, 0);
        EXPECT_GT(m.Ctx().CycleBudget, -4 * 0x10000 - 4);
    }
}

TEST(Z80Prefix, DdHaltRepeatsAtTheHaltByte) {
    Z80TestMachine m;
    m.Place(kStart, {0xDD, 0x76});
    EXPECT_EQ(m.RunOne(), 8);
    EXPECT_EQ(Pc(), kStart + 1);
    EXPECT_EQ(m.RunOne(), 4);
    EXPECT_EQ(Pc(), kStart + 1);
}

TEST(Z80Prefix, DdLdirPaysThePrefixOnce) {
    Z80TestMachine m;
    m.Place(kStart, {0xDD, 0xED, 0xB0});
    m.Ctx().BC = 2;
    m.Ctx().HL = 0x4000;
    m.Ctx().DE = 0x5000;
    EXPECT_EQ(m.RunOne(), 25);
    EXPECT_EQ(Pc(), kStart + 1);
    EXPECT_EQ(m.RunOne(), 16);
    EXPECT_EQ(Pc(), kStart + 3);
}

// ---- R ---------------------------------------------------------------------------------------------------

TEST(Z80Refresh, LdRaKeepsBitSevenAndWrapsTheLowSeven) {
    {
        Z80TestMachine m;
        m.Place(kStart, {0xED, 0x4F, 0x00, 0x00});
        m.SetA(0x7F);
        m.Run(9 + 4 + 1);
        EXPECT_EQ(m.Ctx().R, 0x02); // stored rotated: R = 0x01
    }
    {
        Z80TestMachine m;
        m.Place(kStart, {0xED, 0x4F, 0x00});
        m.SetA(0xFF);
        m.Run(9 + 1);
        EXPECT_EQ(m.Ctx().R, 0x01); // R = 0x80
    }
}

TEST(Z80Refresh, LdAReadsBackTheTwoFetchesOfItself) {
    Z80TestMachine m;
    m.Place(kStart, {0xED, 0x4F, 0xED, 0x5F});
    m.SetA(0x85);
    m.Run(9 + 1);
    EXPECT_EQ(m.A(), 0x87);
}

TEST(Z80Reset, SetsTheResetRegistersAndKeepsTheRest) {
    Z80TestMachine m;
    Z80ContextRecord& c = m.Ctx();
    c.InterruptMode = 2;
    c.I = 0x12;
    c.R = 0x34;
    c.BC = 0x5678;
    c.Iff1 = c.Iff2 = 1;
    c.InterruptLines = 0x33;
    c.CycleBudget = 77;
    Z80Reset();
    EXPECT_EQ(c.AF, 0xFFFFu);
    EXPECT_EQ(c.SP, 0xFFFFu);
    EXPECT_EQ(c.Pc, 0u);
    EXPECT_EQ(c.Iff1 | c.Iff2 | c.InterruptLines, 0);
    EXPECT_EQ(c.InterruptMode, 2);
    EXPECT_EQ(c.I, 0x12);
    EXPECT_EQ(c.R, 0x34);
    EXPECT_EQ(c.BC, 0x5678u);
    EXPECT_EQ(c.CycleBudget, 77);
}

// ---- interrupts ------------------------------------------------------------------------------------------

TEST(Z80Interrupt, IrqPushesTheNextAddressAndEntersAt38InEveryMode) {
    for (uint8_t mode : {0, 1, 2}) {
        Z80TestMachine m;
        m.Ctx().InterruptMode = mode;
        m.Ctx().I = 0x80;
        m.Ctx().Iff1 = m.Ctx().Iff2 = 1;
        m.Ctx().InterruptLines = Z80IrqLine | Z80IrqClearOnAccept;
        EXPECT_EQ(m.RunOne(), 4); // acceptance is free; the NOP at 0x38 is charged
        EXPECT_EQ(Pc(), 0x0039);
        EXPECT_EQ(m.Calls(), (std::vector<Call>{{'W', 0xEFFE, kStart}}));
        EXPECT_EQ(m.Ctx().Iff1 | m.Ctx().Iff2, 0);
        EXPECT_EQ(m.Ctx().InterruptLines, Z80IrqClearOnAccept);
    }
}

TEST(Z80Interrupt, NmiWinsAndTheIrqWaits) {
    Z80TestMachine m;
    m.Ctx().Iff1 = m.Ctx().Iff2 = 1;
    m.Ctx().InterruptLines = 0x33;
    m.RunOne();
    EXPECT_EQ(Pc(), 0x0067);
    EXPECT_EQ(m.Ctx().Iff1, 0);
    EXPECT_EQ(m.Ctx().Iff2, 1);
    EXPECT_EQ(m.Ctx().InterruptLines, 0x31);
    m.RunOne();
    EXPECT_EQ(Pc(), 0x0068); // Iff1 is 0: the IRQ stays pending
    EXPECT_EQ(m.Ctx().InterruptLines, 0x31);
}

TEST(Z80Interrupt, RetnRestoresIff1AndRetiDoesNot) {
    for (uint8_t second : {0x45, 0x4D}) {
        Z80TestMachine m;
        m.Place(0x0066, {0xED, second});
        m.Ctx().Iff1 = m.Ctx().Iff2 = 1;
        m.Ctx().InterruptLines = Z80NmiLine | Z80NmiClearOnAccept;
        EXPECT_EQ(m.RunOne(), 14);
        EXPECT_EQ(Pc(), kStart);
        EXPECT_EQ(m.Ctx().Iff1, second == 0x45 ? 1 : 0);
        EXPECT_EQ(m.Ctx().Iff2, 1);
    }
}

TEST(Z80Interrupt, NmiWithoutItsClearBitRepeatsAtEveryDispatch) {
    Z80TestMachine m;
    m.Ctx().InterruptLines = Z80NmiLine;
    m.Run(7); // two dispatches run a NOP each, a third accepts once more and ends the run
    EXPECT_EQ(m.Ctx().SP, 0xF000u - 6);
    EXPECT_EQ(Pc(), 0x0066);
    EXPECT_EQ(m.Ctx().InterruptLines, Z80NmiLine);
}

TEST(Z80Interrupt, EiDelaysTheCheckByOneInstruction) {
    Z80TestMachine m;
    m.Place(kStart, {0xFB, 0x76}); // EI; HALT
    m.Ctx().InterruptLines = Z80IrqLine | Z80IrqClearOnAccept;
    m.Run(4 + 1); // EI, then the HALT once without a check, then the IRQ at the dispatch that ends the run
    EXPECT_EQ(Pc(), 0x0038);
    EXPECT_EQ(m.Ctx().CycleBudget, -3);
    EXPECT_EQ(m.Calls(), (std::vector<Call>{{'W', 0xEFFE, kStart + 2}})); // past the HALT
    EXPECT_EQ(m.Ctx().InterruptLines, Z80IrqClearOnAccept);
}

TEST(Z80Interrupt, EiTwiceDelaysTwice) {
    Z80TestMachine m;
    m.Place(kStart, {0xFB, 0xFB, 0x00});
    m.Ctx().InterruptLines = Z80IrqLine | Z80IrqClearOnAccept;
    m.Run(4 + 4 + 4 - 1);
    EXPECT_EQ(Pc(), 0x0038);
    EXPECT_EQ(m.Calls(), (std::vector<Call>{{'W', 0xEFFE, kStart + 3}}));
}

// A slice whose budget ends right after EI: the instruction after it still runs before any request is
// taken, in the next run; the NMI waits as the IRQ does.
TEST(Z80Interrupt, EiAtTheEndOfASliceDelaysTheCheckIntoTheNextRun) {
    for (const uint8_t lines : {Z80IrqLine | Z80IrqClearOnAccept, Z80NmiLine | Z80NmiClearOnAccept}) {
        Z80TestMachine m;
        m.Place(kStart, {0x00, 0xFB, 0x00, 0x00}); // NOP; EI; NOP; NOP
        m.Run(4 + 1);                              // the NOP, then EI overruns: the slice ends after it
        ASSERT_EQ(Pc(), kStart + 2);
        m.Ctx().InterruptLines = lines; // raised between the runs, as a machine does at a line
        m.Run(3 + 1);                   // pays off the overrun: one NOP, then the request
        EXPECT_EQ(Pc(), lines & Z80NmiLine ? 0x0066 : 0x0038) << int{lines};
        EXPECT_EQ(m.Calls(), (std::vector<Call>{{'W', 0xEFFE, kStart + 3}})) << int{lines};
    }
}

TEST(Z80Interrupt, ResetDropsTheDelayOfAnEiThatEndedASlice) {
    Z80TestMachine m;
    m.Place(kStart, {0xFB});
    m.RunOne();
    Z80Reset();
    m.Ctx().SP = 0xF000;
    m.Ctx().InterruptLines = Z80NmiLine | Z80NmiClearOnAccept;
    m.RunOne(); // the NMI first, then one instruction of its routine
    EXPECT_EQ(Pc(), 0x0067);
    EXPECT_EQ(m.Calls(), (std::vector<Call>{{'W', 0xEFFE, 0x0000}}));
}

TEST(Z80Interrupt, LevelIrqWithInterruptsOffLeavesTheHaltRepeating) {
    Z80TestMachine m;
    m.Place(kStart, {0x76});
    m.Ctx().InterruptLines = Z80IrqLine;
    m.Ctx().R = 0;
    m.Run(40 - 1);
    EXPECT_EQ(Pc(), kStart);
    EXPECT_EQ(RSteps(0), 10);
    EXPECT_EQ(m.Ctx().CycleBudget, -1);
    EXPECT_EQ(m.Ctx().InterruptLines, Z80IrqLine);
}

TEST(Z80Interrupt, AcceptedAtTheDispatchThatEndsTheRun) {
    Z80TestMachine m;
    m.Ctx().Iff1 = 1;
    m.Place(kStart, {0xD3, 0x00}); // OUT (0),A: the device raises the IRQ
    m.OnPortOut = [](uint16_t, uint8_t) { Z80Context.InterruptLines = Z80IrqLine | Z80IrqClearOnAccept; };
    m.Run(11 - 1);
    EXPECT_EQ(Pc(), 0x0038);
    EXPECT_EQ(m.Ctx().CycleBudget, -1);
    EXPECT_EQ(m.Calls().back(), (Call{'W', 0xEFFE, kStart + 2}));
}

TEST(Z80Interrupt, PushWrapsTheStackPointer) {
    Z80TestMachine m;
    m.Ctx().SP = 0x0001;
    m.Ctx().InterruptLines = Z80NmiLine | Z80NmiClearOnAccept;
    m.Place(kStart, {0x00});
    m.Ctx().Pc = 0x1234;
    m.RunOne();
    EXPECT_EQ(m.Ctx().SP, 0xFFFFu);
    EXPECT_EQ(m.Byte(0xFFFF), 0x34);
    EXPECT_EQ(m.Byte(0x0000), 0x12);
}

TEST(Z80Interrupt, BlockTransferResumesAfterTheRoutine) {
    Z80TestMachine m;
    m.Place(kStart, {0xED, 0xB0}); // LDIR
    m.Place(0x0038, {0xFB, 0xC9}); // EI; RET
    m.Place(0x4000, {1, 2, 3});
    m.Ctx().BC = 3;
    m.Ctx().HL = 0x4000;
    m.Ctx().DE = 0x5000;
    m.RunOne();
    m.Ctx().InterruptLines = Z80IrqLine | Z80IrqClearOnAccept;
    m.Ctx().Iff1 = 1;
    m.RunOne();
    EXPECT_EQ(m.Byte(0xEFFE), kStart & 0xFF); // the ED prefix's address
    EXPECT_EQ(m.Byte(0xEFFF), kStart >> 8);
    m.RunTo(kStart + 2);
    EXPECT_EQ(m.Ctx().BC, 0u);
    EXPECT_EQ(m.Byte(0x5002), 3);
}

// ---- fetch stays inside the block ------------------------------------------------------------------------

struct EdgeCase {
    const char* name;
    Z80TestMachine::Map map;
    uint16_t at;               // where the code is placed and run from
    std::vector<uint8_t> code; // placed at `at`, wrapping through the map
    uint16_t stop;             // run until PC reaches this
    uint32_t bcAfter;
};
constexpr auto kFlat = Z80TestMachine::Map::Flat64K;
constexpr auto kRam8K = Z80TestMachine::Map::Ram8K;
const EdgeCase kEdgeCases[] = {
    // JR forward from near the top wraps to low memory; the 8 KB RAM wraps at its mirror.
    {"flat_jr_over_the_top", kFlat, 0xFFF0, {0x18, 0x7F}, 0x0071, 0},
    {"ram8k_jr_over_the_end", kRam8K, 0x1FF0, {0x18, 0x7F}, 0x0071, 0},
    // JR back from the bottom.
    {"flat_jr_below_zero", kFlat, 0x0002, {0x18, 0x80}, 0xFF84, 0},
    {"ram8k_jr_below_zero", kRam8K, 0x0002, {0x18, 0x80}, 0x1F84, 0},
    // DJNZ the same way.
    {"flat_djnz_below_zero", kFlat, 0x0000, {0x10, 0x80}, 0xFF82, 0xFF00},
    {"ram8k_djnz_over_the_end", kRam8K, 0x1FFE, {0x10, 0x7F}, 0x007F, 0xFF00},
    // Straight-line code runs off the end of the block, also in the middle of an instruction.
    {"flat_run_off_the_top", kFlat, 0xFFFE, {0x00, 0x00, 0x01, 0x34, 0x12}, 0x0003, 0x1234},
    {"flat_operand_straddles", kFlat, 0xFFFE, {0x01, 0x34, 0x12}, 0x0001, 0x1234},
    {"ram8k_operand_straddles", kRam8K, 0x1FFE, {0x01, 0x34, 0x12}, 0x0001, 0x1234},
    {"flat_indexed_straddles", kFlat, 0xFFFE, {0xDD, 0xCB, 0x00, 0xC6}, 0x0002, 0},
    {"flat_prefix_chain_straddles",
     kFlat,
     0xFFFC,
     {0xDD, 0xFD, 0xDD, 0xFD, 0x01, 0x34, 0x12},
     0x0003,
     0x1234},
    {"flat_ed_after_dd_straddles", kFlat, 0xFFFD, {0xDD, 0xED, 0x4B, 0x00, 0x08}, 0x0002, 0x1234},
    {"ram8k_jp_straddles", kRam8K, 0x1FFF, {0xC3, 0x00, 0x10}, 0x1000, 0},
    {"flat_call_straddles", kFlat, 0xFFFE, {0xCD, 0x00, 0x10}, 0x1000, 0},
    // A page edge in the middle of a block changes nothing.
    {"flat_mid_block_page_edge", kFlat, 0x03FE, {0x01, 0x34, 0x12, 0x00}, 0x0402, 0x1234},
};
class Z80FetchEdge : public testing::TestWithParam<EdgeCase> {};
// Without declared pages everything goes through the hooks; with them, through the core's own windows.
void RunEdgeCase(const EdgeCase& c, bool declared) {
    Z80TestMachine m(c.map);
    if (declared) m.DeclarePages();
    m.Place(c.at, c.code);
    m.Place(0x0800, {0x34, 0x12});
    m.Ctx().Pc = c.at;
    m.RunTo(c.stop, 100000);
    EXPECT_EQ(Pc(), c.stop);
    EXPECT_EQ(m.Ctx().BC, c.bcAfter);
}
TEST_P(Z80FetchEdge, StaysInsideTheBlock) {
    RunEdgeCase(GetParam(), false);
}
TEST_P(Z80FetchEdge, StaysInsideTheBlockWithDeclaredPages) {
    RunEdgeCase(GetParam(), true);
}
INSTANTIATE_TEST_SUITE_P(Blocks, Z80FetchEdge, testing::ValuesIn(kEdgeCases), TaloCaseNames::CaseName());

TEST(Z80FetchEdge, CallAcrossTheTopPushesTheWrappedReturnAddress) {
    Z80TestMachine m;
    m.Place(0xFFFE, {0xCD, 0x00, 0x10}); // CALL 0x1000 ends at 0x0001
    m.Ctx().Pc = 0xFFFE;
    m.RunOne();
    EXPECT_EQ(m.Calls(), (std::vector<Call>{{'W', 0xEFFE, 0x0001}}));
}

TEST(Z80FetchEdge, HaltAtTheTopReturnsToZero) {
    Z80TestMachine m;
    m.Place(0xFFFF, {0x76});
    m.Ctx().Pc = 0xFFFF;
    m.Run(20);
    EXPECT_EQ(Pc(), 0xFFFF);
    m.Ctx().InterruptLines = Z80NmiLine | Z80NmiClearOnAccept;
    m.RunOne();
    EXPECT_EQ(m.Calls(), (std::vector<Call>{{'W', 0xEFFE, 0x0000}}));
}

TEST(Z80FetchEdge, RepeatingBlockInstructionAcrossTheTop) {
    Z80TestMachine m;
    m.Place(0xFFFF, {0xED, 0xB0}); // LDIR with its opcode at 0x0000
    m.Place(0x4000, {7, 8, 9});
    m.Ctx().Pc = 0xFFFF;
    m.Ctx().BC = 3;
    m.Ctx().HL = 0x4000;
    m.Ctx().DE = 0x5000;
    EXPECT_EQ(m.RunOne(), 21);
    EXPECT_EQ(Pc(), 0xFFFF);
    m.RunTo(0x0001);
    EXPECT_EQ(m.Byte(0x5002), 9);
    EXPECT_EQ(m.Ctx().BC, 0u);
}

// ---- long slices ------------------------------------------------------------------------------------------
// Within one long run the dispatcher leaves the window and the interrupt lines to its single budget test:
// these run many instructions per slice, where the cases above step one instruction at a time.

struct SliceEdgeCase {
    const char* name;
    Z80TestMachine::Map map;
    uint16_t at;               // where the run starts
    std::vector<uint8_t> code; // placed at `at`
    uint16_t filler;           // NOPs from here up to the block's last byte
    bool dense;                // LD BC,0x1111 in place of the NOPs
    uint16_t halt;             // where a HALT is placed (after topCode has wrapped)
    uint32_t bcAfter;
};
// Every case ends in LD BC,0x1234 with its opcode on the last byte of the block and its operand at the
// bottom.
const std::vector<uint8_t> kStraddle = {0x01, 0x34, 0x12};
const SliceEdgeCase kSliceEdgeCases[] = {
    // Sequential code through a whole page into an operand beyond the block's end.
    {"ram8k_nops_to_the_end", kRam8K, 0x1C00, {}, 0x1C00, false, 0x0002, 0x1234},
    {"flat_nops_to_the_top", kFlat, 0xFC00, {}, 0xFC00, false, 0x0002, 0x1234},
    // A relative jump forward close to the end, right after the run's first dispatch.
    {"ram8k_jr_forward_near_the_end", kRam8K, 0x1F70, {0x18, 0x7F}, 0x1FF1, false, 0x0002, 0x1234},
    {"flat_jr_forward_near_the_top", kFlat, 0xFF70, {0x18, 0x7F}, 0xFFF1, false, 0x0002, 0x1234},
    // A call into the last bytes of the block, from the start of its page.
    {"ram8k_call_near_the_end", kRam8K, 0x1C00, {0xCD, 0xF8, 0x1F}, 0x1FF8, false, 0x0002, 0x1234},
    // Three-byte loads back to back, the densest code there is, up to the end of the block.
    {"flat_dense_loads_to_the_top", kFlat, 0xFC00, {}, 0xFC00, true, 0x0002, 0x1234},
};
class Z80SliceEdge : public testing::TestWithParam<SliceEdgeCase> {};
void RunSliceEdgeCase(const SliceEdgeCase& c, bool declared) {
    Z80TestMachine m(c.map);
    if (declared) m.DeclarePages();
    const uint32_t top = c.map == kRam8K ? 0x2000 : 0x10000;
    std::vector<uint8_t> tail(top > c.filler ? top - c.filler - 1 : 0, 0x00); // up to the last byte
    if (c.dense) { // LD BC,0x1111 from the filler's start, then NOPs up to the last byte
        for (size_t i = 0; i + 3 <= tail.size(); i += 3)
            tail[i] = 0x01, tail[i + 1] = 0x11, tail[i + 2] = 0x11;
    }
    tail.insert(tail.end(), kStraddle.begin(), kStraddle.end());
    m.Place(c.filler, tail); // wraps through the map past the top
    m.Place(c.at, c.code);
    m.Place(c.halt, {0x76});
    m.Ctx().Pc = c.at;
    m.Run(100000);
    EXPECT_EQ(Pc(), c.halt);
    EXPECT_EQ(m.Ctx().BC, c.bcAfter);
}
TEST_P(Z80SliceEdge, OneLongRunStaysInsideTheBlock) {
    RunSliceEdgeCase(GetParam(), false);
}
TEST_P(Z80SliceEdge, OneLongRunStaysInsideTheBlockWithDeclaredPages) {
    RunSliceEdgeCase(GetParam(), true);
}
INSTANTIATE_TEST_SUITE_P(Blocks, Z80SliceEdge, testing::ValuesIn(kSliceEdgeCases), TaloCaseNames::CaseName());

TEST(Z80SliceInterrupt, RaisedByAPortWriteIsTakenBeforeTheNextInstruction) {
    Z80TestMachine m;
    m.Ctx().Iff1 = 1;
    m.Place(kStart, {0x00, 0x00, 0xD3, 0x00, 0x00, 0x00}); // NOP; NOP; OUT (0),A; NOP; NOP
    m.Place(0x0038, {0x76});
    m.OnPortOut = [](uint16_t, uint8_t) { Z80Context.InterruptLines = Z80IrqLine | Z80IrqClearOnAccept; };
    m.Run(1000);
    EXPECT_EQ(Pc(), 0x0038);
    EXPECT_EQ(m.Calls()[1], (Call{'W', 0xEFFE, kStart + 4}));
}

void (*gPlainWrite8)(uint16_t, uint8_t);

TEST(Z80SliceInterrupt, NmiRaisedByAMemoryWriteIsTakenBeforeTheNextInstruction) {
    Z80TestMachine m;
    gPlainWrite8 = Z80HandlerTable.write8;
    Z80HandlerTable.write8 = [](uint16_t address, uint8_t value) {
        gPlainWrite8(address, value);
        if (address == 0x8000) Z80Context.InterruptLines |= Z80NmiLine | Z80NmiClearOnAccept;
    };
    m.Ctx().HL = 0x7FFF;
    m.Place(kStart, {0x00, 0x75, 0x23, 0x75, 0x00, 0x00}); // NOP; LD (HL),L; INC HL; LD (HL),L; NOP
    m.Place(0x0066, {0x76});
    m.Run(1000);
    EXPECT_EQ(Pc(), 0x0066);
    EXPECT_EQ(m.Calls().back(), (Call{'W', 0xEFFE, kStart + 4}));
}

TEST(Z80SliceInterrupt, IrqRaisedUnderDiWaitsForEiAndOneMoreInstruction) {
    Z80TestMachine m;
    // DI; OUT (0),A; NOP; NOP; EI; NOP; NOP
    m.Place(kStart, {0xF3, 0xD3, 0x00, 0x00, 0x00, 0xFB, 0x00, 0x00});
    m.Place(0x0038, {0x76});
    m.OnPortOut = [](uint16_t, uint8_t) { Z80Context.InterruptLines = Z80IrqLine; };
    m.Run(1000);
    EXPECT_EQ(Pc(), 0x0038);
    EXPECT_EQ(m.Calls().back(), (Call{'W', 0xEFFE, kStart + 7}));
}

// ---- declared pages --------------------------------------------------------------------------------------
// Pages that a machine declares plain go straight to memory; everything else, and every word across a page
// end, still goes through the hooks, with the budget and the interrupt lines as the hooks leave them.

// Block copy across a page edge, a word across a page end, read-modify-write, the stack, calls, ports, an
// indexed bit instruction and a relative jump back; the port write raises an IRQ whose routine returns.
const std::vector<uint8_t> kPagesProgram = {
    0x21, 0x00, 0x40,       // 0100 LD HL,0x4000
    0x11, 0xFE, 0x43,       // 0103 LD DE,0x43FE
    0x01, 0x08, 0x00,       // 0106 LD BC,8
    0xED, 0xB0,             // 0109 LDIR
    0x22, 0xFF, 0x47,       // 010B LD (0x47FF),HL
    0x2A, 0xFF, 0x47,       // 010E LD HL,(0x47FF)
    0x34,                   // 0111 INC (HL)
    0xE5,                   // 0112 PUSH HL
    0xCD, 0x00, 0x02,       // 0113 CALL 0x0200
    0xE1,                   // 0116 POP HL
    0xD3, 0x10,             // 0117 OUT (0x10),A
    0xDB, 0x10,             // 0119 IN A,(0x10)
    0xDD, 0x21, 0x00, 0x40, // 011B LD IX,0x4000
    0xDD, 0x34, 0x05,       // 011F INC (IX+5)
    0xDD, 0xCB, 0x05, 0xC6, // 0122 SET 0,(IX+5)
    0x18, 0xD8,             // 0126 JR 0x0100
};
const std::vector<uint8_t> kPagesSubroutine = {0xED, 0x6F, 0xE3, 0xE3, 0xC9}; // RLD; EX (SP),HL twice; RET
const std::vector<uint8_t> kPagesIrqRoutine = {0xF5, 0xF1, 0xFB, 0xED, 0x4D}; // PUSH AF; POP AF; EI; RETI

void LoadPagesProgram(Z80TestMachine& m) {
    m.Place(kStart, kPagesProgram);
    m.Place(0x0200, kPagesSubroutine);
    m.Place(0x0038, kPagesIrqRoutine);
    for (int i = 0; i < 16; ++i)
        m.Byte(static_cast<uint16_t>(0x4000 + i)) = static_cast<uint8_t>(i * 37 + 5);
    m.Ctx().Iff1 = m.Ctx().Iff2 = 1;
    m.OnPortOut = [](uint16_t, uint8_t) { Z80Context.InterruptLines = Z80IrqLine | Z80IrqClearOnAccept; };
    m.OnPortIn = [](uint16_t port) { return static_cast<uint8_t>(port + Z80Context.CycleBudget); };
}

std::vector<Call> PortCalls(const std::vector<Call>& calls) {
    std::vector<Call> ports;
    for (const Call& call : calls)
        if (call.Kind == 'I' || call.Kind == 'O') ports.push_back(call);
    return ports;
}

std::string Describe(const Z80ContextRecord& c) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "AF %04X BC %04X DE %04X HL %04X IX %04X IY %04X PC %04X SP %04X alt %04X %04X %04X %04X "
                  "iff %d%d im %d I %02X R %02X lines %02X budget %d",
                  c.AF, c.BC, c.DE, c.HL, c.IX, c.IY, c.Pc, c.SP, c.AltAF, c.AltBC, c.AltDE, c.AltHL, c.Iff1,
                  c.Iff2, c.InterruptMode, c.I, c.R, c.InterruptLines, c.CycleBudget);
    return text;
}

struct PagesRun {
    std::vector<std::string> states; // after every slice
    std::vector<uint8_t> memory;
    std::vector<Call> ports;
};

PagesRun RunPagesProgram(bool declared) {
    Z80TestMachine m;
    if (declared) m.DeclarePages();
    LoadPagesProgram(m);
    PagesRun run;
    for (int slice : {0, 7, 1, 100, 23, 1000, 3, 5000, 40, 20000}) {
        m.Run(slice);
        run.states.push_back(Describe(m.Ctx()));
    }
    run.memory.assign(m.Memory(), m.Memory() + m.MemorySize());
    run.ports = PortCalls(m.Calls());
    return run;
}

TEST(Z80DeclaredPages, RunAsThroughTheHooksSliceBySlice) {
    const PagesRun hooks = RunPagesProgram(false);
    const PagesRun pages = RunPagesProgram(true);
    EXPECT_EQ(pages.states, hooks.states);
    EXPECT_TRUE(pages.memory == hooks.memory);
    EXPECT_EQ(pages.ports, hooks.ports);
    EXPECT_GT(hooks.ports.size(), 20u);
}

TEST(Z80DeclaredPages, OnlyPortsAndWordsAcrossAPageEndReachTheHooks) {
    Z80TestMachine m;
    m.DeclarePages();
    LoadPagesProgram(m);
    m.Ctx().Iff1 = m.Ctx().Iff2 = 0;
    m.RunTo(0x0119);
    EXPECT_EQ(m.Calls(),
              (std::vector<Call>{{'W', 0x47FF, 0x4008}, {'R', 0x47FF, 0x4008}, {'O', 0x0210, 0x02}}));
}

TEST(Z80DeclaredPages, WritesToARomPageAreDropped) {
    Z80TestMachine m;
    m.DeclarePages();
    Z80MemoryPages.Write[0x0400 / Z80AddressPage] = Z80WriteSink;
    m.Byte(0x0500) = 0x11;
    m.Byte(0x07FE) = 0x22;
    m.Ctx().SP = 0x0800;
    m.Ctx().HL = 0x0500;
    // LD A,0x55; LD (0x0500),A; LD (HL),A; INC (HL); PUSH HL; LD B,(HL)
    m.Place(kStart, {0x3E, 0x55, 0x32, 0x00, 0x05, 0x77, 0x34, 0xE5, 0x46});
    m.RunTo(kStart + 9);
    EXPECT_EQ(m.Byte(0x0500), 0x11);
    EXPECT_EQ(m.Byte(0x07FE), 0x22);
    EXPECT_EQ(m.Ctx().BC >> 8, 0x11u);
    EXPECT_EQ(m.Ctx().SP, 0x07FEu);
    EXPECT_TRUE(m.Calls().empty());
}

// A machine's I/O page: not declared, so its hook runs, and what the hook does to the budget and the
// interrupt lines takes effect after the instruction, within one long slice.
void UndeclareIoPage() {
    Z80MemoryPages.Read[0x7C00 / Z80AddressPage] = nullptr;
    Z80MemoryPages.Write[0x7C00 / Z80AddressPage] = nullptr;
}

TEST(Z80DeclaredPages, HookThatEndsTheRunStopsItAfterItsInstruction) {
    Z80TestMachine m;
    static int32_t seen;
    gPlainWrite8 = Z80HandlerTable.write8;
    Z80HandlerTable.write8 = [](uint16_t address, uint8_t value) {
        gPlainWrite8(address, value);
        seen = Z80Context.CycleBudget;
        if (address == 0x7F11) Z80Context.CycleBudget = -1; // the bus taken away, as the Genesis does
    };
    m.DeclarePages();
    UndeclareIoPage();
    m.Place(kStart, {0x00, 0x32, 0x11, 0x7F, 0x00, 0x00}); // NOP; LD (0x7F11),A; NOP; NOP
    m.Run(1000);
    EXPECT_EQ(seen, 1000 - 4);
    EXPECT_EQ(Pc(), kStart + 4);
    EXPECT_EQ(m.Ctx().CycleBudget, -1 - 13);
}

TEST(Z80DeclaredPages, NmiRaisedByAnIoPageWriteIsTakenBeforeTheNextInstruction) {
    Z80TestMachine m;
    gPlainWrite8 = Z80HandlerTable.write8;
    Z80HandlerTable.write8 = [](uint16_t address, uint8_t value) {
        gPlainWrite8(address, value);
        if (address == 0x7F11) Z80Context.InterruptLines |= Z80NmiLine | Z80NmiClearOnAccept;
    };
    m.DeclarePages();
    UndeclareIoPage();
    m.Place(kStart, {0x00, 0x32, 0x11, 0x7F, 0x00, 0x00}); // NOP; LD (0x7F11),A; NOP; NOP
    m.Place(0x0066, {0x76});
    m.Run(1000);
    EXPECT_EQ(Pc(), 0x0066);
    EXPECT_EQ(m.Byte(0xEFFE) | m.Byte(0xEFFF) << 8, kStart + 4);
    EXPECT_EQ(m.Calls(), (std::vector<Call>{{'w', 0x7F11, 0}}));
}

// An instruction that ends exactly at the end of the RAM: the program counter it leaves is the hook's own
// address for that byte, the start of the RAM, as without declared pages.
TEST(Z80DeclaredPages, RunEndingAtTheEndOfTheRamGivesTheWrappedAddress) {
    Z80TestMachine m(kRam8K);
    m.DeclarePages();
    m.Place(0x1FFC, {0xDD, 0x21, 0x34, 0x12}); // LD IX,0x1234
    m.Ctx().Pc = 0x1FFC;
    EXPECT_EQ(m.RunOne(), 14);
    EXPECT_EQ(Pc(), 0x0000);
    EXPECT_EQ(m.Ctx().IX, 0x1234u);
}

// R's bit 7, set by LD R,A, stays while the low seven bits count a thousand fetches over a page edge, a
// port hook and runs of every length.
TEST(Z80DeclaredPages, RKeepsBitSevenAcrossRunsAndHooks) {
    for (int slice : {13, 1000000}) {
        Z80TestMachine m;
        m.DeclarePages();
        std::vector<uint8_t> code = {0x3E, 0x80, 0xED, 0x4F}; // LD A,0x80; LD R,A
        code.insert(code.end(), 1000, 0x00);
        code.insert(code.end(), {0xD3, 0x00, 0xED, 0x5F, 0x76}); // OUT (0),A; LD A,R; HALT
        m.Place(kStart, code);
        const uint16_t halt = static_cast<uint16_t>(kStart + code.size() - 1);
        for (int i = 0; i < 1000 && Pc() != halt; ++i)
            m.Run(slice);
        EXPECT_EQ(Pc(), halt);
        EXPECT_EQ(m.A(), 0x80 | ((1000 + 1 + 2) & 0x7F)) << "slices of " << slice;
    }
}

TEST(Z80DeclaredPages, PagesOfOtherHooksAreDropped) {
    Z80TestMachine m;
    m.DeclarePages();
    static int reads;
    reads = 0;
    Z80HandlerTable.read8 = [](uint16_t) -> uint8_t { return static_cast<uint8_t>(++reads); };
    m.Place(kStart, {0x3A, 0x00, 0x40}); // LD A,(0x4000)
    m.RunOne();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(m.A(), 1);
    EXPECT_EQ(Z80MemoryPages.Read[0], nullptr);
}

} // namespace
