// The two instances of the core side by side: each keeps its own registers, hooks and counter, and the
// sub instance charges its costs in its own cycle unit.
#include <gtest/gtest.h>

#include <string>

#include "cpu68k/m68k_internal.h"
#include "tests/cpu68k/m68k_case.h"

#include "tests/case_names.h"

namespace {

using namespace m68k_case;

using TaloCaseNames::PrintTo;

// Register-only instructions of several families, so that the two runs touch no memory.
const std::vector<uint16_t> kSideProgram = {
    0xE56B, // LSL.W D2,D3
    0xC8C1, // MULU D1,D4
    0x8280, // OR.L D0,D1
    0xC141, // EXG D0,D1
    0x80C4, // DIVU D4,D0
};
const int kSideCosts[] = {16, 23, 8, 6, 35};

TEST(SubCpu, BothInstancesRunSideBySideWithoutDisturbingEachOther) {
    TestCpu main;
    TestCpu sub(M68kSubCpu);
    main.Place(0x1000, kSideProgram);
    sub.Place(0x1000, kSideProgram);
    main.Ctx().D(1) = 3;
    main.Ctx().D(2) = 5;
    main.Ctx().D(3) = 0x0101;
    main.Ctx().D(4) = 7;
    sub.Ctx().D(1) = 0x40;
    sub.Ctx().D(2) = 5;
    sub.Ctx().D(3) = 0x0C00;
    sub.Ctx().D(4) = 0x10;
    // Interleave single instructions of the two instances.
    for (int step = 0; step < 5; ++step) {
        main.RunOne();
        EXPECT_EQ(main.Counter(), -kSideCosts[step] * 65536) << step;
        sub.RunOne();
        EXPECT_EQ(sub.Counter(), -kSideCosts[step] * 40145) << step;
    }
    EXPECT_EQ(main.Ctx().D(3), 0x2020u);     // 0x0101 << 5
    EXPECT_EQ(main.Ctx().D(4), 21u);         // 7 x 3
    EXPECT_EQ(main.Ctx().D(0), 0x00030000u); // 3 / 21: remainder 3
    EXPECT_EQ(main.Ctx().D(1), 0u);
    EXPECT_EQ(main.Flags(), M68kFlagZ);
    EXPECT_EQ(sub.Ctx().D(3), 0x8000u);     // 0x0C00 << 5, a one shifted out last
    EXPECT_EQ(sub.Ctx().D(4), 0x400u);      // 0x10 x 0x40
    EXPECT_EQ(sub.Ctx().D(0), 0x00400000u); // 0x40 / 0x400: remainder 0x40
    EXPECT_EQ(sub.Ctx().D(1), 0u);
    EXPECT_EQ(sub.Flags(), M68kFlagX | M68kFlagZ);
    EXPECT_EQ(main.Ctx().Pc, 0x100Au);
    EXPECT_EQ(sub.Ctx().Pc, 0x100Au);
    EXPECT_TRUE(main.Calls().empty());
    EXPECT_TRUE(sub.Calls().empty());
}

TEST(SubCpu, MemoryBehindEachInstanceStaysItsOwn) {
    TestCpu main;
    TestCpu sub(M68kSubCpu);
    for (TestCpu* t : {&main, &sub}) {
        t->Place(0x1000, {0x8150, 0xE1D0}); // OR.W D0,(A0) / ASL.W (A0)
        t->Ctx().A(0) = 0x3000;
    }
    main.Ctx().D(0) = 0x0001;
    sub.Ctx().D(0) = 0x4000;
    main.RunOne();
    sub.RunOne();
    main.RunOne();
    sub.RunOne();
    EXPECT_EQ(main.PeekWord(0x3000), 0x0002);
    EXPECT_EQ(sub.PeekWord(0x3000), 0x8000);
    EXPECT_EQ(main.Calls().size(), 4u); // read and write of each instruction, in its own hooks
    EXPECT_EQ(sub.Calls().size(), 4u);
    EXPECT_EQ(main.Flags(), 0);
    EXPECT_EQ(sub.Flags(), M68kFlagN | M68kFlagV);
    EXPECT_EQ(main.Counter(), -12 * 65536); // ASL.W (A0): 12 cycles in each unit
    EXPECT_EQ(sub.Counter(), -12 * 40145);
}

struct UnitCase {
    const char* name;
    uint16_t opcode;
    uint32_t count;
    int32_t mainUnits, subUnits;
};
const UnitCase kUnitCases[] = {
    {"lsl_w_by_5", 0xE36A, 5, 1048576, 642320},  // LSL.W D1,D2: 16 cycles
    {"ror_b_by_63", 0xE23A, 63, 524288, 321160}, // ROR.B D1,D2: 8 cycles
    {"asl_l_by_63", 0xE3A2, 63, 70 * 65536, 70 * 40145},
    {"roxl_l_by_31", 0xE3B2, 31, 70 * 65536, 70 * 40145},
};
class SubCpuUnits : public testing::TestWithParam<UnitCase> {};
TEST_P(SubCpuUnits, ShiftCostsInEachInstancesUnit) {
    const UnitCase& c = GetParam();
    for (bool isSub : {false, true}) {
        TestCpu t(isSub ? M68kSubCpu : M68kMainCpu);
        t.Place(0x1000, {c.opcode});
        t.Ctx().D(1) = c.count;
        t.RunOne();
        EXPECT_EQ(-t.Counter(), isSub ? c.subUnits : c.mainUnits) << (isSub ? "sub" : "main");
    }
}
INSTANTIATE_TEST_SUITE_P(Costs, SubCpuUnits, testing::ValuesIn(kUnitCases), TaloCaseNames::CaseName());

} // namespace
