// The beam counters: V counter, display line and vertical blanking per line in the three frame layouts,
// the H counter and horizontal blanking by the place in the line, and the per-frame latch.
#include "tests/genesis/vdp_fixture.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// One beam position by frame line, with the values the counters must show there. A displayLine of
// 0xFF means the line lies outside the picture. reg1Tall asks for 240 lines, which takes effect
// together with pal; at 60 Hz the layout stays at 224 lines.
struct VCase {
    const char* name;
    bool pal;
    bool reg1Tall;
    int line;
    uint8_t vCounter;
    bool vBlank;
    uint8_t displayLine;
};

const VCase kVCases[] = {
    // name                    50Hz   240    line  V     vblank display
    {"ntsc_first_line", false, false, 0, 0xE0, true, 0xFF},
    {"ntsc_line_10", false, false, 10, 0xEA, true, 0xFF},
    {"ntsc_jump_back", false, false, 11, 0xE5, true, 0xFF},
    {"ntsc_last_blank", false, false, 37, 0xFF, true, 0xFF},
    {"ntsc_first_display", false, false, 38, 0x00, false, 0},
    {"ntsc_last_display", false, false, 261, 0xDF, false, 223},
    {"ntsc_tall_bit_ignored", false, true, 38, 0x00, false, 0},
    {"ntsc_tall_bit_last_display", false, true, 261, 0xDF, false, 223},
    {"pal240_first_line", true, true, 0, 0xF0, true, 0xFF},
    {"pal240_wrap_to_0", true, true, 16, 0x00, true, 0xFF},
    {"pal240_line_26", true, true, 26, 0x0A, true, 0xFF},
    {"pal240_jump_back", true, true, 27, 0xD2, true, 0xFF},
    {"pal240_first_display", true, true, 73, 0x00, false, 0},
    {"pal240_last_display", true, true, 312, 0xEF, false, 239},
    {"pal224_first_line", true, false, 0, 0xE0, true, 0xFF},
    {"pal224_wrap_to_0", true, false, 32, 0x00, true, 0xFF},
    {"pal224_jump_back", true, false, 35, 0xCA, true, 0xFF},
    {"pal224_last_blank", true, false, 88, 0xFF, true, 0xFF},
    {"pal224_first_display", true, false, 89, 0x00, false, 0},
    {"pal224_last_display", true, false, 312, 0xDF, false, 223},
    {"ntsc_line_beyond_frame", false, false, 300, 0x06, false, 0xFF},
};

class VCounterTest : public VdpTest, public testing::WithParamInterface<VCase> {};

TEST_P(VCounterTest, CounterBlankingAndDisplayLine) {
    const VCase& c = GetParam();
    if (c.pal) VdpPortState.Status |= kVdpStatusPal;
    SetRegister(1, c.reg1Tall ? 0x0C : 0x04);
    FrameLine = c.line;
    VdpUpdateCounters();
    EXPECT_EQ(VdpPortState.VCounter, c.vCounter);
    EXPECT_EQ((VdpPortState.Status & kVdpStatusVBlank) != 0, c.vBlank);
    EXPECT_EQ(VdpPortState.DisplayLine, c.displayLine);
}
INSTANTIATE_TEST_SUITE_P(Lines, VCounterTest, testing::ValuesIn(kVCases), TaloCaseNames::CaseName());

// The place in the line is given as cycles still to run, the sum of both cycle fields: 486 is the
// start of the line and 0 its end.
struct HCase {
    const char* name;
    uint8_t reg12;
    int32_t counter;    // CycleCounter, 16.16
    int32_t afterSlice; // CyclesAfterSlice, 16.16
    uint8_t hCounter;
    bool hBlank;
};

// In H40 the counter starts at 0xA5, reaches 0xB6 with 445 cycles left and jumps to 0xE4 at 444,
// where blanking begins; blanking lasts until 0xFF at 380. Bit 0 or bit 7 of register 12 alone is
// enough for H40. The sum is what counts (100 + 345 = 445 gives 0xB6), and sums outside 0 to 486
// are held at the nearer end.
const HCase kHCases[] = {
    {"h40_line_end", 0x81, 0, 0, 0xA4, false},
    {"h40_line_start", 0x81, 486 << 16, 0, 0xA5, false},
    {"h40_in_blanking", 0x81, 400 << 16, 0, 0xF7, true},
    {"h40_blanking_starts", 0x81, 444 << 16, 0, 0xE4, true},
    {"h40_before_blanking", 0x81, 445 << 16, 0, 0xB6, false},
    {"h40_blanking_ends", 0x81, 380 << 16, 0, 0xFF, true},
    {"h40_after_blanking", 0x81, 379 << 16, 0, 0x00, false},
    {"h40_bit_0_alone", 0x01, 0, 0, 0xA4, false},
    {"h40_bit_7_alone", 0x80, 0, 0, 0xA4, false},
    {"h32_line_end", 0x00, 0, 0, 0x84, false},
    {"h32_line_start", 0x00, 486 << 16, 0, 0x85, false},
    {"h32_blanking_ends", 0x00, 377 << 16, 0, 0xFF, true},
    {"h32_after_blanking", 0x00, 376 << 16, 0, 0x00, false},
    {"h32_before_blanking", 0x00, 445 << 16, 0, 0x93, false},
    {"slice_and_after_add_up", 0x81, 100 << 16, 345 << 16, 0xB6, false},
    {"fraction_truncated", 0x81, (444 << 16) + 0xFFFF, 0, 0xE4, true},
    {"negative_counter_is_line_end", 0x81, -(5 << 16), 0, 0xA4, false},
    {"beyond_line_is_line_start", 0x81, 900 << 16, 0, 0xA5, false},
};

class HCounterTest : public VdpTest, public testing::WithParamInterface<HCase> {};

TEST_P(HCounterTest, CounterAndBlanking) {
    const HCase& c = GetParam();
    SetRegister(12, c.reg12);
    M68kMainCpu.Context.CycleCounter = c.counter;
    M68kMainCpu.Context.CyclesAfterSlice = c.afterSlice;
    VdpUpdateCounters();
    EXPECT_EQ(VdpPortState.HCounter, c.hCounter);
    EXPECT_EQ((VdpPortState.Status & kVdpStatusHBlank) != 0, c.hBlank);
}
INSTANTIATE_TEST_SUITE_P(Positions, HCounterTest, testing::ValuesIn(kHCases), TaloCaseNames::CaseName());

TEST_F(VdpTest, StatusReadShowsHorizontalBlankingAtTheMoment) {
    FrameLine = 100;
    SetCyclesLeft(400);
    // VdpUpdateCounters is not called here: the status read has to work out the blanking bit
    // itself from the cycles left, or a program polling it would see a stale value.
    EXPECT_TRUE(ReadStatus() & kVdpStatusHBlank);
    SetCyclesLeft(445);
    EXPECT_FALSE(ReadStatus() & kVdpStatusHBlank);
}

TEST_F(VdpTest, InterlaceMode2TogglesTheOddFrameBitEachFrame) {
    SetRegister(12, 0x87);
    int odd[3];
    for (int& o : odd) {
        // The latch flips the bit, once per call, and the first call sets it; the status read
        // after it just reports it.
        VdpLatchFrame();
        EXPECT_EQ(VdpInterlaceMode2, 1);
        o = (ReadStatus() & kVdpStatusOddFrame) ? 1 : 0;
    }
    EXPECT_EQ(odd[0], 1);
    EXPECT_EQ(odd[1], 0);
    EXPECT_EQ(odd[2], 1);
    SetRegister(12, 0x83); // interlace mode 1 shows as a normal frame
    VdpLatchFrame();
    EXPECT_EQ(VdpInterlaceMode2, 0);
    EXPECT_EQ(VdpPortState.Status & kVdpStatusOddFrame, 0);
}

TEST_F(VdpTest, LatchTakesHeightSpriteTableAndWindowRowsPerFrame) {
    SetRegister(18, 0x82); // window at the bottom from line 16
    // The sprite table address is the register value times 0x200, so 0x40 gives 0x8000.
    SetRegister(5, 0x40);
    SetRegister(1, 0x0C);
    VdpPortState.Status |= kVdpStatusPal;
    EXPECT_EQ(VdpRenderParams.DisplayHeight, 224); // not before the next frame
    EXPECT_NE(VdpRenderParams.SpriteTableLatched, VdpRenderParams.SpriteTableBase);
    VdpLatchFrame();
    EXPECT_EQ(VdpRenderParams.DisplayHeight, 240);
    EXPECT_EQ(VdpRenderParams.WindowBottom, 240);
    EXPECT_EQ(VdpRenderParams.SpriteTableLatched, 0x8000u);
    VdpPortState.Status &= static_cast<uint16_t>(~kVdpStatusPal); // a 60 Hz console ignores the bit
    VdpLatchFrame();
    EXPECT_EQ(VdpRenderParams.DisplayHeight, 224);
    EXPECT_EQ(VdpRenderParams.WindowBottom, 224);
}

} // namespace
