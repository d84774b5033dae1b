// Program control and system instructions: jumps, calls, returns, traps, frames, the user stack
// pointer, SR and CCR moves, RESET, NOP and STOP, and a small program that uses them together.
#include <gtest/gtest.h>

#include "tests/cpu68k/m68k_case.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;
using namespace m68k_case;

constexpr uint16_t kNop = 0x4E71;
constexpr uint32_t kPrivilege = 0x20;

const InstructionCase kControlCases[] = {
    {.name = "jsr_a7_lands_on_the_pushed_return_address",
     .code = {0x4E97}, // JSR (A7)
     .regsOut = {{A7, 0x7FFC}},
     .memOut = {{0x7FFC, 4, 0x1002}},
     .cycles = 16,
     .pcOut = 0x7FFC},
    {.name = "jsr_d16_a7_forms_the_target_after_the_push",
     .code = {0x4EAF, 0x0004}, // JSR 4(A7)
     .regsOut = {{A7, 0x7FFC}},
     .memOut = {{0x7FFC, 4, 0x1004}},
     .cycles = 18,
     .pcOut = 0x8000},
    {.name = "rts",
     .code = {0x4E75},
     .mem = {{0x8000, 4, 0x3000}},
     .regsOut = {{A7, 0x8004}},
     .cycles = 16,
     .pcOut = 0x3000,
     .calls = {{'R', 4, 0x8000, 0x3000}}},
    {.name = "rte_to_user_mode_exchanges_the_stacks",
     .code = {0x4E73},
     .regs = {{A7, 0x7FFA}, {Other, 0x6000}},
     .mem = {{0x7FFA, 2, 0x0015}, {0x7FFC, 4, 0x3000}},
     .regsOut = {{A7, 0x6000}, {Other, 0x8000}},
     .flagsOut = kX | kZ | kC,
     .cycles = 20,
     .pcOut = 0x3000,
     .calls = {{'R', 2, 0x7FFA, 0x0015}, {'R', 4, 0x7FFC, 0x3000}},
     .srOut = 0x0015},
    {.name = "rte_restores_every_bit_of_sr",
     .code = {0x4E73},
     .regs = {{A7, 0x7FFA}},
     .mem = {{0x7FFA, 2, 0xFFFF}, {0x7FFC, 4, 0x3000}},
     .regsOut = {{A7, 0x8000}},
     .flagsOut = kAll,
     .cycles = 20,
     .pcOut = 0x3000,
     .srOut = 0xFF1F},
    {.name = "rte_in_user_mode_pops_nothing",
     .code = {0x4E73},
     .regs = {{A7, 0x6000}, {Other, 0x8000}},
     .sr = 0x0000,
     .regsOut = {{A7, 0x7FFA}, {Other, 0x6000}},
     .memOut = {{0x7FFC, 4, 0x1000}},
     .cycles = 34,
     .pcOut = Handler(kPrivilege),
     .calls = {{'W', 4, 0x7FFC, 0x1000},
               {'W', 2, 0x7FFA, 0x0000},
               {'R', 4, kPrivilege, Handler(kPrivilege)}}},
    {.name = "rtr_restores_only_the_condition_codes",
     .code = {0x4E77},
     .regs = {{A7, 0x7FFA}},
     .mem = {{0x7FFA, 2, 0x001F}, {0x7FFC, 4, 0x3000}},
     .flagsOut = kAll,
     .cycles = 20,
     .pcOut = 0x3000,
     .srOut = 0x271F},
    {.name = "trap_15_stacks_the_next_instruction",
     .code = {0x4E4F},
     .memOut = {{0x7FFC, 4, 0x1002}},
     .cycles = 34,
     .pcOut = Handler(0xBC)},
    {.name = "trap_0", .code = {0x4E40}, .cycles = 34, .pcOut = Handler(0x80)},
    {.name = "trapv_with_v_set",
     .code = {0x4E76},
     .flags = kV,
     .memOut = {{0x7FFC, 4, 0x1002}},
     .cycles = 34,
     .pcOut = Handler(0x1C)},
    {.name = "trapv_with_v_clear",
     .code = {0x4E76},
     .flags = kN | kZ | kC | kX,
     .cycles = 4,
     .pcOut = 0x1002},
    {.name = "link_a6",
     .code = {0x4E56, 0xFFF8}, // LINK A6,#-8
     .regs = {{A6, 0x11112222}, {A7, 0x7000}},
     .regsOut = {{A6, 0x6FFC}, {A7, 0x6FF4}},
     .memOut = {{0x6FFC, 4, 0x11112222}},
     .cycles = 16},
    {.name = "link_a7_stores_a7_before_the_decrement",
     .code = {0x4E57, 0xFFF8}, // LINK A7,#-8
     .regs = {{A7, 0x7000}},
     .regsOut = {{A7, 0x6FF4}},
     .memOut = {{0x6FFC, 4, 0x7000}},
     .cycles = 16},
    {.name = "unlk_a6",
     .code = {0x4E5E},
     .regs = {{A6, 0x6FFC}, {A7, 0x6FF4}},
     .mem = {{0x6FFC, 4, 0x11112222}},
     .regsOut = {{A6, 0x11112222}, {A7, 0x7000}},
     .cycles = 12},
    {.name = "unlk_a7_discards_the_long_read",
     .code = {0x4E5F},
     .regs = {{A7, 0x6FFC}},
     .mem = {{0x6FFC, 4, 0x12345678}},
     .regsOut = {{A7, 0x7000}},
     .cycles = 12},
    {.name = "move_a3_to_usp",
     .code = {0x4E63},
     .regs = {{A3, 0x5000}},
     .regsOut = {{Other, 0x5000}},
     .cycles = 4},
    {.name = "move_usp_to_a4",
     .code = {0x4E6C},
     .regs = {{Other, 0x5555}},
     .regsOut = {{A4, 0x5555}},
     .cycles = 4},
    {.name = "move_to_usp_in_user_mode_is_privileged",
     .code = {0x4E63},
     .regs = {{Other, 0x8000}},
     .sr = 0x0000,
     .cycles = 34,
     .pcOut = Handler(kPrivilege)},
    {.name = "move_usp_in_user_mode_is_privileged",
     .code = {0x4E6C},
     .regs = {{Other, 0x8000}},
     .sr = 0x0000,
     .cycles = 34,
     .pcOut = Handler(kPrivilege)},
    {.name = "move_from_sr_is_allowed_in_user_mode",
     .code = {0x40C0}, // MOVE SR,D0
     .regs = {{D0, 0x12345678}},
     .flags = kN | kC,
     .sr = 0x0000,
     .regsOut = {{D0, 0x12340009}},
     .cycles = 6},
    {.name = "move_from_sr_writes_without_reading",
     .code = {0x40E0}, // MOVE SR,-(A0)
     .regs = {{A0, 0x3002}},
     .flags = kZ,
     .regsOut = {{A0, 0x3000}},
     .cycles = 14,
     .calls = {{'W', 2, 0x3000, 0x2704}}},
    {.name = "move_to_ccr_keeps_the_system_byte",
     .code = {0x44FC, 0xFF1F}, // MOVE #$FF1F,CCR
     .flagsOut = kAll,
     .cycles = 16,
     .srOut = 0x271F},
    {.name = "move_to_ccr_in_user_mode",
     .code = {0x44C0},
     .regs = {{D0, 0x04}},
     .flags = kAll,
     .sr = 0x0000,
     .flagsOut = kZ,
     .cycles = 12,
     .srOut = 0x0004},
    {.name = "move_to_sr_enters_user_mode",
     .code = {0x46FC, 0x0700}, // MOVE #$0700,SR
     .regs = {{Other, 0x6000}},
     .flags = kAll,
     .regsOut = {{A7, 0x6000}, {Other, 0x8000}},
     .flagsOut = 0,
     .cycles = 16,
     .srOut = 0x0700},
    {.name = "move_to_sr_in_user_mode_is_privileged",
     .code = {0x46FC, 0x2700},
     .regs = {{Other, 0x8000}},
     .sr = 0x0000,
     .memOut = {{0x7FFC, 4, 0x1000}},
     .cycles = 34,
     .pcOut = Handler(kPrivilege)},
    {.name = "move_to_sr_from_memory_in_user_mode_reads_nothing",
     .code = {0x46D0}, // MOVE (A0),SR
     .regs = {{A0, 0x3000}, {Other, 0x8000}},
     .sr = 0x0000,
     .cycles = 34,
     .pcOut = Handler(kPrivilege),
     .calls = {{'W', 4, 0x7FFC, 0x1000},
               {'W', 2, 0x7FFA, 0x0000},
               {'R', 4, kPrivilege, Handler(kPrivilege)}}},
    {.name = "reset_touches_nothing",
     .code = {0x4E70},
     .flags = kN,
     .cycles = 132,
     .pcOut = 0x1002,
     .noCalls = true,
     .srOut = 0x2708},
    {.name = "reset_in_user_mode_is_privileged",
     .code = {0x4E70},
     .regs = {{Other, 0x8000}},
     .sr = 0x0000,
     .cycles = 34,
     .pcOut = Handler(kPrivilege)},
    {.name = "nop", .code = {kNop}, .cycles = 4, .pcOut = 0x1002, .noCalls = true},
    {.name = "stop_in_user_mode_is_privileged",
     .code = {0x4E72, 0x2700},
     .regs = {{Other, 0x8000}},
     .sr = 0x0000,
     .memOut = {{0x7FFC, 4, 0x1000}},
     .cycles = 34,
     .pcOut = Handler(kPrivilege)},
};
class ControlCases : public testing::TestWithParam<InstructionCase> {};
TEST_P(ControlCases, RegistersMemoryFlagsAndCycles) {
    RunCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Control, ControlCases, testing::ValuesIn(kControlCases), TaloCaseNames::CaseName());

// ---- jumps and calls through every control mode --------------------------------------------------------

TEST(JumpModes, JmpAndJsrReachTheTargetAndJsrPushesTheNextInstruction) {
    // Costs by mode (Dn, An, (An), (An)+, -(An), d16(An), d8(An,Xn), abs.W, abs.L, d16(PC), d8(PC,Xn)).
    constexpr int kJmpCycles[11] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14};
    TestCpu t;
    const M68kContext fresh = t.Ctx();
    for (const int mode : {ModeInd, ModeDisp, ModeIndex, ModeAbsW, ModeAbsL, ModePcDisp, ModePcIndex}) {
        for (const bool jsr : {false, true}) {
            SCOPED_TRACE(testing::Message() << ModeName(mode) << (jsr ? " jsr" : " jmp"));
            t.Ctx() = fresh;
            t.ClearCalls();
            const Operand target = MakeOperand(mode, 4, 1, 0x3000, 0x1002, 2);
            std::vector<uint16_t> code = {static_cast<uint16_t>((jsr ? 0x4E80 : 0x4EC0) | target.field)};
            Append(code, target.ext);
            t.Place(0x1000, code);
            for (const RegValue& r : target.regs)
                RegRef(t, r.reg) = r.value;
            t.RunOne();
            EXPECT_EQ(t.Ctx().Pc, 0x3000u);
            const uint32_t next = 0x1000 + 2 * static_cast<uint32_t>(code.size());
            EXPECT_EQ(t.CyclesCharged(), kJmpCycles[mode] + (jsr ? 8 : 0));
            if (jsr) {
                EXPECT_EQ(t.Ctx().A(7), 0x7FFCu);
                const std::vector<HookCall> calls = {{'W', 4, 0x7FFC, next}};
                EXPECT_EQ(t.Calls(), calls);
            } else {
                EXPECT_EQ(t.Ctx().A(7), 0x8000u);
                EXPECT_TRUE(t.Calls().empty());
            }
        }
    }
}

// ---- SR and CCR moves through every mode ---------------------------------------------------------------

TEST(StatusRegisterModes, MovesToAndFromSrAndCcrInEveryMode) {
    // Costs by mode (Dn, An, (An), (An)+, -(An), d16(An), d8(An,Xn), abs.W, abs.L, d16(PC), d8(PC,Xn), #imm).
    constexpr int kFromSrCycles[9] = {6, 0, 12, 12, 14, 16, 18, 16, 20};
    constexpr int kToSrCycles[12] = {12, 0, 16, 16, 18, 20, 22, 20, 24, 20, 22, 16};
    TestCpu t;
    const M68kContext fresh = t.Ctx();
    for (int mode = ModeDn; mode <= ModeImm; ++mode) {
        if (mode == ModeAn) continue;
        for (const uint16_t base : {0x40C0, 0x44C0, 0x46C0}) {
            const bool fromSr = base == 0x40C0;
            if (fromSr && mode > ModeAbsL) continue;
            SCOPED_TRACE(testing::Message() << ModeName(mode) << " opcode base 0x" << std::hex << base);
            t.Ctx() = fresh;
            t.ClearCalls();
            t.SetFlags(kN | kC);
            const uint16_t word = 0xA415; // to CCR: X Z C; to SR: also T, S, mask 4
            const Operand ea = MakeOperand(mode, 2, 1, 0x3000, 0x1002, 2, word);
            std::vector<uint16_t> code = {static_cast<uint16_t>(base | ea.field)};
            Append(code, ea.ext);
            t.Place(0x1000, code);
            t.Ctx().D(1) = 0xBEEF0000u | word;
            for (const RegValue& r : ea.regs)
                RegRef(t, r.reg) = r.value;
            t.PokeWord(0x3000, word);
            t.RunOne();
            for (const RegValue& r : ea.after)
                EXPECT_EQ(RegRef(t, r.reg), r.value);
            EXPECT_EQ(t.Ctx().Pc, 0x1000u + 2 * code.size());
            if (fromSr) {
                EXPECT_EQ(mode == ModeDn ? t.Ctx().D(1) : t.PeekWord(0x3000),
                          mode == ModeDn ? 0xBEEF2709u : 0x2709u);
                EXPECT_EQ(t.CyclesCharged(), kFromSrCycles[mode]);
            } else {
                EXPECT_EQ(t.Sr(), base == 0x44C0 ? 0x2715 : 0xA415);
                EXPECT_EQ(t.Flags(), kX | kZ | kC);
                EXPECT_EQ(t.CyclesCharged(), kToSrCycles[mode]);
            }
        }
    }
}

// ---- STOP -------------------------------------------------------------------------------------------------

constexpr uint32_t kLevel4Vector = 0x70;

struct StoppedCpu {
    TestCpu t;
    // STOP #sr at 0x1000, NOPs behind it and in every exception handler, run until it halts.
    explicit StoppedCpu(uint16_t sr) {
        SetVectors(t);
        t.Place(0x1000, {0x4E72, sr, kNop, kNop, kNop, kNop, kNop, kNop, kNop, kNop, kNop, kNop});
        for (uint32_t v = 0x08; v < 0x100; v += 4)
            t.Place(Handler(v), {kNop, kNop, kNop, kNop});
        t.RunOne();
    }
    uint32_t StackedPc() { return t.PeekLong(t.Ctx().A(7) + 2); }
};

TEST(Stop, HaltsOnItsOwnOpcodeAndConsumesEverySlice) {
    StoppedCpu s(0x2700);
    TestCpu& t = s.t;
    EXPECT_EQ(t.Ctx().Stopped, 1);
    EXPECT_EQ(t.Ctx().Pc, 0x1000u);
    EXPECT_EQ(t.Counter(), -4 * 65536);
    EXPECT_EQ(t.Sr(), 0x2700);
    t.Run(1000);
    EXPECT_EQ(t.Ctx().Stopped, 1);
    EXPECT_EQ(t.Ctx().Pc, 0x1000u);
    EXPECT_EQ(t.Counter(), -4 * 65536);
}

TEST(Stop, LevelAlreadyPendingIsAcceptedAtTheNextDispatch) {
    TestCpu t;
    SetVectors(t);
    t.Place(0x1000, {0x4E72, 0x2300});
    t.Ctx().PendingInterrupts = 0x10; // held off by mask 7 until STOP lowers it
    t.RunOne();
    EXPECT_EQ(t.Ctx().Stopped, 0);
    EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1004u);
    EXPECT_EQ(t.PeekWord(0x8000 - 6), 0x2300);
    EXPECT_EQ(t.Ctx().Pc, Handler(kLevel4Vector));
    EXPECT_EQ(t.Counter(), -48 * 65536);
}

TEST(Stop, LaterLevelResumesAfterTheImmediateWithTheWholeSlice) {
    StoppedCpu s(0x2300);
    TestCpu& t = s.t;
    t.Run(100);
    EXPECT_EQ(t.Ctx().Stopped, 1);
    t.Place(0x4000, {0x4E73}); // the handler returns at once
    t.PokeLong(kLevel4Vector, 0x4000);
    t.Ctx().PendingInterrupts = 0x10;
    // 96 cycles after the overrun: 44 to accept, 20 for RTE, then NOPs after the STOP until the
    // counter goes negative: nine of them.
    t.Run(100);
    EXPECT_EQ(t.Ctx().Stopped, 0);
    EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1004u);
    EXPECT_EQ(t.Ctx().Pc, 0x1004u + 9 * 2);
    EXPECT_EQ(t.Counter(), -4 * 65536);
}

// A halt that ends some other way than by an accepted interrupt must not leave the next interrupt
// thinking it wakes a STOP (which would stack an address 4 bytes too far).
TEST(Stop, StopThatLeavesSupervisorModeEndsInAPrivilegeViolation) {
    StoppedCpu s(0x0000);
    TestCpu& t = s.t;
    EXPECT_EQ(t.Ctx().Stopped, 1);
    t.RunOne(); // STOP again, now in user mode
    EXPECT_EQ(t.Ctx().Stopped, 0);
    EXPECT_EQ(t.Ctx().Pc, Handler(kPrivilege));
    EXPECT_EQ(t.PeekLong(0x8000 - 4), 0x1000u);
    t.Ctx().PendingInterrupts = 0x10;
    t.RunOne();
    EXPECT_EQ(t.Ctx().Pc, Handler(kLevel4Vector));
    EXPECT_EQ(s.StackedPc(), Handler(kPrivilege));
}

TEST(Stop, MachineStateLoadedOverAStoppedCpu) {
    StoppedCpu s(0x2700);
    TestCpu& t = s.t;
    // What a state loader stores: registers, PC, SR with its shadow and stack pointers, flags.
    t.Place(0x2000, {kNop, kNop});
    for (int r = 0; r < 15; ++r)
        t.Ctx().Regs[r] = 0x100u * r;
    t.Ctx().Pc = 0x2000;
    t.SetSr(0x2000);
    t.Ctx().PendingInterrupts = 0x10;
    t.RunOne();
    EXPECT_EQ(t.Ctx().Stopped, 0);
    EXPECT_EQ(s.StackedPc(), 0x2000u);
}

TEST(Stop, OutsideWriteOfThePc) {
    for (const bool throughTheEntry : {true, false}) {
        SCOPED_TRACE(throughTheEntry ? "M68kSetPc" : "direct write");
        StoppedCpu s(0x2300);
        TestCpu& t = s.t;
        t.Place(0x2000, {kNop, kNop});
        if (throughTheEntry)
            M68kSetPc(t.Cpu(), 0x2000);
        else
            t.Ctx().Pc = 0x2000;
        t.Ctx().PendingInterrupts = 0x10;
        t.RunOne();
        EXPECT_EQ(t.Ctx().Stopped, 0);
        EXPECT_EQ(s.StackedPc(), 0x2000u);
    }
}

// ---- decoding ---------------------------------------------------------------------------------------------

TEST(ControlDecoding, EveryFormIsDefined) {
    EXPECT_EQ(DefinedOpcodes(0x4E40, 0x4E7F), 55); // TRAP..STOP, RTE, RTS, TRAPV, RTR; not 0x4E74, 0x4E78-7F
    EXPECT_EQ(DefinedOpcodes(0x4E80, 0x4EBF), 28); // JSR on the seven control modes
    EXPECT_EQ(DefinedOpcodes(0x4EC0, 0x4EFF), 28); // JMP
    EXPECT_EQ(DefinedOpcodes(0x40C0, 0x40FF), 50); // MOVE from SR: data-alterable modes
    EXPECT_EQ(DefinedOpcodes(0x44C0, 0x44FF), 53); // MOVE to CCR: data modes
    EXPECT_EQ(DefinedOpcodes(0x46C0, 0x46FF), 53); // MOVE to SR
}

// ---- a program --------------------------------------------------------------------------------------------

// Sums a table of five bytes (3, 0, 5, 1, 7) by counting: for each byte a subroutine adds it to D0 one
// at a time with a DBF loop; the table walk is a DBF loop too, inside a LINK frame. Then a TRAP whose
// handler tests the sum, and a store of the sum.
TEST(Program, TableSumCallsAndTrap) {
    TestCpu t;
    t.Place(0x1000, {
                        0x207C, 0x0000, 0x2000, // 1000 MOVEA.L #$2000,A0
                        0x7204,                 // 1006 MOVEQ   #4,D1          five entries
                        0x7000,                 // 1008 MOVEQ   #0,D0
                        0x6100, 0x0014,         // 100A BSR.W   $1020
                        0x4E4F,                 // 100E TRAP    #15
                        0x31C0, 0x3000,         // 1010 MOVE.W  D0,$3000.W
                        0x60FE,                 // 1014 BRA.S   *
                    });
    t.Place(0x1020, {
                        0x4E56, 0xFFFC,         // 1020 LINK    A6,#-4
                        0x7400,                 // 1024 MOVEQ   #0,D2
                        0x1418,                 // 1026 MOVE.B  (A0)+,D2
                        0x4EB9, 0x0000, 0x1040, // 1028 JSR     $1040
                        0x51C9, 0xFFF4,         // 102E DBF     D1,$1024
                        0x2D40, 0xFFFC,         // 1032 MOVE.L  D0,-4(A6)
                        0x4E5E,                 // 1036 UNLK    A6
                        0x4E75,                 // 1038 RTS
                    });
    t.Place(0x1040, {
                        0x6002,         // 1040 BRA.S   $1044     enter at the test: zero adds nothing
                        0x5240,         // 1042 ADDQ.W  #1,D0
                        0x51CA, 0xFFFC, // 1044 DBF     D2,$1042
                        0x4E75,         // 1048 RTS
                    });
    t.Place(0x1060, {
                        0x40C3, // 1060 MOVE    SR,D3
                        0x3A00, // 1062 MOVE.W  D0,D5
                        0x5145, // 1064 SUBQ.W  #8,D5
                        0x5145, // 1066 SUBQ.W  #8,D5
                        0x57C4, // 1068 SEQ     D4
                        0x4E73, // 106A RTE
                    });
    t.PokeLong(0xBC, 0x1060);
    t.Place(0x2000, {0x0300, 0x0501, 0x0700});

    // Cycles, by hand:
    //   main up to the BSR: 12 + 4 + 4 + 18                                            =  38
    //   LINK 16; per byte b: MOVEQ 4, MOVE.B 8, JSR 20, the adder 10 + 14b + 14 + 16,
    //   that is 82 + 14b before the DBF; five bytes (sum 16): 410 + 224, and the DBFs
    //   4 x 10 + 14; then MOVE.L 16, UNLK 12, RTS 16                                   = 698
    //   TRAP 34; handler 6 + 4 + 4 + 4 + 6 + 20                                        =  78
    //   MOVE.W D0,$3000.W 12                                                           =  12
    // 826 in all: with a budget of 825 the store is the last instruction and overruns by one.
    t.Run(825);

    const M68kContext& x = t.Ctx();
    EXPECT_EQ(x.Pc, 0x1014u);
    EXPECT_EQ(t.Counter(), -65536);
    EXPECT_EQ(x.Regs[0], 16u);              // D0: 3 + 0 + 5 + 1 + 7
    EXPECT_EQ(x.Regs[1], 0x0000FFFFu);      // D1: the outer DBF ran out
    EXPECT_EQ(x.Regs[2], 0x0000FFFFu);      // D2: so did the last inner one
    EXPECT_EQ(x.Regs[3], 0x00002700u);      // D3: SR in the handler; the last ADDQ (15 + 1) left no flags
    EXPECT_EQ(x.Regs[4], 0x000000FFu);      // D4: 16 - 8 - 8 = 0 set Z
    EXPECT_EQ(x.Regs[5], 0u);               // D5
    EXPECT_EQ(x.Regs[8], 0x2005u);          // A0: past the five bytes
    EXPECT_EQ(x.Regs[14], 0u);              // A6: restored by UNLK
    EXPECT_EQ(x.Regs[15], 0x8000u);         // A7: balanced
    EXPECT_EQ(t.PeekLong(0x7FF4), 16u);     // the frame's local
    EXPECT_EQ(t.PeekLong(0x7FFC), 0x1010u); // TRAP's stacked return address
    EXPECT_EQ(t.PeekWord(0x3000), 16u);
    EXPECT_EQ(t.Sr(), 0x2700); // RTE restored the flags of the TRAP; the MOVE.W of 16 clears N, Z
}

} // namespace
