// Shifts and rotates: every type, direction and size by every register count 0-63 against a
// bit-at-a-time model, the listed edge cases, the cost limits and the memory forms.
#include <gtest/gtest.h>

#include <string>

#include "cpu68k/m68k_internal.h"
#include "tests/cpu68k/m68k_case.h"

#include "tests/case_names.h"

namespace {

using namespace m68k_case;

using TaloCaseNames::PrintTo;

// The values are the two-bit type field of the opcode: RegisterShift puts it at bits 3-4, while
// the memory forms carry it at bits 9-10. The sweeps loop over 0 to 3 and cast, so the numbers
// must stay as they are.
enum Type { AS = 0, LS = 1, ROX = 2, RO = 3 };

// Register form: count register D1 (or immediate count field), data register D0.
uint16_t RegisterShift(Type type, bool left, int sizeBits, bool registerCount, unsigned countField = 1) {
    // LS, left, size 1, immediate count 1 gives 0xE000 + 0x200 + 0x100 + 0x40 + 0x08 = 0xE348,
    // which is LSL.W #1,D0. With registerCount set, the same three-bit field names the count
    // register, and its default of 1 picks D1. Masking with 7 turns an immediate count of 8 into
    // field 0.
    return static_cast<uint16_t>(0xE000 | (countField & 7) << 9 | (left ? 0x100 : 0) | sizeBits << 6 |
                                 (registerCount ? 0x20 : 0) | type << 3);
}

// The value covers only the operand's own width, with zeros above it, so a caller has to merge in
// the untouched upper bits of the register. The flags use the core's bit layout and can be
// compared with TestCpu::Flags() directly.
struct Model {
    uint32_t value;
    uint8_t flags;
};

// The shift done one bit at a time, as the manual describes each instruction.
Model ShiftByBits(Type type, bool left, int bits, uint32_t v, uint8_t flagsIn, unsigned n) {
    // A shift of a 32-bit value by 32 is undefined in C++, so the long mask is written out.
    const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const uint32_t top = 1u << (bits - 1);
    v &= mask;
    // C starts clear, so a count of zero returns C clear and X as it came in. ROX is the
    // exception: with no steps taken, its C is a copy of X.
    bool x = flagsIn & kX, c = false, overflow = false;
    if (type == ROX) c = x;
    for (unsigned i = 0; i < n; ++i) {
        const bool msb = v & top, lsb = v & 1;
        if (left) {
            c = msb;
            v = (v << 1) & mask;
            // This must insert the X from before the step; the bit just shifted out reaches X only
            // at the end of the loop body.
            if (type == ROX) v |= x;
            if (type == RO) v |= c;
            // V is sticky: one change of the top bit at any step sets it, even if a later step
            // changes it back. For a byte, 0xC0 goes to 0x80 (no change) and then 0x00 (change),
            // so a count of 2 sets V.
            if (type == AS && ((v & top) != 0) != msb) overflow = true;
        } else {
            c = lsb;
            v >>= 1;
            // An arithmetic right shift refills the top bit with the old sign, so the sign cannot
            // change and V stays clear in this direction.
            if (type == AS && msb) v |= top;
            if (type == ROX && x) v |= top;
            if (type == RO && c) v |= top;
        }
        if (type == ROX) x = c;
    }
    // Shifts copy the last bit out into X, but a zero count leaves X alone. RO never touches X,
    // and for ROX the loop has already made the two equal.
    if (type != RO && n > 0) x = c;
    uint8_t flags = (x ? kX : 0) | (c ? kC : 0) | (overflow ? kV : 0);
    if (v == 0) flags |= kZ;
    if (v & top) flags |= kN;
    return {v, flags};
}

// Register-count costs as the timing table gives them.
int RegisterCountCost(Type type, int bits, unsigned n) {
    const int base = bits == 32 ? 8 : 6;
    // Rotates charge for n up to 31, then n - 31 for 32 to 62, and a single step for 63. ROL.L by
    // 32 thus costs 8 + 2 * 1 = 10, and ROR.B by 63 costs 6 + 2 * 1 = 8.
    if (type == ROX || type == RO) return base + 2 * static_cast<int>(n < 32 ? n : n < 63 ? n - 31 : 1);
    // Shifts stop adding cost at 8, 16 or 31 steps for byte, word and long. LSR.B by 9 costs 6 + 2
    // * 8 = 22, and ASR.L by 40 costs 8 + 2 * 31 = 70.
    const unsigned limit = bits == 32 ? 31 : bits;
    return base + 2 * static_cast<int>(n < limit ? n : limit);
}

TEST(ShiftSweep, EveryRegisterCountMatchesTheBitModel) {
    const uint32_t operands[] = {0x00000000, 0x00000001, 0x80000000, 0xFFFFFFFF, 0x12345678,
                                 0x89ABCDEF, 0x00008000, 0x00000080, 0x40404040, 0xC0000001};
    TestCpu t;
    t.Place(0x1000, {0});
    for (int type = 0; type < 4; ++type) {
        for (bool left : {false, true}) {
            for (int sizeBits = 0; sizeBits < 3; ++sizeBits) {
                const int bits = 8 << sizeBits;
                const uint16_t opcode = RegisterShift(static_cast<Type>(type), left, sizeBits, true);
                t.PokeWord(0x1000, opcode);
                // Counts run past 63 so that 64 to 127 must repeat the results of 0 to 63; the
                // model and the cost function are given count & 63.
                for (unsigned count = 0; count < 128; ++count) {
                    for (uint32_t operand : operands) {
                        // Starting with all flags clear and then all set catches a flag that the
                        // instruction should write but leaves alone, as well as one it should keep
                        // but changes.
                        for (uint8_t flagsIn : {uint8_t{0}, uint8_t(kX | kV | kC | kZ | kN)}) {
                            // The one TestCpu serves the whole sweep, so PC, both registers and
                            // the flags are set again before each instruction.
                            t.Ctx().Pc = 0x1000;
                            t.Ctx().D(0) = operand;
                            t.Ctx().D(1) = 0xABCDEF00 | count; // only the low six bits count
                            t.SetFlags(flagsIn);
                            t.RunOne();
                            const Model m = ShiftByBits(static_cast<Type>(type), left, bits, operand, flagsIn,
                                                        count & 63);
                            const uint32_t keep = bits == 32 ? 0 : ~((1u << bits) - 1);
                            const std::string what =
                                "opcode " + std::to_string(opcode) + " count " + std::to_string(count) +
                                " operand " + std::to_string(operand) + " flags " + std::to_string(flagsIn);
                            // An ASSERT ends the sweep at the first mismatch; with 61,440
                            // combinations, a broken shift would otherwise flood the log.
                            ASSERT_EQ(t.Ctx().D(0), (operand & keep) | m.value) << what;
                            ASSERT_EQ(t.Flags(), m.flags) << what;
                            ASSERT_EQ(t.CyclesCharged(),
                                      RegisterCountCost(static_cast<Type>(type), bits, count & 63))
                                << what;
                        }
                    }
                }
            }
        }
    }
}

// Every immediate count on operands that give zero and non-zero results, each carry and each overflow,
// with X set and clear on entry: the upper bits of the register stay.
TEST(ShiftSweep, ImmediateCountsOneToEight) {
    const uint32_t operands[] = {0x00000000, 0x00000001, 0x80000000, 0xFFFFFFFF, 0x8123C3A5,
                                 0x40404040, 0x00008000, 0x00000080, 0xC0000001, 0x7F7F7F7F};
    TestCpu t;
    for (int type = 0; type < 4; ++type) {
        for (bool left : {false, true}) {
            for (int sizeBits = 0; sizeBits < 3; ++sizeBits) {
                const int bits = 8 << sizeBits;
                const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
                for (unsigned field = 0; field < 8; ++field) {
                    // An immediate field of 0 stands for a count of 8; there is no immediate form
                    // that shifts by zero.
                    const unsigned count = field == 0 ? 8 : field;
                    t.Place(0x1000, {RegisterShift(static_cast<Type>(type), left, sizeBits, false, field)});
                    for (const uint32_t operand : operands) {
                        for (const uint8_t flagsIn : {uint8_t{0}, uint8_t(kX | kV | kC | kZ | kN)}) {
                            t.Ctx().Pc = 0x1000;
                            t.Ctx().D(0) = operand;
                            t.SetFlags(flagsIn);
                            t.RunOne();
                            const Model m =
                                ShiftByBits(static_cast<Type>(type), left, bits, operand, flagsIn, count);
                            const std::string what =
                                "type " + std::to_string(type) + " left " + std::to_string(left) + " bits " +
                                std::to_string(bits) + " count " + std::to_string(count) + " operand " +
                                std::to_string(operand) + " flags " + std::to_string(flagsIn);
                            ASSERT_EQ(t.Ctx().D(0), (operand & ~mask) | m.value) << what;
                            ASSERT_EQ(t.Flags(), m.flags) << what;
                            // No cap is needed here, because counts of at most 8 never exceed the
                            // byte limit. A long shift by 8 costs 8 + 16 = 24.
                            ASSERT_EQ(t.CyclesCharged(), (bits == 32 ? 8 : 6) + 2 * static_cast<int>(count))
                                << what;
                        }
                    }
                }
            }
        }
    }
}

// In the immediate forms D1 is 0 and plays no part. The pair asl_b_2_on_c0 and asl_b_2_on_e0
// separates V from C: 0xE0 goes to 0xC0 and 0x80, keeping its top bit, so only C and X join N. A
// byte ROXR turns through nine bits, the eight of the operand and X, so a count of 9 brings back
// both 0x5A and X.
const RegisterCase kCases[] = {
    // name                            opcode  D0          D1  flags in  D0 out      flags out       cycles
    {"lsr_b_count_64_is_zero", {0xE228}, 0x81, 64, kX | kC, 0x81, kX | kN, 6},
    {"lsr_b_by_8", {0xE228}, 0x80, 8, 0, 0x00, kZ | kC | kX, 22},
    {"lsr_b_by_9", {0xE228}, 0x80, 9, kX, 0x00, kZ, 22},
    {"asr_w_imm_8", {0xE040}, 0x8000, 0, kX, 0xFF80, kN, 22},
    {"asr_l_by_40_negative", {0xE2A0}, 0x80000000, 40, 0, 0xFFFFFFFF, kN | kC | kX, 70},
    {"asl_b_1_on_40", {0xE300}, 0x40, 0, kX, 0x80, kN | kV, 8},
    {"asl_b_2_on_c0", {0xE500}, 0xC0, 0, 0, 0x00, kZ | kV | kC | kX, 10},
    {"asl_b_2_on_e0", {0xE500}, 0xE0, 0, 0, 0x80, kN | kC | kX, 10},
    {"asl_l_by_32_on_1", {0xE3A0}, 0x00000001, 32, 0, 0, kZ | kV | kC | kX, 70},
    {"roxr_b_by_9_is_a_turn", {0xE230}, 0x5A, 9, kX, 0x5A, kX | kC, 24},
    {"roxr_b_by_0_c_is_x", {0xE230}, 0x5A, 0, kX, 0x5A, kX | kC, 6},
    {"rol_l_by_32", {0xE3B8}, 0x80000001, 32, 0, 0x80000001, kN | kC, 10},
    {"rol_l_by_31", {0xE3B8}, 0x00000002, 31, 0, 0x00000001, kC, 70},
    {"ror_w_imm_1", {0xE258}, 0x0001, 0, 0, 0x8000, kN | kC, 8},
    {"ror_b_by_63_is_rol_by_1", {0xE238}, 0x81, 63, kX, 0x03, kX, 8},
};
// Each row becomes a test of its own, so one failing row does not hide the others.
class ShiftCases : public testing::TestWithParam<RegisterCase> {};
TEST_P(ShiftCases, ResultFlagsAndCycles) {
    RunCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Cases, ShiftCases, testing::ValuesIn(kCases), TaloCaseNames::CaseName());

TEST(ShiftMemory, EveryTypeShiftsAWordByOneInEveryMode) {
    // Indexed by mode; a zero marks a mode that is skipped, which leaves modes 2 to 8.
    const int cycles[12] = {0, 0, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0};
    const std::vector<ModeForm> forms = ModeForms(2);
    for (int type = 0; type < 4; ++type) {
        for (bool left : {false, true}) {
            // Size bits 11 select the memory form, which always shifts a word by one. LS to the
            // left gives 0xE3C0, and adding the mode bits 0x1F for (A7)+ gives the 0xE3DF used
            // further down.
            const uint16_t opcode = static_cast<uint16_t>(0xE0C0 | type << 9 | (left ? 0x100 : 0));
            for (int mode = 0; mode < 12; ++mode) {
                if (cycles[mode] == 0) continue;
                // A new fixture for each mode starts with an empty call log and fresh registers.
                // It must be destroyed before the next one is made, as an instance takes one
                // fixture at a time.
                TestCpu t;
                PlaceInMode(t, opcode, forms[mode]);
                const uint32_t address = mode == 4   ? 0x2FFE
                                         : mode == 5 ? 0x3010
                                         : mode == 6 ? 0x3004
                                                     : 0x3000;
                // Both end bits are ones, so either direction shifts a one into C. X is set as
                // well, so ROXL yields 0x8003 where LSL yields 0x8002.
                t.PokeWord(address, 0xC001);
                t.SetFlags(kX);
                t.RunOne();
                const Model m = ShiftByBits(static_cast<Type>(type), left, 16, 0xC001, kX, 1);
                const std::string what = std::to_string(opcode) + " " + forms[mode].Name;
                // The log must hold exactly one word read followed by one word write at the same
                // address. Poking the operand and fetching the opcode add no entries.
                EXPECT_EQ(t.Calls(),
                          (std::vector<HookCall>{{'R', 2, address, 0xC001}, {'W', 2, address, m.value}}))
                    << what;
                EXPECT_EQ(t.Flags(), m.flags) << what;
                EXPECT_EQ(t.CyclesCharged(), cycles[mode]) << what;
                EXPECT_EQ(t.Ctx().Pc, 0x1002u + 2 * forms[mode].Extension.size()) << what;
            }
        }
    }
}

TEST(ShiftMemory, PostIncrementThroughA7StepsByTwo) {
    TestCpu t;
    t.Place(0x1000, {0xE3DF}); // LSL.W (A7)+
    // A7 starts at kStackTop, which is 0x8000, so the operand goes there.
    t.PokeWord(0x8000, 0x4000);
    t.RunOne();
    EXPECT_EQ(t.PeekWord(0x8000), 0x8000);
    EXPECT_EQ(t.Ctx().A(7), 0x8002u);
    EXPECT_EQ(t.Flags(), kN);
}

TEST(ShiftRegister, ByteAndWordFormsKeepTheUpperBits) {
    TestCpu t;
    t.Place(0x1000, {0xE348}); // LSL.W #1,D0
    // The word 0x8001 becomes 0x0002 and its top bit moves to C and X, while 0xAAAA above it must
    // not change.
    t.Ctx().D(0) = 0xAAAA8001;
    t.RunOne();
    EXPECT_EQ(t.Ctx().D(0), 0xAAAA0002u);
    EXPECT_EQ(t.Flags(), kX | kC);
}

} // namespace
