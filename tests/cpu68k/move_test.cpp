// MOVE and MOVEA: every size, source mode and destination mode, the odd cases of the register steps,
// the split long accesses below An, and decoding.
#include <gtest/gtest.h>

#include "tests/cpu68k/m68k_case.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;
using namespace m68k_case;

// ---- every pair of modes -------------------------------------------------------------------------------

struct MovePair {
    // Sizes are in bytes, and the two modes are positions in the mode order, so they index
    // kSourceTerm and kDestinationTerm directly.
    int size, source, destination;
};
// GoogleTest finds this overload through the namespace of MovePair and uses it to describe the
// parameter when a case fails.
void PrintTo(const MovePair& p, std::ostream* os) {
    *os << "size " << p.size << " from mode " << p.source << " to mode " << p.destination;
}

// Destinations stop at ModeAbsL because PC-relative and immediate operands can't be written. Bytes
// give 11 sources by 8 destinations, words and longs 12 by 9 each, so the suite runs 88 + 108 +
// 108 = 304 pairs.
std::vector<MovePair> AllMovePairs() {
    std::vector<MovePair> pairs;
    for (int size : {1, 2, 4}) {
        for (int s = ModeDn; s <= ModeImm; ++s) {
            // Address registers have no byte access, either as source or, below, as destination.
            // Those encodings are illegal and are checked as rows of kMoveCases.
            if (size == 1 && s == ModeAn) continue;
            for (int d = ModeDn; d <= ModeAbsL; ++d) {
                if (size == 1 && d == ModeAn) continue;
                pairs.push_back({size, s, d});
            }
        }
    }
    return pairs;
}

// Mode terms of the cost, by mode, for byte/word and for long operands.
constexpr int kSourceTerm[2][12] = {{0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4},
                                    {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8}};
// A predecrement destination costs the same as (An), while a predecrement source costs 2 more.
// MOVE.L -(A1) to abs.L therefore comes to 4 + 10 + 16 = 30 cycles.
constexpr int kDestinationTerm[2][9] = {{0, 0, 4, 4, 4, 8, 10, 8, 12}, {0, 0, 8, 8, 8, 12, 14, 12, 16}};

// The two areas lie apart, so no source read can overlap the destination and the address alone
// tells them apart in the call list.
constexpr uint32_t kSourceAddress = 0x3000, kDestinationAddress = 0x4000;

class MoveModes : public testing::TestWithParam<MovePair> {};

// The source lives in D1/A1 (index D2), the destination in D3/A3 (index D4). Each pair moves a value
// with N set, a zero, and one whose zero low byte sits below a non-zero byte.
TEST_P(MoveModes, ValueFlagsStepsAccessesAndCycles) {
    const MovePair p = GetParam();
    const int size = p.size;
    const uint32_t mask = SizeMask(size);
    const bool movea = p.destination == ModeAn;
    const bool isLong = size == 4;
    TestCpu t;
    // One TestCpu serves all three values. Each pass restores this context and empties the call
    // log, since the log is compared as a whole at the end.
    const M68kContext fresh = t.Ctx();
    for (const uint32_t value : {0x89ABCDEFu, 0x00000000u, 0x00010100u}) {
        SCOPED_TRACE(testing::Message() << "value 0x" << std::hex << value);
        t.Ctx() = fresh;
        t.ClearCalls();
        // 0x1002 is the address of the first extension word, which is also the base of the
        // PC-relative source modes.
        const Operand src = MakeOperand(p.source, size, 1, kSourceAddress, 0x1002, 2, value);
        const Operand dst = MakeOperand(p.destination, size, 3, kDestinationAddress,
                                        0x1002 + 2 * static_cast<uint32_t>(src.ext.size()), 4);
        // MOVE has its own size code in the top nibble: 1 is byte, 3 is word and 2 is long, so the
        // order is not ascending.
        const uint16_t line = size == 1 ? 0x1000 : size == 2 ? 0x3000 : 0x2000;
        // The destination field of MOVE has register and mode swapped against the source field.
        // For -(A3) the plain field is 0x23; register 3 goes to bits 11-9 and mode 4 to bits 8-6,
        // which gives 0x700.
        const uint16_t destinationField =
            static_cast<uint16_t>(((dst.field & 7) << 9) | ((dst.field >> 3) << 6));
        std::vector<uint16_t> code = {static_cast<uint16_t>(line | destinationField | src.field)};
        Append(code, src.ext);
        Append(code, dst.ext);
        t.Place(0x1000, code);
        // D1 and A1 take the value for the register-direct sources. The operand's own registers
        // are written afterwards, because a memory mode needs an address in A1 in place of the
        // value.
        t.Ctx().D(1) = value;
        t.Ctx().A(1) = value;
        // These fill patterns show which bits of the destination register the instruction leaves
        // alone.
        t.Ctx().D(3) = 0x5A5A5A5A;
        t.Ctx().A(3) = 0xA5A5A5A5;
        for (const RegValue& r : src.regs)
            RegRef(t, r.reg) = r.value;
        for (const RegValue& r : dst.regs)
            RegRef(t, r.reg) = r.value;
        Poke(t, {kSourceAddress, size, value});
        // The filler makes a missing write visible even when the value moved is zero.
        t.PokeLong(kDestinationAddress, 0xCCCCCCCC);
        // Only 0x89ABCDEF is odd, so that pass starts with all flags set and the other two with
        // none. Together they show that V and C are cleared, X is kept, and MOVEA changes nothing.
        const uint8_t flagsIn = value & 1 ? kAll : 0;
        t.SetFlags(flagsIn);

        t.RunOne();

        const uint32_t v = value & mask;
        if (p.destination == ModeDn) {
            // A byte or word move keeps the upper part of Dn: the byte 0xEF turns 0x5A5A5A5A into
            // 0x5A5A5AEF.
            EXPECT_EQ(t.Ctx().D(3), (0x5A5A5A5Au & ~mask) | v);
        } else if (movea) {
            // MOVEA always writes the whole register. The word 0xCDEF is sign-extended to
            // 0xFFFFCDEF.
            EXPECT_EQ(t.Ctx().A(3), size == 2 ? static_cast<uint32_t>(static_cast<int16_t>(v)) : v);
        } else {
            EXPECT_EQ(Peek(t, {kDestinationAddress, size, 0}), v);
        }
        for (const RegValue& r : src.after)
            EXPECT_EQ(RegRef(t, r.reg), r.value);
        for (const RegValue& r : dst.after)
            EXPECT_EQ(RegRef(t, r.reg), r.value);
        // N and Z follow the operand size: 0x00010100 sets Z as a byte, but neither flag as a word
        // or long.
        EXPECT_EQ(t.Flags(), movea ? flagsIn : (flagsIn & kX) | NZ(size, v));
        EXPECT_EQ(t.CyclesCharged(),
                  4 + kSourceTerm[isLong][p.source] + kDestinationTerm[isLong][p.destination]);
        EXPECT_EQ(t.Ctx().Pc, 0x1000u + 2 * code.size());

        // The source read (or reads), then the destination write (or writes); nothing else.
        std::vector<HookCall> calls;
        // A long read below An is two word reads, low word first because it has the higher
        // address. For 0x89ABCDEF that is 0xCDEF at 0x3002, then 0x89AB at 0x3000. In the other
        // memory modes a long is one four-byte call.
        if (p.source == ModePreDec && isLong) {
            calls.push_back({'R', 2, kSourceAddress + 2, v & 0xFFFF});
            calls.push_back({'R', 2, kSourceAddress, v >> 16});
        } else if (p.source >= ModeInd && p.source <= ModePcIndex) {
            // Register and immediate sources must leave no read in the log, so fetching extension
            // words must not show up there either.
            calls.push_back({'R', size, kSourceAddress, v});
        }
        // The write is split in the same order, so MOVE.L -(A1),-(A3) expects four calls: reads at
        // 0x3002 and 0x3000, then writes at 0x4002 and 0x4000.
        if (p.destination == ModePreDec && isLong) {
            calls.push_back({'W', 2, kDestinationAddress + 2, v & 0xFFFF});
            calls.push_back({'W', 2, kDestinationAddress, v >> 16});
        } else if (p.destination >= ModeInd) {
            calls.push_back({'W', size, kDestinationAddress, v});
        }
        EXPECT_EQ(t.Calls(), calls);
    }
}
INSTANTIATE_TEST_SUITE_P(AllPairs, MoveModes, testing::ValuesIn(AllMovePairs()), [](const auto& info) {
    const MovePair& p = info.param;
    return std::string(p.size == 1   ? "b_"
                       : p.size == 2 ? "w_"
                                     : "l_") +
           ModeName(p.source) + "_to_" + ModeName(p.destination);
});

// ---- the odd cases
// -----------------------------------------------------------------------------------------

const InstructionCase kMoveCases[] = {
    {.name = "byte_push_steps_a7_by_two",
     .code = {0x1F00}, // MOVE.B D0,-(A7)
     .regs = {{D0, 0x11223344}, {A7, 0x8000}},
     .regsOut = {{A7, 0x7FFE}},
     .memOut = {{0x7FFE, 1, 0x44}},
     .cycles = 8},
    {.name = "byte_pop_steps_a7_by_two",
     .code = {0x101F}, // MOVE.B (A7)+,D0
     .regs = {{D0, 0x12345678}, {A7, 0x7FFE}},
     .mem = {{0x7FFE, 1, 0x80}},
     .regsOut = {{D0, 0x12345680}, {A7, 0x8000}},
     .flagsOut = kN,
     .cycles = 8},
    {.name = "byte_push_through_a6_steps_by_one",
     .code = {0x1D00}, // MOVE.B D0,-(A6)
     .regs = {{D0, 0x44}, {A6, 0x5000}},
     .regsOut = {{A6, 0x4FFF}},
     .memOut = {{0x4FFF, 1, 0x44}},
     .cycles = 8},
    {.name = "long_read_below_a0_low_word_first",
     .code = {0x2020}, // MOVE.L -(A0),D0
     .regs = {{A0, 0x1000}},
     .mem = {{0x0FFC, 2, 0x1122}, {0x0FFE, 2, 0x3344}},
     .regsOut = {{D0, 0x11223344}, {A0, 0x0FFC}},
     .cycles = 14,
     .calls = {{'R', 2, 0x0FFE, 0x3344}, {'R', 2, 0x0FFC, 0x1122}}},
    {.name = "long_write_below_a1_low_word_first",
     .code = {0x2300}, // MOVE.L D0,-(A1)
     .regs = {{D0, 0x11223344}, {A1, 0x2000}},
     .regsOut = {{A1, 0x1FFC}},
     .memOut = {{0x1FFC, 4, 0x11223344}},
     .cycles = 12,
     .calls = {{'W', 2, 0x1FFE, 0x3344}, {'W', 2, 0x1FFC, 0x1122}}},
    {.name = "a0_pushed_below_itself_keeps_its_old_value",
     .code = {0x2108}, // MOVE.L A0,-(A0)
     .regs = {{A0, 0x3000}},
     .regsOut = {{A0, 0x2FFC}},
     .memOut = {{0x2FFC, 4, 0x3000}},
     .cycles = 12},
    {.name = "postincrement_both_sides_of_a0",
     .code = {0x30D8}, // MOVE.W (A0)+,(A0)+
     .regs = {{A0, 0x3000}},
     .mem = {{0x3000, 2, 0xBEEF}},
     .regsOut = {{A0, 0x3004}},
     .memOut = {{0x3002, 2, 0xBEEF}},
     .flagsOut = kN,
     .cycles = 12,
     .calls = {{'R', 2, 0x3000, 0xBEEF}, {'W', 2, 0x3002, 0xBEEF}}},
    {.name = "byte_immediate_ignores_the_high_byte",
     .code = {0x103C, 0xAB80}, // MOVE.B #$80,D0
     .regs = {{D0, 0x12345678}},
     .flags = kX | kC | kV | kZ,
     .regsOut = {{D0, 0x12345680}},
     .flagsOut = kX | kN,
     .cycles = 8},
    {.name = "movea_word_immediate_sign_extends",
     .code = {0x307C, 0x8000}, // MOVEA.W #$8000,A0
     .flags = kAll,
     .regsOut = {{A0, 0xFFFF8000}},
     .cycles = 8},
    {.name = "movea_word_from_d0_takes_its_low_word",
     .code = {0x3040}, // MOVEA.W D0,A0
     .regs = {{D0, 0x12347FFF}},
     .regsOut = {{A0, 0x00007FFF}},
     .cycles = 4},
    {.name = "pc_relative_base_is_the_extension_word",
     .code = {0x303A, 0x0010}, // MOVE.W $12(PC),D0: opcode at 0x1000, base 0x1002
     .mem = {{0x1012, 2, 0x0100}},
     .regsOut = {{D0, 0x0100}},
     .cycles = 12,
     .calls = {{'R', 2, 0x1012, 0x0100}}},
    {.name = "byte_move_from_an_address_register_is_illegal",
     .code = {0x1008},
     .cycles = 34,
     .pcOut = Handler(0x10)},
    {.name = "movea_byte_is_illegal", .code = {0x1040}, .cycles = 34, .pcOut = Handler(0x10)},
    {.name = "source_mode_7_5_is_illegal", .code = {0x303D}, .cycles = 34, .pcOut = Handler(0x10)},
    {.name = "destination_pc_relative_is_illegal", .code = {0x35C0}, .cycles = 34, .pcOut = Handler(0x10)},
};
// The rows fix the order of the register steps. MOVE.L A0,-(A0) stores the old 0x3000, so the
// source is taken before the decrement; MOVE.W (A0)+,(A0)+ writes at 0x3002, so the source step
// comes before the destination address is formed. Illegal encodings end at the handler of vector
// address 0x10 after 34 cycles.
class MoveCases : public testing::TestWithParam<InstructionCase> {};
TEST_P(MoveCases, RegistersMemoryFlagsAndCycles) {
    RunCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Move, MoveCases, testing::ValuesIn(kMoveCases), TaloCaseNames::CaseName());

// There are 61 valid source fields, 53 without An, and 50 data-alterable destinations. Hence 53 x
// 50 = 2650 for bytes, 61 x 50 = 3050 for words and longs, and 61 x 8 = 488 for each MOVEA size.
TEST(MoveDecoding, EveryMoveEncodingOfTheMc68000IsDefined) {
    // 2650 MOVE.B, 3050 MOVE.W, 3050 MOVE.L, 488 MOVEA.W, 488 MOVEA.L.
    EXPECT_EQ(DefinedOpcodes(0x1000, 0x3FFF), 9726);
}

} // namespace
