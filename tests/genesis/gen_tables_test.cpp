// The Genesis lookup tables: pattern expansion, the three pixel merges, the H-counter shapes and the
// cycle conversions.
#include <gtest/gtest.h>

#include <cstring>

#include "common/shared_state.h"
#include "genesis/gen_tables.h"
#include "genesis/vdp_render_internal.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// Checks the lookup tables against hand-worked values, then sweeps whole tables for rules that
// single cases cannot prove. GenBuildTables must have filled the tables before a test reads them,
// so each fixture calls it once for its suite. Merge cases are rows of data run through one
// parameterised test, while the H-counter and cycle tests index their tables directly. The pattern
// expansion test calls its function without a fixture.
class GenTablesTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { GenBuildTables(); }
};

TEST(PatternExpansion, GivesEachPixelAsOneByteInOrder) {
    uint8_t e[8];
    // The lowest byte of the argument is the leftmost pair of pixels: 0x12 gives 0xF1, 0xF2. The
    // copy to bytes then checks the order in memory, not the numeric value of the 64-bit result.
    const uint64_t row = VdpExpandPatternRow(0x78563412); // bytes 0x12, 0x34, 0x56, 0x78 in VRAM
    std::memcpy(e, &row, 8);
    const uint8_t expected[8] = {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e[i], expected[i]) << i;
    // Every value of every byte lands in its own two pixels, high nibble first.
    for (unsigned byte = 0; byte < 4; ++byte)
        for (unsigned value = 0; value < 256; ++value) {
            const uint64_t one = VdpExpandPatternRow(value << (8 * byte));
            std::memcpy(e, &one, 8);
            for (unsigned i = 0; i < 8; ++i) {
                // With byte 1 and value 0xA7, pixels 2 and 3 must be 0xFA and 0xF7, and the other
                // six stay 0xF0.
                const unsigned colour = i / 2 != byte ? 0 : i % 2 == 0 ? value >> 4 : value & 15;
                ASSERT_EQ(e[i], 0xF0 | colour) << "byte " << byte << " value " << value << " pixel " << i;
            }
        }
}

struct MergeCase {
    const char* name;
    const uint8_t* table;
    uint8_t upper, lower, result;
};

// Bits 0-3 hold the colour, bits 4-5 the palette, and bit 6 of an input its priority. In a plane
// result bit 7 marks a high pixel on top: 0x45 over 0x13 gives 0x85. In the shadow results the top
// two bits pick the brightness: 0x00 is shadowed, 0x40 or 0x80 normal, 0xC0 highlighted.
const MergeCase kMergeCases[] = {
    // name                                   table                   upper lower result
    {"plane_high_opaque_a_over_b", PlaneMergeTable, 0x45, 0x13, 0x85},
    {"plane_high_transparent_a_shows_low_b", PlaneMergeTable, 0x40, 0x13, 0x53},
    {"plane_both_transparent_low", PlaneMergeTable, 0x00, 0x00, 0x00},
    {"plane_both_transparent_high", PlaneMergeTable, 0x40, 0x40, 0x80},
    {"plane_low_a_opaque_over_low_b", PlaneMergeTable, 0x25, 0x13, 0x25},
    {"plane_high_b_opaque_beats_low_a", PlaneMergeTable, 0x25, 0x53, 0x93},
    {"plane_high_b_transparent_keeps_low_a", PlaneMergeTable, 0x25, 0x40, 0x65},
    {"sprite_low_hidden_by_high_plane", SpriteMergeTable, 0x12, 0x85, 0x85},
    {"sprite_high_over_high_plane", SpriteMergeTable, 0x52, 0x85, 0x52},
    {"sprite_low_over_transparent_high_plane", SpriteMergeTable, 0x12, 0x80, 0x12},
    {"sprite_transparent_keeps_plane", SpriteMergeTable, 0x10, 0x25, 0x25},
    {"sprite_transparent_over_backdrop", SpriteMergeTable, 0x10, 0x40, 0x00},
    {"shadow_operator_shadows", SpriteMergeShadowTable, 0x3F, 0x45, 0x05},
    {"highlight_operator_highlights", SpriteMergeShadowTable, 0x3E, 0x45, 0xC5},
    {"highlight_operator_lifts_shadow", SpriteMergeShadowTable, 0x3E, 0x05, 0x85},
    {"colour_14_stays_normal", SpriteMergeShadowTable, 0x2E, 0x05, 0xAE},
    {"low_sprite_shadowed_with_planes", SpriteMergeShadowTable, 0x15, 0x05, 0x15},
    {"high_sprite_never_shadowed", SpriteMergeShadowTable, 0x55, 0x05, 0x95},
    {"high_plane_stays_in_front_of_low_sprite", SpriteMergeShadowTable, 0x15, 0x85, 0x85},
    {"high_plane_shadowed_by_high_operator", SpriteMergeShadowTable, 0x7F, 0x85, 0x05},
    {"high_plane_highlighted_by_high_operator", SpriteMergeShadowTable, 0x7E, 0x85, 0xC5},
    {"high_sprite_over_high_plane_is_normal", SpriteMergeShadowTable, 0x55, 0x85, 0x95},
};

class MergeTest : public testing::TestWithParam<MergeCase> {
  protected:
    // Suite set-up runs per suite, so this one cannot rely on GenTablesTest having run, for
    // instance under a test filter.
    static void SetUpTestSuite() { GenBuildTables(); }
};

TEST_P(MergeTest, MergedPixel) {
    const MergeCase& c = GetParam();
    // The upper pixel is the high byte of the index: 0x45 over 0x13 reads entry 0x4513.
    EXPECT_EQ(c.table[c.upper * 256 + c.lower], c.result);
}
INSTANTIATE_TEST_SUITE_P(Merges, MergeTest, testing::ValuesIn(kMergeCases), TaloCaseNames::CaseName());

// A merged pixel of colour 0 is the backdrop: it may carry bank flags (the plane and shadow merges) or
// nothing (the plain sprite merge), never a palette.
TEST_F(GenTablesTest, TransparentResultsCarryNoPalette) {
    // The 65536 indices cover every pair of upper and lower pixels.
    for (unsigned i = 0; i < 65536; ++i) {
        if ((PlaneMergeTable[i] & 0x0F) == 0) {
            ASSERT_EQ(PlaneMergeTable[i] & 0x3F, 0) << std::hex << i;
        }
        if ((SpriteMergeShadowTable[i] & 0x0F) == 0) {
            ASSERT_EQ(SpriteMergeShadowTable[i] & 0x3F, 0) << std::hex << i;
        }
        // Unlike the two checks above, no mask is applied here, so even a leftover priority bit
        // fails.
        if ((SpriteMergeTable[i] & 0x0F) == 0) {
            ASSERT_EQ(SpriteMergeTable[i], 0) << std::hex << i;
        }
    }
}

// The index is the cycles left in the line, so 486 is its start and 0 its end.
struct HCounterCase {
    bool h40;
    int cyclesLeft;
    uint8_t value;
};

TEST_F(GenTablesTest, HCounterTellingEntries) {
    const HCounterCase cases[] = {
        {true, 0, 0xA4},    {true, 100, 0x79},  {true, 379, 0x00},  {true, 380, 0xFF},  {true, 444, 0xE4},
        {true, 445, 0xB6},  {true, 486, 0xA5},  {false, 0, 0x84},   {false, 100, 0x61}, {false, 376, 0x00},
        {false, 377, 0xFF}, {false, 444, 0xE8}, {false, 445, 0x93}, {false, 486, 0x85},
    };
    for (const HCounterCase& c : cases) {
        const uint8_t* table = c.h40 ? HCounterTableH40 : HCounterTableH32;
        EXPECT_EQ(table[c.cyclesLeft], c.value) << (c.h40 ? "H40 " : "H32 ") << c.cyclesLeft;
    }
}

// The blanking values appear exactly on one run of entries; elsewhere the count never reaches them.
TEST_F(GenTablesTest, HCounterBlankingRange) {
    for (int k = 0; k < kLineCycles; ++k) {
        // Comparing the two conditions checks both directions: a blanking value outside the range
        // fails, and so does an ordinary value inside it.
        EXPECT_EQ(HCounterTableH40[k] >= 0xE4, k >= 380 && k <= 444) << k;
        EXPECT_EQ(HCounterTableH32[k] >= 0xE8, k >= 377 && k <= 444) << k;
    }
}

// In time order (k falling) the counter only ever rises by 0 or 1, except at its two jumps.
TEST_F(GenTablesTest, HCounterCountsUpInTimeOrder) {
    // Stops at 1 because each step also reads entry k - 1.
    for (int k = kLineCycles - 1; k > 0; --k) {
        // The cast makes the difference wrap, so going from 0xFF at 380 to 0x00 at 379 in H40
        // counts as a step of 1, while a fall by one becomes 255 and fails.
        const int stepH40 = static_cast<uint8_t>(HCounterTableH40[k - 1] - HCounterTableH40[k]);
        const int stepH32 = static_cast<uint8_t>(HCounterTableH32[k - 1] - HCounterTableH32[k]);
        // Only the jump into blanking needs leaving out: from 445 to 444, H40 goes from 0xB6 to
        // 0xE4 and H32 from 0x93 to 0xE8.
        if (k != 445) {
            EXPECT_LE(stepH40, 1) << k;
            EXPECT_LE(stepH32, 1) << k;
        }
    }
}

// The two conversions are not exact inverses: 486 becomes 227, which converts back to 484.
TEST_F(GenTablesTest, CycleConversions) {
    EXPECT_EQ(M68kToZ80Cycles[0], 0);
    EXPECT_EQ(M68kToZ80Cycles[100], 46);
    EXPECT_EQ(M68kToZ80Cycles[486], 227);
    EXPECT_EQ(Z80ToM68kCycles[0], 0);
    EXPECT_EQ(Z80ToM68kCycles[1], 2);
    EXPECT_EQ(Z80ToM68kCycles[227], 484);
    EXPECT_EQ(LineStartCycles[0], 0);
    EXPECT_EQ(LineStartCycles[1], 487);
    EXPECT_EQ(LineStartCycles[312], 487 * 312);
    EXPECT_EQ(LineStartCycles[313], 487 * 313);
}

} // namespace
