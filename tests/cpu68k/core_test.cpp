// The core's spine: run loop and costs, SR and flags, reset, exceptions and interrupts, effective
// addresses, conditions, and fetch that never leaves its block.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu68k/m68k_internal.h"
#include "tests/cpu68k/test_cpu.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

constexpr uint16_t kNop = 0x4E71;

std::vector<uint16_t> Nops(int n) {
    return std::vector<uint16_t>(n, kNop);
}

// ---- run loop --------------------------------------------------------------------------------------

TEST(M68kRunLoop, ZeroCounterRunsExactlyOneInstruction) {
    TestCpu t;
    t.Place(0x1000, Nops(4));
    t.RunOne();
    EXPECT_EQ(t.Ctx().Pc, 0x1002u);
    EXPECT_EQ(t.Counter(), -4 * 65536);
}

TEST(M68kRunLoop, NegativeCounterRunsNothing) {
    TestCpu t;
    t.Place(0x1000, Nops(4));
    t.Ctx().CycleCounter = -1;
    M68kRun(t.Cpu());
    EXPECT_EQ(t.Ctx().Pc, 0x1000u);
    EXPECT_EQ(t.Counter(), -1);
}

struct BudgetCase {
    const char* name;
    bool sub;
    int nopsRun;
    int32_t counterAfter;
};
const BudgetCase kBudgetCases[] = {
    // 8 main-CPU cycles: the main instance runs three 4-cycle NOPs, the sub instance four.
    {"main", false, 3, -262144},
    {"sub", true, 4, -118032},
};
class M68kBudget : public testing::TestWithParam<BudgetCase> {};
TEST_P(M68kBudget, LastInstructionOverruns) {
    const BudgetCase& c = GetParam();
    TestCpu t(c.sub ? M68kSubCpu : M68kMainCpu);
    t.Place(0x1000, Nops(8));
    t.Ctx().CycleCounter = 524288;
    M68kRun(t.Cpu());
    EXPECT_EQ(t.Counter(), c.counterAfter);
    EXPECT_EQ(t.Ctx().Pc, 0x1000u + 2 * c.nopsRun);
}
INSTANTIATE_TEST_SUITE_P(Instances, M68kBudget, testing::ValuesIn(kBudgetCases), TaloCaseNames::CaseName());

TEST(M68kRunLoop, OverrunIsPaidByTheNextSlice) {
    TestCpu t;
    t.Place(0x1000, Nops(8));
    t.Ctx().CycleCounter = 2 * 65536; // one NOP, overrun by 2 cycles
    M68kRun(t.Cpu());
    EXPECT_EQ(t.Counter(), -2 * 65536);
    t.Ctx().CycleCounter += 2 * 65536; // pays off the overrun exactly: one more NOP
    M68kRun(t.Cpu());
    EXPECT_EQ(t.Ctx().Pc, 0x1004u);
}

TEST(M68kRunLoop, HeldBusEndsRunBeforeAnything) {
    TestCpu t;
    t.Place(0x1000, Nops(4));
    t.Ctx().CycleCounter = 100 * 65536;
    t.Ctx().PendingInterrupts = 0x80 | 0x40; // the held bus wins over a pending level
    t.SetSr(0x2000);
    M68kRun(t.Cpu());
    EXPECT_EQ(t.Counter(), -1);
    EXPECT_EQ(t.Ctx().Pc, 0x1000u);
    EXPECT_EQ(t.Ctx().PendingInterrupts, 0xC0);
}

// A write hook that holds the bus in the middle of an instruction, as a DMA start does.
void (*gRealWrite16)(uint32_t, uint16_t);
void HoldingWrite16(uint32_t a, uint16_t v) {
    gRealWrite16(a, v);
    M68kMainCpu.Context.PendingInterrupts |= 0x80;
}

TEST(M68kRunLoop, BusHeldByAHookEndsRunAfterTheInstructionUncharged) {
    TestCpu t;
    gRealWrite16 = t.Cpu().Handlers.write16;
    t.Cpu().Handlers.write16 = HoldingWrite16;
    t.PokeLong(0x10, 0x2000); // illegal-instruction vector; the frame's SR write holds the bus
    t.Place(0x1000, {0x4AFC});
    t.Place(0x2000, Nops(2));
    t.Ctx().CycleCounter = 100 * 65536;
    M68kRun(t.Cpu());
    EXPECT_EQ(t.Counter(), -1);
    EXPECT_EQ(t.Ctx().Pc, 0x2000u);
}

// ---- SR and flags ----------------------------------------------------------------------------------

struct FlagsCase {
    uint8_t flags;
    uint8_t srLow;
};
const FlagsCase kFlagsCases[] = {
    {0, 0x00},
    {M68kFlagC, 0x01},
    {M68kFlagV, 0x02},
    {M68kFlagZ, 0x04},
    {M68kFlagN, 0x08},
    {M68kFlagX, 0x10},
    {M68kFlagC | M68kFlagV | M68kFlagZ | M68kFlagN | M68kFlagX, 0x1F},
};

TEST(M68kFlags, PackAndUnpackMapEveryCode) {
    for (const FlagsCase& c : kFlagsCases) {
        TestCpu t;
        t.SetFlags(c.flags);
        M68kPackFlags(t.Cpu());
        EXPECT_EQ(t.Ctx().Sr, 0x2700 | c.srLow) << int(c.flags);
        t.SetFlags(0);
        t.Ctx().Sr = static_cast<uint16_t>(0x2700 | c.srLow | 0xE0); // bits 7-5 are ignored
        M68kUnpackFlags(t.Cpu());
        EXPECT_EQ(t.Flags(), c.flags) << int(c.flags);
        M68kPackFlags(t.Cpu());
        EXPECT_EQ(t.Ctx().Sr & 0xFF, c.srLow); // and read back as zero
    }
}

TEST(M68kFlags, UnpackExchangesStackPointersOnceWhenSLeaves) {
    TestCpu t;
    t.Ctx().Regs[15] = 0x8000; // supervisor
    t.Ctx().OtherStackPointer = 0x4000;
    t.Ctx().Sr = 0x0000;
    M68kUnpackFlags(t.Cpu());
    EXPECT_EQ(t.Ctx().Regs[15], 0x4000u);
    EXPECT_EQ(t.Ctx().OtherStackPointer, 0x8000u);
    EXPECT_EQ(t.Ctx().SrHighShadow, 0x00);
    M68kUnpackFlags(t.Cpu());
    EXPECT_EQ(t.Ctx().Regs[15], 0x4000u);
}

// ---- reset -----------------------------------------------------------------------------------------

TEST(M68kResetTest, LoadsVectorsAndKeepsOtherRegisters) {
    TestCpu t;
    for (int i = 0; i < 15; ++i)
        t.Ctx().Regs[i] = 0x100 + i;
    t.Ctx().OtherStackPointer = 0x7777;
    t.Ctx().CycleCounter = 123;
    t.Ctx().Stopped = 1;
    t.Ctx().PendingInterrupts = 0x12;
    t.SetFlags(0xCB);
    t.PokeLong(0, 0x00FF0000);
    t.PokeLong(4, 0x00000200);
    M68kReset(t.Cpu());
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(t.Ctx().Regs[i], 0x100u + i);
    EXPECT_EQ(t.Ctx().Regs[15], 0x00FF0000u);
    EXPECT_EQ(t.Ctx().OtherStackPointer, 0x7777u);
    EXPECT_EQ(t.Ctx().Pc, 0x200u);
    EXPECT_EQ(t.Sr(), 0x2700);
    EXPECT_EQ(t.Ctx().SrHighShadow, 0x27);
    EXPECT_EQ(t.Ctx().CycleCounter, 123);
    EXPECT_EQ(t.Ctx().Stopped, 0);
    EXPECT_EQ(t.Ctx().PendingInterrupts, 0);
    // Vector reads go through read32, stack pointer first.
    ASSERT_EQ(t.Calls().size(), 2u);
    EXPECT_EQ(t.Calls()[0], (HookCall{'R', 4, 0, 0x00FF0000}));
    EXPECT_EQ(t.Calls()[1], (HookCall{'R', 4, 4, 0x200}));
}

TEST(M68kResetTest, ResetInUserModeKeepsTheUserStackPointer) {
    TestCpu t;
    t.SetSr(0x0000); // user mode: A7 = USP
    t.Ctx().Regs[15] = 0x5550;
    t.PokeLong(0, 0x9000);
    t.PokeLong(4, 0x200);
    M68kReset(t.Cpu());
    EXPECT_EQ(t.Ctx().Regs[15], 0x9000u);
    EXPECT_EQ(t.Ctx().OtherStackPointer, 0x5550u);
    // Back in user mode the old user stack pointer returns.
    t.SetSr(0x0000);
    EXPECT_EQ(t.Ctx().Regs[15], 0x5550u);
}

// ---- exceptions --------------------------------------------------------------------------------------

struct ExceptionCase {
    const char* name;
    uint16_t opcode;
    uint32_t vector;
};
const ExceptionCase kOpcodeExceptions[] = {
    {"illegal_4afc", 0x4AFC, 0x10}, {"rtd", 0x4E74, 0x10},          {"movec", 0x4E7A, 0x10},
    {"moveq_bit8", 0x7100, 0x10},   {"moves", 0x0E10, 0x10},        {"line_a_first", 0xA000, 0x28},
    {"line_a_last", 0xAFFF, 0x28},  {"line_f_first", 0xF000, 0x2C}, {"line_f_last", 0xFFFF, 0x2C},
};
class M68kOpcodeException : public testing::TestWithParam<ExceptionCase> {};
TEST_P(M68kOpcodeException, StacksTheOpcodeAddressAndCosts34) {
    const ExceptionCase& c = GetParam();
    TestCpu t;
    t.PokeLong(c.vector, 0x3000);
    t.Place(0x1000, {c.opcode});
    t.Place(0x3000, {kNop});
    t.SetFlags(M68kFlagN | M68kFlagC);
    t.RunOne();
    EXPECT_EQ(t.CyclesCharged(), 34);
    EXPECT_EQ(t.Ctx().Pc, 0x3000u);
    EXPECT_EQ(t.Ctx().Regs[15], 0x8000u - 6);
    EXPECT_EQ(t.PeekWord(0x8000 - 6), 0x2709);
    EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1000u);
    // Frame order: PC long first, then SR word, then the vector.
    ASSERT_EQ(t.Calls().size(), 3u);
    EXPECT_EQ(t.Calls()[0], (HookCall{'W', 4, 0x8000 - 4, 0x1000}));
    EXPECT_EQ(t.Calls()[1], (HookCall{'W', 2, 0x8000 - 6, 0x2709}));
    EXPECT_EQ(t.Calls()[2], (HookCall{'R', 4, c.vector, 0x3000}));
}
INSTANTIATE_TEST_SUITE_P(Opcodes, M68kOpcodeException, testing::ValuesIn(kOpcodeExceptions),
                         TaloCaseNames::CaseName());

TEST(M68kExceptions, FromUserModeTheFrameGoesToTheSupervisorStack) {
    TestCpu t;
    t.SetSr(0x0300);                    // user mode, mask 3
    t.Ctx().Regs[15] = 0x6000;          // USP
    t.Ctx().OtherStackPointer = 0x8000; // SSP
    t.PokeLong(0x10, 0x3000);
    t.Place(0x1000, {0x4AFC});
    t.RunOne();
    EXPECT_EQ(t.Ctx().Regs[15], 0x8000u - 6);
    EXPECT_EQ(t.Ctx().OtherStackPointer, 0x6000u);
    EXPECT_EQ(t.Sr(), 0x2300);
    EXPECT_EQ(t.Ctx().SrHighShadow, 0x23);
    EXPECT_EQ(t.PeekWord(0x8000 - 6), 0x0300);
}

TEST(M68kExceptions, SupervisorExceptionKeepsTraceBitAndMask) {
    TestCpu t;
    t.SetSr(0xA500);
    t.PokeLong(0x28, 0x3000);
    t.Place(0x1000, {0xA123});
    t.RunOne();
    EXPECT_EQ(t.Sr(), 0xA500);
}

TEST(M68kExceptions, ZeroAndOddVectorsAreUsedAsTheyAre) {
    TestCpu t;
    t.PokeLong(0x10, 0x3001);
    t.Place(0x1000, {0x4AFC});
    t.RunOne();
    EXPECT_EQ(t.Ctx().Pc, 0x3001u);
}

TEST(M68kExceptions, DirectEntriesStackTheNextInstruction) {
    struct Entry {
        void (*raise)(M68kCpu&);
        uint32_t vector;
    };
    const Entry entries[] = {{M68kChkException, 0x18}, {M68kTrapvException, 0x1C}, {M68kDivideByZero, 0x14}};
    for (const Entry& e : entries) {
        TestCpu t;
        t.PokeLong(e.vector, 0x3000);
        t.Cpu().FetchPointer = t.Memory() + 0x1004;
        t.Ctx().CycleCounter = 0;
        e.raise(t.Cpu());
        EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1004u);
        EXPECT_EQ(t.Ctx().Pc, 0x3000u);
        EXPECT_EQ(t.Counter(), -34 * 65536);
    }
    TestCpu t;
    t.PokeLong(0xBC, 0x3000);
    t.Cpu().FetchPointer = t.Memory() + 0x1002;
    M68kTrapException(t.Cpu(), 0x4E4F);
    EXPECT_EQ(t.Ctx().Pc, 0x3000u);
    EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1002u);
}

// ---- interrupts --------------------------------------------------------------------------------------

void SetVectors(TestCpu& t) {
    for (int level = 1; level <= 6; ++level) {
        t.PokeLong(0x60 + 4 * level, 0x4000 + 0x100 * level);
        t.Place(0x4000 + 0x100 * level, Nops(4));
    }
}

struct LevelCase {
    const char* name;
    uint16_t sr;
    uint8_t pending;
    int accepted; // 0: none
    uint8_t pendingAfter;
};
const LevelCase kLevelCases[] = {
    {"six_over_four_with_mask_3", 0x2300, 0x50, 6, 0x10}, {"four_with_mask_3", 0x2300, 0x10, 4, 0x00},
    {"four_with_mask_4", 0x2400, 0x10, 0, 0x10},          {"four_with_mask_7", 0x2700, 0x10, 0, 0x10},
    {"six_with_mask_7", 0x2700, 0x40, 0, 0x40},           {"one_with_mask_0", 0x2000, 0x02, 1, 0x00},
    {"bit0_is_no_level", 0x2000, 0x01, 0, 0x01},
};
class M68kInterruptLevel : public testing::TestWithParam<LevelCase> {};
TEST_P(M68kInterruptLevel, HighestLevelAboveMaskIsAccepted) {
    const LevelCase& c = GetParam();
    TestCpu t;
    SetVectors(t);
    t.Place(0x1000, Nops(4));
    t.SetSr(c.sr);
    t.Ctx().PendingInterrupts = c.pending;
    t.RunOne();
    EXPECT_EQ(t.Ctx().PendingInterrupts, c.pendingAfter);
    if (c.accepted) {
        EXPECT_EQ(t.Ctx().AcceptedLevel, c.accepted);
        EXPECT_EQ(t.Sr() >> 8, 0x20 | c.accepted);
        // The acceptance alone overdraws a zero counter: the run ends on the handler's first word.
        EXPECT_EQ(t.Ctx().Pc, 0x4000u + 0x100 * c.accepted);
        EXPECT_EQ(t.CyclesCharged(), 44);
        EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1000u);
    } else {
        EXPECT_EQ(t.Ctx().Pc, 0x1002u);
        EXPECT_EQ(t.CyclesCharged(), 4);
    }
}
INSTANTIATE_TEST_SUITE_P(Levels, M68kInterruptLevel, testing::ValuesIn(kLevelCases),
                         TaloCaseNames::CaseName());

TEST(M68kInterrupts, LowerLevelWaitsUntilTheMaskDrops) {
    TestCpu t;
    SetVectors(t);
    t.Place(0x1000, Nops(4));
    t.SetSr(0x2300);
    t.Ctx().PendingInterrupts = 0x50;
    t.RunOne(); // level 6 taken; 4 stays out under mask 6
    EXPECT_EQ(t.Ctx().PendingInterrupts, 0x10);
    t.RunOne();
    EXPECT_EQ(t.Ctx().PendingInterrupts, 0x10);
    t.SetSr(0x2300);
    t.RunOne();
    EXPECT_EQ(t.Ctx().AcceptedLevel, 4);
    EXPECT_EQ(t.Ctx().PendingInterrupts, 0x00);
}

TEST(M68kInterrupts, UserModeInterruptSwitchesStacksAndClearsTrace) {
    TestCpu t;
    SetVectors(t);
    t.Place(0x1000, Nops(4));
    t.SetSr(0x8000 | 0x1000 | 0x0015); // T, bit 12, user mode, mask 0, X Z C... low byte in SR layout
    t.Ctx().Regs[15] = 0x6000;
    t.Ctx().OtherStackPointer = 0x9000;
    t.Ctx().PendingInterrupts = 0x08;
    t.RunOne();
    EXPECT_EQ(t.Ctx().Regs[15], 0x9000u - 6);
    EXPECT_EQ(t.Ctx().OtherStackPointer, 0x6000u);
    EXPECT_EQ(t.PeekWord(0x9000 - 6), 0x9015);
    EXPECT_EQ(t.PeekLong(0x9000 - 4), 0x1000u);
    EXPECT_EQ(t.Sr(), 0x3315); // T cleared, S set, bit 12 kept, mask 3
    EXPECT_EQ(t.Ctx().SrHighShadow, 0x33);
}

TEST(M68kInterrupts, AcceptedAtTheStartOfARunWithANegativeCounter) {
    TestCpu t;
    SetVectors(t);
    t.Place(0x1000, Nops(4));
    t.SetSr(0x2000);
    t.Ctx().PendingInterrupts = 0x04;
    t.Ctx().CycleCounter = -5 * 65536;
    M68kRun(t.Cpu());
    EXPECT_EQ(t.Counter(), -49 * 65536);
    EXPECT_EQ(t.Ctx().Pc, 0x4200u);
    EXPECT_EQ(t.Ctx().PendingInterrupts, 0);
}

TEST(M68kInterrupts, StoppedCpuResumesAfterTheStop) {
    TestCpu t;
    SetVectors(t);
    t.Place(0x1000, Nops(4));
    t.SetSr(0x2000);
    // As STOP leaves it: halted on its own opcode.
    t.Ctx().Stopped = 1;
    t.Cpu().StopPc = 0x1000;
    t.Ctx().PendingInterrupts = 0x10;
    t.RunOne();
    EXPECT_EQ(t.Ctx().Stopped, 0);
    EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1004u);
}

TEST(M68kInterrupts, StopEndedFromOutsideStacksTheRealAddress) {
    TestCpu t;
    SetVectors(t);
    t.Place(0x2000, Nops(4));
    t.SetSr(0x2000);
    t.Ctx().Stopped = 1;
    t.Cpu().StopPc = 0x1000;
    t.Ctx().Pc = 0x2000; // an outside write of Pc ends the halt
    t.Ctx().PendingInterrupts = 0x10;
    t.RunOne();
    EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x2000u);
    EXPECT_EQ(t.Ctx().Stopped, 0);
}

// ---- effective addresses and conditions ---------------------------------------------------------------

struct IndexCase {
    const char* name;
    uint16_t extension;
    uint32_t expected;
};
const IndexCase kIndexCases[] = {
    {"long_index", 0xA8FE, 0x19002},
    {"word_index_sign_extended", 0xA0FE, 0xFFFF9002},
    {"bits_10_8_ignored", 0xAFFE, 0x19002},
    {"data_register_word", 0x3010, 0x1000 + 0x10 + 0xFFFFFFFF},
    {"a7_is_the_active_stack", 0xF800, 0x1000 + TestCpu::kStackTop},
};
class M68kIndex : public testing::TestWithParam<IndexCase> {};
TEST_P(M68kIndex, BaseDisplacementAndIndex) {
    const IndexCase& c = GetParam();
    TestCpu t;
    t.Ctx().A(2) = 0x00018004;
    t.Ctx().D(3) = 0x1234FFFF;
    t.Place(0x1000, {c.extension});
    t.Cpu().FetchPointer = t.Memory() + 0x1000;
    EXPECT_EQ(M68kIndexAddress(t.Cpu(), 0x1000), c.expected);
    EXPECT_EQ(t.Cpu().FetchPointer, t.Memory() + 0x1002);
}
INSTANTIATE_TEST_SUITE_P(Extensions, M68kIndex, testing::ValuesIn(kIndexCases), TaloCaseNames::CaseName());

TEST(M68kEffectiveAddress, ModesFormTheirAddresses) {
    using namespace m68k;
    TestCpu t;
    M68kCpu& c = t.Cpu();
    auto at = [&](uint32_t address, std::initializer_list<uint16_t> words) {
        t.Place(address, words);
        c.FetchPointer = t.Memory() + address;
    };
    at(0x1000, {0x8000});
    EXPECT_EQ((EaAddress<ModeAbsW, 2>(c, 0)), 0xFFFF8000u);
    at(0x1000, {0x7FFE});
    EXPECT_EQ((EaAddress<ModeAbsW, 2>(c, 0)), 0x00007FFEu);
    at(0x1000, {0x0012, 0x3456});
    EXPECT_EQ((EaAddress<ModeAbsL, 4>(c, 0)), 0x00123456u);
    at(0x1002, {0x0010});
    EXPECT_EQ((EaAddress<ModePcDisp, 2>(c, 0)), 0x1012u);
    at(0x1002, {0xFFFE});
    c.Context.A(5) = 0x100;
    EXPECT_EQ((EaAddress<ModeDisp, 1>(c, 5)), 0xFEu);

    // Byte steps: A7 by two, the others by one; words by 2, longs by 4.
    c.Context.A(7) = 0x8000;
    c.Context.A(6) = 0x8000;
    EXPECT_EQ((EaAddress<ModePreDec, 1>(c, 7)), 0x7FFEu);
    EXPECT_EQ((EaAddress<ModePreDec, 1>(c, 6)), 0x7FFFu);
    EXPECT_EQ((EaAddress<ModePostInc, 1>(c, 7)), 0x7FFEu);
    EXPECT_EQ(c.Context.A(7), 0x8000u);
    EXPECT_EQ((EaAddress<ModePostInc, 4>(c, 6)), 0x7FFFu);
    EXPECT_EQ(c.Context.A(6), 0x8003u);
    // Address arithmetic wraps at 32 bits.
    c.Context.A(1) = 0;
    EXPECT_EQ((EaAddress<ModePreDec, 2>(c, 1)), 0xFFFFFFFEu);
}

TEST(M68kConditions, SixteenTestsOnEveryFlagCombination) {
    TestCpu t;
    for (int bits = 0; bits < 16; ++bits) {
        const bool c = bits & 1, v = bits & 2, z = bits & 4, n = bits & 8;
        t.SetFlags(static_cast<uint8_t>((c ? M68kFlagC : 0) | (v ? M68kFlagV : 0) | (z ? M68kFlagZ : 0) |
                                        (n ? M68kFlagN : 0) | M68kFlagX));
        const bool expected[16] = {true, false, !c && !z, c || z, !c,     c,      !z,           z,
                                   !v,   v,     !n,       n,      n == v, n != v, !z && n == v, z || n != v};
        for (unsigned code = 0; code < 16; ++code) {
            EXPECT_EQ(M68kTestCondition(t.Cpu(), code), expected[code])
                << "code " << code << " flags " << bits;
        }
    }
}

TEST(M68kDecoding, LineAAndLineFAndIllegalEntries) {
    M68kBuildOpcodeTable();
    for (uint32_t op = 0xA000; op <= 0xAFFF; ++op)
        ASSERT_EQ(M68kOpcodeTable[op], &M68kLineA);
    for (uint32_t op = 0xF000; op <= 0xFFFF; ++op)
        ASSERT_EQ(M68kOpcodeTable[op], &M68kLineF);
    EXPECT_EQ(M68kOpcodeTable[0x4AFC], &M68kIllegalInstruction);
    for (uint32_t op = 0; op < 0x10000; ++op)
        ASSERT_NE(M68kOpcodeTable[op], nullptr);
}

// ---- fetch safety -------------------------------------------------------------------------------------

// A 64 KB RAM mirrored over the whole address space, allocated with exactly the guard the core needs,
// so that the sanitizer catches any fetch outside it.
struct MirroredRam {
    static inline uint8_t* ram = nullptr;
    static uint8_t* At(uint32_t a) { return ram + (a & 0xFFFF); }
    static uint8_t R8(uint32_t a) { return *At(a); }
    static uint16_t R16(uint32_t a) { return static_cast<uint16_t>((R8(a) << 8) | R8(a + 1)); }
    static uint32_t R32(uint32_t a) { return (static_cast<uint32_t>(R16(a)) << 16) | R16(a + 2); }
    static void W8(uint32_t a, uint8_t v) { *At(a) = v; }
    static void W16(uint32_t a, uint16_t v) {
        W8(a, static_cast<uint8_t>(v >> 8)), W8(a + 1, static_cast<uint8_t>(v));
    }
    static void W32(uint32_t a, uint32_t v) {
        W16(a, static_cast<uint16_t>(v >> 16)), W16(a + 2, static_cast<uint16_t>(v));
    }
    static const uint8_t* ToPointer(uint32_t a) { return At(a); }
    static uint32_t ToAddress(const uint8_t* p) { return 0xFF0000 + static_cast<uint32_t>(p - ram); }
};

// The mirrored RAM behind M68kMainCpu, through its fetch region and, with pages, mapped over the whole
// address space; the CPU is in supervisor mode with the interrupts masked.
M68kCpu& SetUpMirroredRam(std::vector<uint8_t>& storage, bool pages) {
    MirroredRam::ram = storage.data();
    M68kCpu& cpu = M68kMainCpu;
    M68kBuildOpcodeTable();
    cpu.Context = M68kContext{};
    cpu.Handlers = {MirroredRam::R8,  MirroredRam::R16, MirroredRam::R32,       MirroredRam::W8,
                    MirroredRam::W16, MirroredRam::W32, MirroredRam::ToPointer, MirroredRam::ToAddress};
    const M68kFetchRegion region{storage.data(), 0x10000};
    M68kSetFetchRegions(cpu, &region, 1);
    if (pages)
        M68kMapPages(cpu, 0, 0x1000000, storage.data(), 0x10000,
                     M68kPageRead | M68kPageWrite | M68kPageFetch);
    cpu.Context.Sr = 0x2700;
    cpu.Context.SrHighShadow = 0x27;
    return cpu;
}

// A ten-byte instruction at the RAM's end, MOVE.L #$11223344,$2000.L at $FFF6, and MOVEQ #1,D0 and
// BRA.S * at its start.
void WriteALongMoveAtTheEnd() {
    const uint16_t code[] = {0x23FC, 0x1122, 0x3344, 0x0000, 0x2000};
    for (int i = 0; i < 5; ++i)
        MirroredRam::W16(0xFFF6 + 2 * i, code[i]);
    MirroredRam::W16(0, 0x7001);
    MirroredRam::W16(2, 0x60FE);
}

TEST(M68kFetch, RunningOffTheEndOfMirroredRamWrapsToItsStart) {
    std::vector<uint8_t> storage(0x10000 + M68kFetchGuardBytes, 0);
    M68kCpu& cpu = SetUpMirroredRam(storage, false);
    for (uint32_t a = 0xFFF0; a < 0x10000; a += 2)
        MirroredRam::W16(a, kNop);
    MirroredRam::W16(0, kNop);
    MirroredRam::W16(2, 0x4AFC); // stops the walk: vector 0x10 is 0, so it continues at 0
    cpu.Context.Regs[15] = 0xFF8000;
    cpu.Context.Pc = 0xFFFFF0;
    cpu.Context.CycleCounter = 9 * 4 * 65536 - 1; // eight NOPs to the end, one after the wrap
    M68kRun(cpu);
    EXPECT_EQ(cpu.Context.Pc, 0xFF0002u);

    // A relative branch across either edge is translated as well.
    // The run left the window on the mirrored block.
    ASSERT_EQ(cpu.Window->Start, storage.data());
    ASSERT_EQ(cpu.Window->End, storage.data() + 0x10000);
    cpu.FetchPointer = storage.data() + 0xFFFE;
    m68k::Branch(cpu, 0x10);
    EXPECT_EQ(cpu.FetchPointer, storage.data() + 0x000E);
    m68k::Branch(cpu, -0x20);
    EXPECT_EQ(cpu.FetchPointer, storage.data() + 0xFFEE);
    cpu.RegionCount = 0;
}

// ---- chains of instructions and direct memory ----------------------------------------------------------

// Write hooks that act as devices do in the middle of a run: one raises interrupt level 4, one charges
// the counter (a transfer's time) and one also holds the bus, as a Z80 that catches up inside a bus
// request and starts a transfer does.
enum class HookAction { RaiseLevel4, Charge, ChargeAndHold };
void (*gPlainWrite16)(uint32_t, uint16_t);
HookAction gAction;
void ActingWrite16(uint32_t a, uint16_t v) {
    gPlainWrite16(a, v);
    if (a != 0x2000) return; // not the frame of an interrupt
    M68kContext& x = M68kMainCpu.Context;
    if (gAction == HookAction::RaiseLevel4) {
        x.PendingInterrupts |= 0x10;
    } else {
        x.CycleCounter -= 20 * 65536;
        if (gAction == HookAction::ChargeAndHold) x.PendingInterrupts |= 0x80;
    }
}

TEST(M68kChain, AHookThatChangesRequestsOrTheCounterIsSeenAfterItsInstruction) {
    struct Case {
        const char* name;
        HookAction action;
        uint16_t sr;
        uint32_t pc;
        int32_t counter;
        uint8_t pending;
    };
    // Three NOPs (12 cycles), MOVE.W D0,$2000.L (16), eight NOPs (32), BRA.S * (10 each); 200 cycles.
    const Case cases[] = {
        // Accepted after the write (44 cycles), at the handler's BRA.S: 200 - 12 - 16 - 44 - 13 x 10.
        {"level_above_mask", HookAction::RaiseLevel4, 0x2300, 0x3000, -2 * 65536, 0x00},
        // Masked: the run goes on as if nothing happened: 200 - 12 - 16 - 32 - 15 x 10.
        {"level_masked", HookAction::RaiseLevel4, 0x2400, 0x101C, -10 * 65536, 0x10},
        // The hook's 20 cycles count: 200 - 12 - 16 - 20 - 32 - 13 x 10.
        {"counter_charged", HookAction::Charge, 0x2700, 0x101C, -10 * 65536, 0x00},
        // Held bus: the run ends after the write with the counter at -1.
        {"bus_held", HookAction::ChargeAndHold, 0x2700, 0x100C, -1, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCpu t;
        gPlainWrite16 = t.Cpu().Handlers.write16;
        t.Cpu().Handlers.write16 = ActingWrite16;
        gAction = c.action;
        t.PokeLong(0x70, 0x3000);
        t.Place(0x1000, Nops(3));
        t.Place(0x1006, {0x33C0, 0x0000, 0x2000});
        t.Place(0x100C, Nops(8));
        t.Place(0x101C, {0x60FE});
        t.Place(0x3000, {0x60FE});
        t.SetSr(c.sr);
        t.Run(200);
        EXPECT_EQ(t.Ctx().Pc, c.pc);
        EXPECT_EQ(t.Counter(), c.counter);
        EXPECT_EQ(t.Ctx().PendingInterrupts, c.pending);
        if (c.pc == 0x3000) {
            EXPECT_EQ(t.PeekLong(TestCpu::kStackTop - 4), 0x100Cu); // the instruction after the write
            EXPECT_EQ((t.Sr() >> 8) & 7, 4);
        }
    }
}

// A ten-byte instruction that ends exactly at the end of mirrored RAM: the next one is fetched from the
// start of the RAM, whether the RAM is reached through mapped pages or through its fetch region, and
// with a budget far beyond the block's end as well as a short one.
TEST(M68kChain, ALongInstructionEndingAtTheBlockEndContinuesAtTheMirror) {
    for (const bool pages : {false, true}) {
        for (const int cycles : {100, 30000}) {
            SCOPED_TRACE(std::string(pages ? "pages " : "region ") + std::to_string(cycles));
            std::vector<uint8_t> storage(0x10000 + M68kFetchGuardBytes, 0);
            M68kCpu& cpu = SetUpMirroredRam(storage, pages);
            WriteALongMoveAtTheEnd();
            cpu.Context.Regs[15] = 0xFF8000;
            cpu.Context.Pc = 0xFFFFF6;
            cpu.Context.CycleCounter = cycles * 65536;
            M68kRun(cpu);
            EXPECT_EQ(MirroredRam::R32(0x2000), 0x11223344u);
            EXPECT_EQ(cpu.Context.Regs[0], 1u);
            EXPECT_EQ(cpu.Context.Pc, 0xFF0002u);
            // 28 + 4 cycles, then BRA.S at 10 each until the counter is negative.
            const int left = cycles - 32;
            EXPECT_EQ(cpu.Context.CycleCounter, (left - (left / 10 + 1) * 10) * 65536);
            M68kSetFetchRegions(cpu, nullptr, 0);
        }
    }
}

// X is set, kept by moves and compares, and read by ADDX, ROXL and MOVE from SR, all in one chain; the
// condition codes read back whole after the run.
TEST(M68kChain, TheExtendFlagLivesThroughTheInstructionsThatKeepIt) {
    TestCpu t;
    t.Place(TestCpu::kCodeStart, {
                                     0x70FF, // MOVEQ #-1,D0
                                     0x5280, // ADDQ.L #1,D0: X = C = 1
                                     0x3401, // MOVE.W D1,D2
                                     0xB441, // CMP.W D1,D2
                                     0xD983, // ADDX.L D3,D4: 10 + 5 + 1, X = 0
                                     0x70FF, // MOVEQ #-1,D0
                                     0x5280, // ADDQ.L #1,D0: X = 1
                                     0xE355, // ROXL.W #1,D5: 0x8000 -> 0x0001, X = C = 1
                                     0x40C6, // MOVE SR,D6
                                     0x60FE, // BRA.S *
                                 });
    t.Ctx().D(3) = 5;
    t.Ctx().D(4) = 10;
    t.Ctx().D(5) = 0x8000;
    t.Run(200);
    EXPECT_EQ(t.Ctx().D(4), 16u);
    EXPECT_EQ(t.Ctx().D(5), 1u);
    EXPECT_EQ(t.Ctx().D(6) & 0xFFFF, 0x2711u);
    EXPECT_EQ(t.Flags(), M68kFlagX | M68kFlagC);
}

// A jump, a forward branch or a return that lands in the last bytes of a block, with a budget larger
// than one chain runs on: the code runs off the block's end into its mirror exactly as when the block is
// reached through its fetch region, with the same cycles.
TEST(M68kChain, AJumpIntoABlocksLastBytesRunsOnIntoTheMirror) {
    struct Entry {
        const char* name;
        std::vector<uint16_t> code; // at 0x8000
    };
    const Entry entries[] = {
        {"jmp", {0x4EF9, 0x00FF, 0xFFF6}}, // JMP $FFFFF6
        {"bra", {0x6000, 0x7FF4}},         // BRA.W $FFF6
        {"rts", {0x4E75}},                 // RTS to $FFFFF6 on the stack
    };
    for (const Entry& e : entries) {
        int32_t counters[2];
        for (const bool pages : {false, true}) {
            SCOPED_TRACE(std::string(e.name) + (pages ? " pages" : " region"));
            std::vector<uint8_t> storage(0x10000 + M68kFetchGuardBytes, 0);
            M68kCpu& cpu = SetUpMirroredRam(storage, pages);
            WriteALongMoveAtTheEnd();
            for (size_t i = 0; i < e.code.size(); ++i)
                MirroredRam::W16(0x8000 + 2 * static_cast<uint32_t>(i), e.code[i]);
            MirroredRam::W32(0x7000, 0xFFFFF6);
            cpu.Context.Regs[15] = 0xFF7000;
            cpu.Context.Pc = 0xFF8000;
            cpu.Context.CycleCounter = 30000 * 65536;
            M68kRun(cpu);
            EXPECT_EQ(MirroredRam::R32(0x2000), 0x11223344u);
            EXPECT_EQ(cpu.Context.Regs[0], 1u);
            EXPECT_EQ(cpu.Context.Pc, 0xFF0002u);
            EXPECT_LT(cpu.Context.CycleCounter, 0);
            counters[pages] = cpu.Context.CycleCounter;
            M68kSetFetchRegions(cpu, nullptr, 0);
        }
        EXPECT_EQ(counters[0], counters[1]) << e.name;
    }
}

// The machine state that random code leaves behind.
struct RunResult {
    M68kContext context;
    std::vector<uint8_t> memory;
};

// Random code from one seed, run for a fixed budget, with the memory mapped in pages (all but sixteen
// pages, which stay on the hooks so that both kinds of access mix within one run) or through the hooks
// alone. Most address registers point at low memory, one at the pages left on the hooks; every vector
// leads back into the code.
RunResult RunRandomCode(uint32_t seed, bool pages) {
    TestCpu t;
    std::mt19937 random(seed);
    for (uint32_t a = 0x400; a < 0x20000; a += 2)
        t.PokeWord(a, static_cast<uint16_t>(random()));
    for (uint32_t v = 0; v < 0x400; v += 4)
        t.PokeLong(v, 0x400 + (random() & 0x1FFFE));
    for (int r = 0; r < 16; ++r)
        t.Ctx().Regs[r] = static_cast<uint32_t>(random());
    for (int r = 8; r < 15; ++r)
        t.Ctx().Regs[r] &= 0x1FFFF;
    t.Ctx().Regs[14] = 0x100000 | (t.Ctx().Regs[14] & 0xFFFF);
    t.Ctx().Regs[15] = 0xF000;
    t.Ctx().Pc = 0x400 + (random() & 0x1FFFE);
    if (pages) {
        const unsigned all = M68kPageRead | M68kPageWrite | M68kPageFetch;
        M68kMapPages(t.Cpu(), 0, 0x100000, t.Memory(), TestCpu::kMemorySize, all);
        M68kMapPages(t.Cpu(), 0x200000, 0xE00000, t.Memory() + 0x200000, 0xE00000 & ~0xFFFFu, all);
    }
    t.Run(20000);
    M68kPackFlags(t.Cpu());
    return {t.Ctx(), std::vector<uint8_t>(t.Memory(), t.Memory() + TestCpu::kMemorySize)};
}

TEST(M68kPages, RandomCodeRunsAlikeThroughPagesAndThroughTheHooks) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const RunResult hooks = RunRandomCode(seed, false);
        const RunResult paged = RunRandomCode(seed, true);
        EXPECT_EQ(std::memcmp(hooks.context.Regs, paged.context.Regs, sizeof hooks.context.Regs), 0);
        EXPECT_EQ(hooks.context.OtherStackPointer, paged.context.OtherStackPointer);
        EXPECT_EQ(hooks.context.Pc, paged.context.Pc);
        EXPECT_EQ(hooks.context.Sr, paged.context.Sr);
        EXPECT_EQ(hooks.context.Flags, paged.context.Flags);
        EXPECT_EQ(hooks.context.CycleCounter, paged.context.CycleCounter);
        EXPECT_EQ(hooks.context.Stopped, paged.context.Stopped);
        EXPECT_TRUE(hooks.memory == paged.memory);
    }
}

// Accesses through mapped pages call no hook; accesses that leave their page, unmapped pages and writes
// to a page mapped read-only go to the hooks.
TEST(M68kPages, OnlyWholeAccessesInsideAMappedPageBypassTheHooks) {
    struct Case {
        const char* name;
        std::vector<uint16_t> code;
        std::vector<HookCall> calls;
        uint32_t d1;
    };
    const Case cases[] = {
        {"word_write_inside", {0x33C0, 0x0001, 0x8000}, {}, 0},
        {"byte_write_at_the_page_end", {0x13C0, 0x0001, 0xFFFF}, {}, 0},
        {"word_write_across_the_end", {0x33C0, 0x0001, 0xFFFF}, {{'W', 2, 0x1FFFF, 0xA5C3}}, 0},
        {"long_read_inside", {0x2239, 0x0001, 0xFFFC}, {}, 0x0C0D0E0F},
        {"long_read_across_the_end", {0x2239, 0x0001, 0xFFFE}, {{'R', 4, 0x1FFFE, 0x0E0F2021}}, 0x0E0F2021},
        {"write_to_a_read_only_page", {0x33C0, 0x0002, 0x4000}, {{'W', 2, 0x24000, 0xA5C3}}, 0},
        {"read_of_a_read_only_page", {0x3239, 0x0002, 0x4000}, {}, 0x2425},
        {"unmapped_page", {0x3239, 0x0003, 0x0000}, {{'R', 2, 0x30000, 0x3031}}, 0x3031},
        {"above_24_bits_the_same_page", {0x3239, 0xFF01, 0x8000}, {}, 0x1819},
        {"other_top_bytes_through_the_hooks",
         {0x3239, 0x7A01, 0x8000},
         {{'R', 2, 0x7A018000, 0x1819}},
         0x1819},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCpu t;
        M68kMapPages(t.Cpu(), 0x10000, 0x10000, t.Memory() + 0x10000, 0x10000, M68kPageRead | M68kPageWrite);
        M68kMapPages(t.Cpu(), 0x20000, 0x10000, t.Memory() + 0x20000, 0x10000, M68kPageRead);
        t.PokeLong(0x1FFFC, 0x0C0D0E0F);
        t.PokeLong(0x20000, 0x20213031);
        t.PokeWord(0x24000, 0x2425);
        t.PokeWord(0x30000, 0x3031);
        t.PokeWord(0x18000, 0x1819);
        t.Ctx().D(0) = 0x1234A5C3;
        t.Place(0x1000, c.code);
        t.RunOne();
        EXPECT_EQ(t.Calls(), c.calls);
        EXPECT_EQ(t.Ctx().D(1), c.d1);
        EXPECT_EQ(t.Ctx().Pc, 0x1006u);
    }
    // The writes land in memory either way.
    TestCpu t;
    M68kMapPages(t.Cpu(), 0x10000, 0x10000, t.Memory() + 0x10000, 0x10000, M68kPageRead | M68kPageWrite);
    t.Ctx().D(0) = 0xA5C3;
    t.Place(0x1000, {0x33C0, 0x0001, 0x8000, 0x33C0, 0x0001, 0xFFFF});
    t.RunOne();
    t.RunOne();
    EXPECT_EQ(t.PeekWord(0x18000), 0xA5C3);
    EXPECT_EQ(t.PeekByte(0x1FFFF), 0xA5);
    EXPECT_EQ(t.PeekByte(0x20000), 0xC3);
}

} // namespace
