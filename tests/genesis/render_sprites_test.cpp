// The line renderer's sprites: sizes and flips, list order and link order on overlaps, priorities over
// the planes, the per-line sprite, cell and entry limits with the overflow flag, the x = 0 masking rule,
// the collision flag, shadow and highlight, clipping at the line's edges and the latched sprite table.
#include "tests/case_names.h"
#include "tests/genesis/render_fixture.h"

namespace {

// Failures name the case.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

class SpriteTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        for (unsigned k = 1; k <= 15; ++k)
            SolidPattern(k, static_cast<uint8_t>(k));
    }
    static uint16_t Status() { return VdpPortState.Status; }
};

// A 2 x 2 sprite from pattern 16: cells 16, 17 run down column 0 and 18, 19 down column 1. Cell j shows
// colour 1 + 2j in its left half and 2 + 2j in its right half on rows 0-6, and colour 9 + j on row 7.
struct FlipCase {
    const char* name;
    bool hflip, vflip;
    int row; // sprite row on the line drawn
    std::vector<uint8_t> pixels;
};

std::vector<uint8_t> Halves(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    std::vector<uint8_t> v;
    for (uint8_t colour : {a, b, c, d})
        v.insert(v.end(), 4, static_cast<uint8_t>(0x10 | colour));
    return v;
}

const FlipCase kFlipCases[] = {
    {"top_row", false, false, 0, Halves(1, 2, 5, 6)},
    {"second_cell_row", false, false, 8, Halves(3, 4, 7, 8)},
    {"bottom_row", false, false, 15, Halves(10, 10, 12, 12)},
    {"vflip_top_row", false, true, 0, Halves(10, 10, 12, 12)},
    {"vflip_second_cell_row", false, true, 8, Halves(9, 9, 11, 11)},
    {"hflip_top_row", true, false, 0, Halves(6, 5, 2, 1)},
    {"both_flips", true, true, 8, Halves(11, 11, 9, 9)},
};

class SpriteFlipTest : public SpriteTest, public testing::WithParamInterface<FlipCase> {};

TEST_P(SpriteFlipTest, CellsRunDownColumnsAndFlipAsAWhole) {
    const FlipCase& c = GetParam();
    for (unsigned j = 0; j < 4; ++j) {
        const uint8_t a = static_cast<uint8_t>(1 + 2 * j), b = static_cast<uint8_t>(2 + 2 * j);
        const uint8_t body[8] = {a, a, a, a, b, b, b, b};
        for (unsigned p = 0; p < 7; ++p)
            SetPatternRow(16 + j, p, body);
        const uint8_t last = static_cast<uint8_t>(9 + j);
        const uint8_t bottom[8] = {last, last, last, last, last, last, last, last};
        SetPatternRow(16 + j, 7, bottom);
    }
    SetSprite(0, 10, 20, 2, 2, Name(16, 1, false, c.hflip, c.vflip), 0);
    const LineRecord& r = Render(20 + c.row);
    EXPECT_EQ(Pixels(r, 10, 16), c.pixels);
    EXPECT_EQ(r.Pixels[9], 0);
    EXPECT_EQ(r.Pixels[26], 0);
}
INSTANTIATE_TEST_SUITE_P(Sprites, SpriteFlipTest, testing::ValuesIn(kFlipCases), TaloCaseNames::CaseName());

TEST_F(SpriteTest, FirstSpriteInListOrderKeepsAnOverlapAndRaisesCollision) {
    SetSprite(0, 20, 0, 1, 1, Name(1), 1);
    SetSprite(1, 24, 0, 1, 1, Name(2), 0);
    const LineRecord& r = Render(0);
    EXPECT_EQ(Pixels(r, 20, 12), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(Status() & kVdpStatusCollision, kVdpStatusCollision);
    EXPECT_EQ(ReadStatus() & kVdpStatusCollision, kVdpStatusCollision);
    EXPECT_EQ(Status() & kVdpStatusCollision, 0); // a status read clears it
}

TEST_F(SpriteTest, CollisionIsNotFlaggedAfterAFrameInterrupt) {
    VdpPortState.Status |= kVdpStatusFrameIntOccurred;
    SetSprite(0, 20, 0, 1, 1, Name(1), 1);
    SetSprite(1, 24, 0, 1, 1, Name(2), 0);
    const LineRecord& r = Render(0);
    EXPECT_EQ(r.Pixels[24], 1);
    EXPECT_EQ(Status() & kVdpStatusCollision, 0);
}

TEST_F(SpriteTest, TransparentPixelsNeitherTakeNorCollide) {
    const uint8_t dotted[8] = {1, 0, 1, 0, 1, 0, 1, 0};
    SetPatternRow(20, 0, dotted);
    SetSprite(0, 20, 0, 1, 1, Name(20), 1);
    SetSprite(1, 21, 0, 1, 1, Name(20), 0);
    EXPECT_EQ(Pixels(Render(0), 20, 9), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(Status() & kVdpStatusCollision, 0);
}

TEST_F(SpriteTest, LinksSetTheOrderNotTheTablePosition) {
    SetSprite(0, 20, 0, 1, 1, Name(1), 2);
    SetSprite(2, 24, 0, 1, 1, Name(3), 1);
    SetSprite(1, 22, 0, 1, 1, Name(2), 0);
    EXPECT_EQ(Pixels(Render(0), 18, 16),
              (std::vector<uint8_t>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 0, 0}));
}

// The sprite table written between two lines of a frame: the next line follows the new position, size
// and links at once, wherever in the list the change is.
TEST_F(SpriteTest, ATableWriteBetweenLinesShowsOnTheNextLine) {
    SetSprite(0, 20, 0, 1, 1, Name(1), 1);
    SetSprite(1, 40, 0, 1, 1, Name(2), 2);
    SetSprite(2, 60, 0, 1, 1, Name(3), 0);
    EXPECT_EQ(Render(0).Pixels[60], 3);
    // Sprite 1 moves down a line and grows a cell taller, and now links past sprite 2 to sprite 3.
    SetSprite(1, 40, 1, 1, 2, Name(2), 3);
    SetSprite(3, 80, 1, 1, 1, Name(4), 0);
    const LineRecord& next = Render(1);
    EXPECT_EQ(next.Pixels[20], 1);
    EXPECT_EQ(next.Pixels[40], 2);
    EXPECT_EQ(next.Pixels[60], 0);
    EXPECT_EQ(next.Pixels[80], 4);
    EXPECT_EQ(Render(16).Pixels[40], 3); // its second cell, pattern 3
    // The first entry's link written: the walk now ends after it.
    Vram[kSprites + 3] = 0;
    const LineRecord& last = Render(1);
    EXPECT_EQ(last.Pixels[20], 1);
    EXPECT_EQ(last.Pixels[40], 0);
    EXPECT_EQ(last.Pixels[80], 0);
}

// Writes into the sprite table between lines, of the bytes that place a sprite and of those that only
// draw it, seen by the next line at once: with the table's entries in one stretch of VRAM, and with a
// list whose entries lie on both sides of the end of VRAM.
struct TableWriteCase {
    const char* name;
    uint32_t table;
    unsigned entries[3]; // the list, in link order
};
const TableWriteCase kTableWriteCases[] = {
    {"one_stretch", 0xB400, {0, 1, 2}},
    {"wrapping_list", 0xFE00, {0, 127, 1}},
};

class SpriteTableWriteTest : public SpriteTest, public testing::WithParamInterface<TableWriteCase> {};

TEST_P(SpriteTableWriteTest, EachLineSeesTheTableAsItStands) {
    const TableWriteCase& c = GetParam();
    SetRegister(5, c.table / 0x200);
    SetRegister(12, 0x00); // 32 cells, so that 0xFE00 can be named
    VdpLatchFrame();
    const unsigned a = c.entries[0], b = c.entries[1], d = c.entries[2];
    SetSprite(a, 20, 0, 1, 1, Name(1), b, c.table);
    SetSprite(b, 40, 0, 1, 1, Name(2), d, c.table);
    SetSprite(d, 60, 0, 1, 1, Name(3), 0, c.table);
    const LineRecord& first = Render(0);
    EXPECT_EQ(first.Pixels[20], 1);
    EXPECT_EQ(first.Pixels[40], 2);
    EXPECT_EQ(first.Pixels[60], 3);
    // Only the last sprite's x written.
    WriteBe16(&Vram[(c.table + 8 * d + 6) & 0xFFFF], 70 + 128);
    const LineRecord& moved = Render(1);
    EXPECT_EQ(moved.Pixels[60], 0);
    EXPECT_EQ(moved.Pixels[70], 3);
    // The middle sprite's y written: it leaves line 2 and shows from line 5 on.
    WriteBe16(&Vram[(c.table + 8 * b) & 0xFFFF], 5 + 128);
    EXPECT_EQ(Render(2).Pixels[40], 0);
    EXPECT_EQ(Render(5).Pixels[40], 2);
    EXPECT_EQ(Render(9).Pixels[20], 0);
    // The first sprite's link written past the middle one, and then its size.
    Vram[(c.table + 8 * a + 3) & 0xFFFF] = static_cast<uint8_t>(d);
    const LineRecord& relinked = Render(5);
    EXPECT_EQ(relinked.Pixels[20], 1);
    EXPECT_EQ(relinked.Pixels[40], 0);
    EXPECT_EQ(relinked.Pixels[70], 3);
    Vram[(c.table + 8 * a + 2) & 0xFFFF] = 0x01; // two cells high
    const LineRecord& taller = Render(9);
    EXPECT_EQ(taller.Pixels[20], 2); // its second cell, pattern 2
    EXPECT_EQ(taller.Pixels[70], 0);
}
INSTANTIATE_TEST_SUITE_P(Sprites, SpriteTableWriteTest, testing::ValuesIn(kTableWriteCases),
                         TaloCaseNames::CaseName());

TEST_F(SpriteTest, AHiddenLowSpriteStillTakesItsPositions) {
    // Plane B high priority and opaque everywhere; a low sprite first in the list, a high one after it.
    FillPlane(kPlaneB, [](unsigned, unsigned) { return Name(5, 0, true); });
    SetSprite(0, 20, 0, 1, 1, Name(1), 1);
    SetSprite(1, 24, 0, 1, 1, Name(2, 0, true), 0);
    const LineRecord& r = Render(0);
    EXPECT_EQ(Pixels(r, 16, 20),
              (std::vector<uint8_t>{0x85, 0x85, 0x85, 0x85, 0x85, 0x85, 0x85, 0x85, 0x85, 0x85,
                                    0x85, 0x85, 0x42, 0x42, 0x42, 0x42, 0x85, 0x85, 0x85, 0x85}));
    EXPECT_EQ(Status() & kVdpStatusCollision, kVdpStatusCollision);
}

struct PriorityCase {
    const char* name;
    bool spriteHigh;
    uint8_t overOpaque, overTransparent;
};

const PriorityCase kPriorityCases[] = {
    {"low_sprite", false, 0x85, 0x01},
    {"high_sprite", true, 0x41, 0x41},
};

class SpritePriorityTest : public SpriteTest, public testing::WithParamInterface<PriorityCase> {};

TEST_P(SpritePriorityTest, AgainstAHighPriorityPlane) {
    const PriorityCase& c = GetParam();
    // Plane B high priority: column 0 opaque, column 1 transparent.
    SetName(kPlaneB, 32, 0, 0, Name(5, 0, true));
    SetName(kPlaneB, 32, 0, 1, Name(0, 0, true));
    SetSprite(0, 4, 0, 1, 1, Name(1, 0, c.spriteHigh), 0);
    const LineRecord& r = Render(0);
    EXPECT_EQ(Pixels(r, 4, 8),
              (std::vector<uint8_t>{c.overOpaque, c.overOpaque, c.overOpaque, c.overOpaque, c.overTransparent,
                                    c.overTransparent, c.overTransparent, c.overTransparent}));
}
INSTANTIATE_TEST_SUITE_P(Sprites, SpritePriorityTest, testing::ValuesIn(kPriorityCases),
                         TaloCaseNames::CaseName());

struct LimitCase {
    const char* name;
    bool cells40;
    int count, drawn;
    bool overflow;
};

const LimitCase kLimitCases[] = {
    {"h40_20_fit", true, 20, 20, false},
    {"h40_21st_overflows", true, 21, 20, true},
    {"h32_16_fit", false, 16, 16, false},
    {"h32_17th_overflows", false, 17, 16, true},
};

class SpriteLimitTest : public SpriteTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(SpriteLimitTest, SpritesPerLine) {
    const LimitCase& c = GetParam();
    if (!c.cells40) SetRegister(12, 0x00);
    for (int i = 0; i < c.count; ++i)
        SetSprite(i, 8 * i, 0, 1, 1, Name(1 + i % 15), i + 1 < c.count ? i + 1 : 0);
    const LineRecord& r = Render(0);
    for (int i = 0; i < c.count; ++i)
        EXPECT_EQ(r.Pixels[8 * i + 3], i < c.drawn ? 1 + i % 15 : 0) << i;
    EXPECT_EQ((Status() & kVdpStatusOverflow) != 0, c.overflow);
}
INSTANTIATE_TEST_SUITE_P(Sprites, SpriteLimitTest, testing::ValuesIn(kLimitCases), TaloCaseNames::CaseName());

class SpriteCellLimitTest : public SpriteTest, public testing::WithParamInterface<bool> {};

TEST_P(SpriteCellLimitTest, FortyTwoCellsShowFortyAndCutTheLastSprite) {
    const bool hflip = GetParam();
    // Nine 4-cell sprites off the right side (counted, not drawn) and a 2-cell one: 38 cells.
    for (int i = 0; i < 9; ++i)
        SetSprite(i, 460 - 128, 0, 4, 1, Name(1), i + 1);
    SetSprite(9, 16, 0, 2, 1, Name(7), 10);
    // A 4-cell sprite whose cells show colours 1-4: only two of its cells fit.
    SetSprite(10, 40, 0, 4, 1, Name(1, 0, false, hflip), 11);
    SetSprite(11, 100, 0, 1, 1, Name(9), 0);
    const LineRecord& r = Render(0);
    EXPECT_EQ(Pixels(r, 16, 8), Run(8, 7));
    EXPECT_EQ(Pixels(r, 24, 8), Run(8, 8));
    EXPECT_EQ(Pixels(r, 40, 8), Run(8, hflip ? 4 : 1));
    EXPECT_EQ(Pixels(r, 48, 8), Run(8, hflip ? 3 : 2));
    EXPECT_EQ(Pixels(r, 56, 16), Run(16, 0));
    EXPECT_EQ(r.Pixels[100], 0);
    EXPECT_EQ(Status() & kVdpStatusOverflow, kVdpStatusOverflow);
}
INSTANTIATE_TEST_SUITE_P(Sprites, SpriteCellLimitTest, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "hflip" : "plain"); });

TEST_F(SpriteTest, At80EntriesTheWalkStops) {
    for (int i = 0; i < 81; ++i)
        SetSprite(i, 0, 100, 1, 1, Name(1), i + 1 < 81 ? i + 1 : 0); // off line 0
    SetSprite(79, 16, 0, 1, 1, Name(2), 80);
    SetSprite(80, 40, 0, 1, 1, Name(3), 0);
    const LineRecord& r = Render(0);
    EXPECT_EQ(r.Pixels[16], 2);
    EXPECT_EQ(r.Pixels[40], 0);
    EXPECT_EQ(Status() & kVdpStatusOverflow, 0);
}

TEST_F(SpriteTest, ASelfLinkedSpriteEndsAfterTheEntryLimit) {
    SetSprite(0, 16, 100, 1, 1, Name(2), 5);
    SetSprite(5, 16, 100, 1, 1, Name(2), 5); // off the line, linked to itself
    Render(0);
    EXPECT_EQ(VdpRenderParams.SpriteEntriesLeft, 0);
}

// The x = 0 masking rule. Entries 0-3 are 1 x 1 sprites linked in order; `onLine` false moves an entry
// to line 100; x 0 is the table's x position 0.
struct MaskCase {
    const char* name;
    bool onLine[4];
    int x[4];
    uint8_t at16, at32, at48;
};

constexpr int kMask = -128;

const MaskCase kMaskCases[] = {
    {"entry_0_masks_the_line", {true, true, true, true}, {kMask, 16, 32, 48}, 0, 0, 0},
    {"after_an_entry_off_the_line_only_counts", {false, true, true, true}, {16, kMask, 32, 48}, 0, 4, 5},
    {"right_after_a_sprite_of_the_line_stops", {true, true, true, true}, {16, kMask, 32, 48}, 2, 0, 0},
    {"masking_entry_off_the_line_is_skipped", {true, false, true, true}, {16, kMask, 32, 48}, 2, 4, 5},
    {"second_masking_entry_stops", {false, true, true, true}, {16, kMask, kMask, 48}, 0, 0, 0},
};

class SpriteMaskTest : public SpriteTest, public testing::WithParamInterface<MaskCase> {};

TEST_P(SpriteMaskTest, XZeroSprite) {
    const MaskCase& c = GetParam();
    for (int i = 0; i < 4; ++i)
        SetSprite(i, c.x[i], c.onLine[i] ? 0 : 100, 1, 1, Name(2 + i), i < 3 ? i + 1 : 0);
    const LineRecord& r = Render(0);
    EXPECT_EQ(r.Pixels[16], c.at16);
    EXPECT_EQ(r.Pixels[32], c.at32);
    EXPECT_EQ(r.Pixels[48], c.at48);
}
INSTANTIATE_TEST_SUITE_P(Sprites, SpriteMaskTest, testing::ValuesIn(kMaskCases), TaloCaseNames::CaseName());

TEST_F(SpriteTest, LeftColumnBlankTakesItsPositions) {
    SetRegister(0, 0x24);
    SetSprite(0, 4, 0, 1, 1, Name(1), 0);
    const LineRecord& r = Render(0);
    EXPECT_EQ(Pixels(r, 0, 12), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(Status() & kVdpStatusCollision, kVdpStatusCollision);
}

// Shadow and highlight over plane B (solid colour 5, palette 1). One 1 x 1 sprite per cell from x = 8:
// shadow operator, highlight operator, a normal low sprite, the shadow operator with priority, colour 14
// of palette 0, a normal high sprite, the highlight operator with priority.
struct ShadowCase {
    const char* name;
    bool planeHigh;
    uint8_t cells[8];
};

const ShadowCase kShadowCases[] = {
    {"low_plane", false, {0x15, 0x15, 0x95, 0x02, 0x15, 0x8E, 0x82, 0x95}},
    {"high_plane", true, {0x95, 0x95, 0x95, 0x95, 0x15, 0x95, 0x82, 0xD5}},
};

class ShadowTest : public SpriteTest, public testing::WithParamInterface<ShadowCase> {};

TEST_P(ShadowTest, OperatorsAndPriorities) {
    const ShadowCase& c = GetParam();
    SetRegister(12, 0x89);
    if (c.planeHigh) {
        FillPlane(kPlaneB, [](unsigned, unsigned) { return Name(5, 1, true); });
    } else {
        FillPlane(kPlaneB, [](unsigned, unsigned) { return Name(5, 1); });
    }
    const uint16_t sprites[7] = {Name(15, 3), Name(14, 3),      Name(2),          Name(15, 3, true),
                                 Name(14, 0), Name(2, 0, true), Name(14, 3, true)};
    for (int i = 0; i < 7; ++i)
        SetSprite(i, 8 + 8 * i, 0, 1, 1, sprites[i], i < 6 ? i + 1 : 0);
    const LineRecord& r = Render(0);
    for (int cell = 0; cell < 8; ++cell)
        EXPECT_EQ(Pixels(r, 8 * cell, 8), Run(8, c.cells[cell])) << cell;
    EXPECT_EQ(r.Head, 0xA8u);
}
INSTANTIATE_TEST_SUITE_P(Sprites, ShadowTest, testing::ValuesIn(kShadowCases), TaloCaseNames::CaseName());

TEST_F(SpriteTest, SpritesAreClippedAtBothEdges) {
    // Cells 1-4 in colours 1-4: the left one shows the last four pixels of its last cell, the right
    // one the first pixel of its first cell; table positions 96 and 448 are wholly off the line.
    SetSprite(0, 100 - 128, 0, 4, 1, Name(1), 1);
    SetSprite(1, 447 - 128, 0, 4, 1, Name(1), 2);
    SetSprite(2, 96 - 128, 8, 4, 1, Name(9), 3);
    SetSprite(3, 448 - 128, 8, 4, 1, Name(9), 0);
    const LineRecord& r = Render(0);
    EXPECT_EQ(Pixels(r, 0, 5), (std::vector<uint8_t>{4, 4, 4, 4, 0}));
    EXPECT_EQ(Pixels(r, 318, 2), (std::vector<uint8_t>{0, 1}));
    const LineRecord& next = Render(8, 1);
    EXPECT_EQ(Pixels(next, 0, 320), Run(320, 0));
}

TEST_F(SpriteTest, OverlapOutsideTheLineIsNoCollision) {
    SetSprite(0, 100 - 128, 0, 2, 1, Name(1), 1);
    SetSprite(1, 104 - 128, 0, 1, 1, Name(2), 0);
    Render(0);
    EXPECT_EQ(Status() & kVdpStatusCollision, 0);
}

TEST_F(SpriteTest, H32LineEndsAt256) {
    SetRegister(12, 0x00);
    SetSprite(0, 250, 0, 2, 1, Name(1), 1);
    SetSprite(1, 256, 0, 1, 1, Name(2), 0); // wholly right of a 32-cell line
    const LineRecord& r = Render(0);
    EXPECT_EQ(Pixels(r, 248, 8), (std::vector<uint8_t>{0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Status() & kVdpStatusCollision, 0);
}

TEST_F(SpriteTest, PositionsComeFromTheLatchedTableAndPatternsFromTheCurrentOne) {
    constexpr uint32_t kOther = 0xB800;
    SetSprite(0, 16, 0, 1, 1, Name(1), 0);          // latched: on line 0
    SetSprite(0, 40, 50, 1, 1, Name(2), 0, kOther); // current: x 40, pattern 2, off line 0
    SetRegister(5, kOther / 0x200);
    const LineRecord& r = Render(0);
    EXPECT_EQ(r.Pixels[16], 0);
    EXPECT_EQ(r.Pixels[40], 2);
    VdpLatchFrame();
    EXPECT_EQ(Render(50, 1).Pixels[40], 2);
}

TEST_F(SpriteTest, SpritePositionsAndPatternsWrapInVram) {
    // Sprite table at the top of VRAM; entry 0 links to entry 127, which wraps to the start of VRAM.
    SetRegister(5, 0x7F); // 0xFE00 in 32-cell mode
    SetRegister(12, 0x00);
    VdpLatchFrame();
    // The planes show blank pattern 100, away from the pattern that the wrap reaches.
    FillPlane(kPlaneA, [](unsigned, unsigned) { return Name(100); });
    FillPlane(kPlaneB, [](unsigned, unsigned) { return Name(100); });
    SetSprite(0, 300 - 128, 100, 1, 1, Name(1), 127, 0xFE00);
    // Entry 127 lies at 0xFE00 + 0x3F8 = 0x101F8, that is 0x01F8: pattern 0x7FF, 2 cells high, so its
    // second cell is pattern 0x800 = pattern 0 of VRAM.
    SetSprite(127, 20, 0, 1, 2, Name(0x7FF), 0, 0xFE00);
    const uint8_t row[8] = {6, 6, 6, 6, 6, 6, 6, 6};
    SetPatternRow(0, 0, row);
    const LineRecord& r = Render(8);
    EXPECT_EQ(Pixels(r, 20, 8), Run(8, 6));
}

} // namespace

#include "genesis/vdp_render_internal.h"

namespace {

// Sixteen (or, where the host can, thirty-two) sprite pixels at a time: for every sprite pixel over
// every line pixel, on a free and on a taken position, the merge gives what the merge table and the
// occupancy rule give pixel by pixel.
TEST_F(SpriteTest, VectorMergeMatchesTheTableForEveryPair) {
    struct Form {
        bool (*merge)(uint8_t*, uint8_t*, const uint8_t*);
        unsigned lanes;
    };
    std::vector<Form> forms = {{VdpMergeSpriteSixteen, 16}};
#if defined(__x86_64__) || defined(__i386__)
    if (VdpHostHasAvx2()) forms.push_back({VdpMergeSpriteThirtyTwo, 32});
#endif
    for (const Form& form : forms) {
        for (const uint8_t freeMark : {uint8_t{0x0F}, uint8_t{0x00}, uint8_t{0x01}}) {
            for (unsigned start = 0; start < 65536; start += form.lanes) {
                uint8_t pixels[32], free[32], row[32], wantPixels[32], wantFree[32];
                bool wantCollision = false;
                for (unsigned i = 0; i < form.lanes; ++i) {
                    const unsigned w = start + i;
                    row[i] = static_cast<uint8_t>(w >> 8);
                    pixels[i] = wantPixels[i] = static_cast<uint8_t>(w);
                    free[i] = wantFree[i] = freeMark;
                    if (!(row[i] & 0x0F)) continue;
                    if (wantFree[i]) {
                        wantPixels[i] = SpriteMergeTable[row[i] << 8 | pixels[i]];
                        wantFree[i] = 0;
                    } else {
                        wantCollision = true;
                    }
                }
                ASSERT_EQ(form.merge(pixels, free, row), wantCollision)
                    << form.lanes << " lanes, from pair " << start;
                for (unsigned i = 0; i < form.lanes; ++i) {
                    ASSERT_EQ(pixels[i], wantPixels[i]) << form.lanes << " lanes, pair " << start + i;
                    ASSERT_EQ(free[i], wantFree[i]) << form.lanes << " lanes, pair " << start + i;
                }
            }
        }
    }
}

} // namespace
