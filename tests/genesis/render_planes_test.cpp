// The line renderer's planes: horizontal scroll per screen, line, cell row and eight-line cycle, vertical
// scroll per screen and per two-cell column, plane sizes, the window on every side, the plane merge, the
// left-column blank, the head word, the display switched off and on, and the border lines.
#include <random>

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

// Column-coded plane: the cell in column c shows pattern 1 + c % 15 in palette (c / 15) & 3, and pattern
// k's pixel i has colour 1 + (k - 1 + i) % 15, so every column and every pixel within it differ from
// their neighbours.
uint8_t ColumnPixel(unsigned column, unsigned i) {
    return static_cast<uint8_t>(((column / 15) & 3) << 4 | (1 + (column % 15 + i) % 15));
}

// Row-coded plane: every cell of name-table row r shows pattern 20 (row p in colour p + 1) in palette
// r & 3.
uint8_t RowPixel(unsigned row, unsigned patternRow) {
    return static_cast<uint8_t>((row & 3) << 4 | (patternRow + 1));
}

class PlaneTest : public RenderTest {
  protected:
    static void BuildColumnPatterns() {
        for (unsigned k = 1; k <= 15; ++k) {
            uint8_t row[8];
            for (unsigned i = 0; i < 8; ++i)
                row[i] = static_cast<uint8_t>(1 + (k - 1 + i) % 15);
            for (unsigned p = 0; p < 8; ++p)
                SetPatternRow(k, p, row);
        }
    }
    static void BuildColumnPlane(uint32_t base) {
        BuildColumnPatterns();
        FillPlane(base, [](unsigned, unsigned c) { return Name(1 + c % 15, c / 15); });
    }
    static void BuildRowPlane(uint32_t base) {
        for (unsigned p = 0; p < 8; ++p) {
            const uint8_t colour = static_cast<uint8_t>(p + 1);
            const uint8_t row[8] = {colour, colour, colour, colour, colour, colour, colour, colour};
            SetPatternRow(20, p, row);
        }
        FillPlane(base, [](unsigned r, unsigned) { return Name(20, r); });
    }
    // The line a 32-column column-coded plane gives with horizontal scroll h.
    static std::vector<uint8_t> ScrolledColumns(uint16_t h, int width) {
        std::vector<uint8_t> line(width);
        for (int x = 0; x < width; ++x) {
            const unsigned at = static_cast<unsigned>(x - h) & 255;
            line[x] = ColumnPixel(at >> 3, at & 7);
        }
        return line;
    }
};

struct HScrollCase {
    const char* name;
    uint16_t h;
    bool cells40;
};

const HScrollCase kHScrollCases[] = {
    {"none", 0, true},
    {"five", 5, true},
    {"one_cell", 8, true},
    {"minus_five", 0x3FB, true},
    {"minus_five_sixteen_bits", 0xFFFB, true},
    {"past_plane_width", 260, true},
    {"seven_h32", 7, false},
    {"minus_one_h32", 0xFFFF, false},
};

class HScrollTest : public PlaneTest, public testing::WithParamInterface<HScrollCase> {};

TEST_P(HScrollTest, WholeScreenScrollMovesPlaneBByPixels) {
    const HScrollCase& c = GetParam();
    if (!c.cells40) SetRegister(12, 0x00);
    BuildColumnPlane(kPlaneB);
    SetHScroll(0, 0, c.h);
    const int width = c.cells40 ? 320 : 256;
    const LineRecord& r = Render(10);
    EXPECT_EQ(Pixels(r, 0, width), ScrolledColumns(c.h, width));
    EXPECT_EQ(r.Head, c.cells40 ? 40u : 32u);
}
INSTANTIATE_TEST_SUITE_P(Planes, HScrollTest, testing::ValuesIn(kHScrollCases), TaloCaseNames::CaseName());

TEST_F(PlaneTest, ScrollOfFiveShowsTheFinalColumnsTailOnTheLeft) {
    BuildColumnPlane(kPlaneB);
    SetHScroll(0, 0, 5);
    const LineRecord& r = Render(0);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(r.Pixels[x], ColumnPixel(31, 3 + x)) << x;
    EXPECT_EQ(r.Pixels[5], ColumnPixel(0, 0));
    EXPECT_EQ(r.Pixels[319], ColumnPixel(7, 2)); // x 317-319 are the first three pixels of column 39 % 32
}

TEST_F(PlaneTest, PlaneAUsesTheFirstScrollWordAndPlaneBTheSecond) {
    BuildColumnPlane(kPlaneA);
    SetHScroll(0, 3, 100);
    EXPECT_EQ(Pixels(Render(0), 0, 320), ScrolledColumns(3, 320));
}

struct ScrollModeCase {
    const char* name;
    uint8_t mode; // register 11 bits 0-1
    int line;
    unsigned entry; // the table entry that must apply
};

const ScrollModeCase kScrollModeCases[] = {
    {"screen", 0, 37, 0},
    {"eight_line_cycle_1", 1, 9, 1},
    {"eight_line_cycle_7", 1, 15, 7},
    {"eight_line_cycle_0", 1, 16, 0},
    {"cell_row_0", 2, 7, 0},
    {"cell_row_8", 2, 8, 8},
    {"cell_row_16", 2, 23, 16},
    {"line_5", 3, 5, 5},
    {"line_223", 3, 223, 223},
};

class ScrollModeTest : public PlaneTest, public testing::WithParamInterface<ScrollModeCase> {};

TEST_P(ScrollModeTest, PicksTheTableEntry) {
    const ScrollModeCase& c = GetParam();
    SetRegister(11, c.mode);
    BuildColumnPlane(kPlaneB);
    for (unsigned e = 0; e < 224; ++e)
        SetHScroll(e, 0, static_cast<uint16_t>(e + 1));
    EXPECT_EQ(Pixels(Render(c.line), 0, 320), ScrolledColumns(static_cast<uint16_t>(c.entry + 1), 320));
}
INSTANTIATE_TEST_SUITE_P(Planes, ScrollModeTest, testing::ValuesIn(kScrollModeCases),
                         TaloCaseNames::CaseName());

struct VScrollCase {
    const char* name;
    uint16_t v;
    int line;
    unsigned row, patternRow;
};

const VScrollCase kVScrollCases[] = {
    {"none", 0, 0, 0, 0},
    {"thirteen", 13, 0, 1, 5},
    {"line_adds", 13, 20, 4, 1},
    {"wraps_at_256", 250, 10, 0, 4},
    {"sixteen_bit_wrap", 0xFFFF, 1, 0, 0},
    {"high_bits_masked", 0x3FF, 2, 0, 1},
};

class VScrollTest : public PlaneTest, public testing::WithParamInterface<VScrollCase> {};

TEST_P(VScrollTest, WholeScreenScrollPicksRowAndPatternRow) {
    const VScrollCase& c = GetParam();
    BuildRowPlane(kPlaneB);
    SetVScroll(1, c.v);
    SetVScroll(0, 0x55); // plane A's word does not move plane B
    EXPECT_EQ(Pixels(Render(c.line), 0, 320), Run(320, RowPixel(c.row, c.patternRow)));
}
INSTANTIATE_TEST_SUITE_P(Planes, VScrollTest, testing::ValuesIn(kVScrollCases), TaloCaseNames::CaseName());

// Two-cell columns: VSRAM pair p scrolls the 16 pixels from 16p + (h AND 15); the pixels left of pair 0
// repeat pair 0.
struct TwoCellCase {
    const char* name;
    bool planeA;
    uint16_t h;
    bool cells40;
};

const TwoCellCase kTwoCellCases[] = {
    {"plane_b", false, 0, true},
    {"plane_b_fine_4", false, 4, true},
    {"plane_b_fine_15_coarse", false, 31, true},
    {"plane_a_fine_9", true, 9, true},
    {"plane_b_h32_fine_3", false, 3, false},
};

class TwoCellTest : public PlaneTest, public testing::WithParamInterface<TwoCellCase> {};

TEST_P(TwoCellTest, EachPairOfColumnsTakesItsOwnScroll) {
    const TwoCellCase& c = GetParam();
    if (!c.cells40) SetRegister(12, 0x00);
    SetRegister(11, 0x04);
    BuildRowPlane(c.planeA ? kPlaneA : kPlaneB);
    for (unsigned p = 0; p < 20; ++p) {
        SetVScroll(2 * p + (c.planeA ? 0 : 1), static_cast<uint16_t>(8 * p + 2)); // pair p shows row p
        SetVScroll(2 * p + (c.planeA ? 1 : 0), 0x77);                             // the other plane's word
    }
    SetHScroll(0, c.planeA ? c.h : 0, c.planeA ? 0 : c.h);
    const int width = c.cells40 ? 320 : 256;
    std::vector<uint8_t> expected(width);
    for (int x = 0; x < width; ++x) {
        const int start = x - (c.h & 15);
        const unsigned pair = start < 0 ? 0 : static_cast<unsigned>(start / 16);
        expected[x] = RowPixel(pair, 3); // line 1 + 2 = pattern row 3
    }
    EXPECT_EQ(Pixels(Render(1), 0, width), expected);
}
INSTANTIATE_TEST_SUITE_P(Planes, TwoCellTest, testing::ValuesIn(kTwoCellCases), TaloCaseNames::CaseName());

TEST_F(PlaneTest, TwoCellScrollKeepsTheHorizontalScroll) {
    SetRegister(11, 0x04);
    BuildColumnPlane(kPlaneB);
    SetHScroll(0, 0, 21);
    EXPECT_EQ(Pixels(Render(0), 0, 320), ScrolledColumns(21, 320));
}

struct PlaneSizeCase {
    const char* name;
    uint8_t reg16;
    uint16_t v;
    int line;
    unsigned rowCells; // name-table row stride of the expected row
    unsigned shownRow; // the name-table row that must show
};

const PlaneSizeCase kPlaneSizeCases[] = {
    {"width_code_2_repeats_row_0", 0x02, 0, 40, 0, 0}, {"width_128_forces_32_rows", 0x33, 256, 0, 128, 0},
    {"width_64_height_64", 0x11, 256, 8, 64, 33},      {"0x31_is_64_by_64", 0x31, 512, 0, 64, 0},
    {"width_32_height_128", 0x30, 512, 16, 32, 66},    {"height_code_2_masks_0x2ff", 0x20, 0x300, 0, 32, 64},
};

class PlaneSizeTest : public PlaneTest, public testing::WithParamInterface<PlaneSizeCase> {};

TEST_P(PlaneSizeTest, RowAddressingFollowsRegister16) {
    const PlaneSizeCase& c = GetParam();
    SetRegister(16, c.reg16);
    SolidPattern(5, 5);
    SolidPattern(6, 6);
    // Every reachable entry shows pattern 5, except the row that must show, which shows pattern 6.
    for (uint32_t a = kPlaneB; a < 0x10000; a += 2)
        WriteBe16(&Vram[a], Name(5));
    for (unsigned col = 0; col < 40; ++col)
        SetName(kPlaneB, c.rowCells, c.shownRow, col, Name(6));
    SetVScroll(1, c.v);
    EXPECT_EQ(Pixels(Render(c.line), 0, 320), Run(320, 6));
}
INSTANTIATE_TEST_SUITE_P(Planes, PlaneSizeTest, testing::ValuesIn(kPlaneSizeCases),
                         TaloCaseNames::CaseName());

// Window over plane A. The window's cell c of row R shows pattern 1 + c % 15 in palette 2 + (R AND 1);
// plane A is solid colour 3, palette 1, and scrolled (the window is not).
struct WindowCase {
    const char* name;
    uint8_t reg17, reg18;
    int line;
    bool cells40;
    int first, last; // window cell columns
};

const WindowCase kWindowCases[] = {
    {"left_pos_2", 0x02, 0x00, 50, true, 0, 4},
    {"right_pos_5", 0x85, 0x00, 50, true, 10, 40},
    {"right_pos_0_whole_line", 0x80, 0x00, 50, true, 0, 40},
    {"left_pos_0_none", 0x00, 0x00, 50, true, 0, 0},
    {"left_pos_31_clamped", 0x1F, 0x00, 50, true, 0, 40},
    {"right_pos_20_past_the_line", 0x94, 0x00, 50, true, 0, 0},
    {"top_2_inside", 0x00, 0x02, 15, true, 0, 40},
    {"top_2_below_uses_columns", 0x85, 0x02, 16, true, 10, 40},
    {"bottom_26_above", 0x00, 0x9A, 207, true, 0, 0},
    {"bottom_26_inside", 0x00, 0x9A, 208, true, 0, 40},
    {"h32_right_pos_12", 0x8C, 0x00, 9, false, 24, 32},
    {"h32_left_pos_3", 0x03, 0x00, 9, false, 0, 6},
};

class WindowTest : public PlaneTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(WindowTest, WindowCellsReplacePlaneA) {
    const WindowCase& c = GetParam();
    if (!c.cells40) SetRegister(12, 0x00);
    SetRegister(17, c.reg17);
    SetRegister(18, c.reg18);
    BuildColumnPatterns();
    SolidPattern(20, 3);
    FillPlane(kPlaneA, [](unsigned, unsigned) { return Name(20, 1); });
    SetHScroll(0, 3, 0);
    const unsigned rowCells = c.cells40 ? 64 : 32;
    for (unsigned row = 0; row < 30; ++row)
        for (unsigned col = 0; col < rowCells; ++col)
            SetName(kWindow, rowCells, row, col, Name(1 + col % 15, 2 + (row & 1)));
    const int cells = c.cells40 ? 40 : 32;
    std::vector<uint8_t> expected(8 * cells, 0x13);
    const unsigned row = static_cast<unsigned>(c.line) >> 3;
    for (int col = c.first; col < c.last; ++col)
        for (int i = 0; i < 8; ++i)
            expected[8 * col + i] = static_cast<uint8_t>((2 + (row & 1)) << 4 | (1 + (col % 15 + i) % 15));
    EXPECT_EQ(Pixels(Render(c.line), 0, 8 * cells), expected);
}
INSTANTIATE_TEST_SUITE_P(Planes, WindowTest, testing::ValuesIn(kWindowCases), TaloCaseNames::CaseName());

TEST_F(PlaneTest, WindowAppliesWithTwoCellScroll) {
    SetRegister(11, 0x04);
    SetRegister(17, 0x01);
    SolidPattern(20, 3);
    SolidPattern(21, 9);
    FillPlane(kPlaneA, [](unsigned, unsigned) { return Name(20, 1); });
    SetName(kWindow, 64, 0, 0, Name(21));
    SetName(kWindow, 64, 0, 1, Name(21));
    const LineRecord& r = Render(0);
    EXPECT_EQ(Pixels(r, 0, 16), Run(16, 0x09));
    EXPECT_EQ(Pixels(r, 16, 304), Run(304, 0x13));
}

// Plane A over plane B: even columns of A are opaque (colour 3), odd ones transparent; B is solid colour
// 5. The merged pixel carries the priority flags in bits 6-7.
struct LayerCase {
    const char* name;
    bool aHigh, bHigh;
    uint8_t even, odd;
};

const LayerCase kLayerCases[] = {
    {"both_low", false, false, 0x03, 0x05},
    {"a_high", true, false, 0x83, 0x45},
    {"b_high_hides_a", false, true, 0x85, 0x85},
    {"both_high", true, true, 0x83, 0x85},
};

class LayerTest : public PlaneTest, public testing::WithParamInterface<LayerCase> {};

TEST_P(LayerTest, PlaneMergeAndPriorityFlags) {
    const LayerCase& c = GetParam();
    SolidPattern(3, 3);
    SolidPattern(5, 5);
    for (unsigned col = 0; col < 32; col += 2)
        SetName(kPlaneA, 32, 2, col, Name(3, 0, c.aHigh));
    for (unsigned col = 1; col < 32; col += 2)
        SetName(kPlaneA, 32, 2, col, Name(0, 0, c.aHigh));
    for (unsigned col = 0; col < 32; ++col)
        SetName(kPlaneB, 32, 2, col, Name(5, 0, c.bHigh));
    const LineRecord& r = Render(17);
    for (int x = 0; x < 320; ++x)
        ASSERT_EQ(r.Pixels[x], ((x >> 3) & 1) ? c.odd : c.even) << x;
}
INSTANTIATE_TEST_SUITE_P(Planes, LayerTest, testing::ValuesIn(kLayerCases), TaloCaseNames::CaseName());

TEST_F(PlaneTest, FlippedCellsMirrorAndTurnTheirPattern) {
    for (unsigned p = 0; p < 8; ++p) {
        const uint8_t colour = static_cast<uint8_t>(p + 1);
        const uint8_t row[8] = {colour, 0, 0, 0, 0, 0, 0, 15};
        SetPatternRow(30, p, row);
    }
    SetName(kPlaneB, 32, 0, 0, Name(30));
    SetName(kPlaneB, 32, 0, 1, Name(30, 0, false, true));
    SetName(kPlaneB, 32, 0, 2, Name(30, 0, false, false, true));
    SetName(kPlaneB, 32, 0, 3, Name(30, 1, true, true, true));
    const LineRecord& r = Render(2); // pattern row 2, or 5 when flipped
    const std::vector<uint8_t> expected = {3, 0,  0,    0,    0,    0,    0,    15,   15,   0,   0,
                                           0, 0,  0,    0,    3,    6,    0,    0,    0,    0,   0,
                                           0, 15, 0x9F, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x96};
    EXPECT_EQ(Pixels(r, 0, 32), expected);
}

TEST_F(PlaneTest, LeftColumnBlankShowsTheBackdrop) {
    BuildColumnPlane(kPlaneB);
    SetHScroll(0, 0, 5);
    SetRegister(0, 0x24);
    const LineRecord& r = Render(0);
    std::vector<uint8_t> expected = ScrolledColumns(5, 320);
    std::fill(expected.begin(), expected.begin() + 8, 0);
    EXPECT_EQ(Pixels(r, 0, 320), expected);
}

TEST_F(PlaneTest, HeadWordGivesWidthAndShadowHighlight) {
    EXPECT_EQ(Render(0).Head, 40u);
    SetRegister(12, 0x89);
    EXPECT_EQ(Render(1, 1).Head, 0xA8u);
    SetRegister(12, 0x08);
    EXPECT_EQ(Render(2, 2).Head, 0xA0u);
    SetRegister(12, 0x00);
    EXPECT_EQ(Render(3, 3).Head, 32u);
}

TEST_F(PlaneTest, DisplayOffBlanksTheLineAndTheFirstLineAfterIt) {
    SetRegister(12, 0x00); // blanked lines are 40 cells wide even in 32-cell mode
    SolidPattern(1, 7);
    FillPlane(kPlaneB, [](unsigned, unsigned) { return Name(1); });
    // Overlapping sprites, which would raise the collision flag on a drawn line.
    SolidPattern(2, 2);
    SetSprite(0, 10, 0, 1, 4, Name(2), 1);
    SetSprite(1, 12, 0, 1, 4, Name(2), 0);
    std::memset(LineBuffer, 0x5A, 3 * sizeof(LineRecord));

    SetRegister(1, 0x04);
    const LineRecord& off = Render(0, 0);
    EXPECT_EQ(off.Head, 40u);
    EXPECT_EQ(Pixels(off, 0, 320), Run(320, 0));
    EXPECT_EQ(VdpRenderParams.DisplayState, 1);

    SetRegister(1, 0x44);
    const LineRecord& first = Render(1, 1);
    EXPECT_EQ(first.Head, 40u);
    EXPECT_EQ(Pixels(first, 0, 320), Run(320, 0));
    EXPECT_EQ(VdpRenderParams.DisplayState, 2);
    EXPECT_EQ(ReadStatus() & kVdpStatusCollision, kVdpStatusCollision); // drawn, then blanked

    const LineRecord& normal = Render(2, 2);
    EXPECT_EQ(normal.Head, 32u);
    EXPECT_EQ(normal.Pixels[0], 7);
    EXPECT_EQ(VdpRenderParams.DisplayState, 0);
}

TEST_F(PlaneTest, DisabledDisplaySetsNoSpriteFlags) {
    SolidPattern(2, 2);
    SetSprite(0, 10, 0, 1, 1, Name(2), 1);
    SetSprite(1, 12, 0, 1, 1, Name(2), 0);
    SetRegister(1, 0x04);
    Render(0);
    EXPECT_EQ(ReadStatus() & (kVdpStatusCollision | kVdpStatusOverflow), 0);
}

TEST_F(PlaneTest, EndOfLineAdvancesBothCursors) {
    LinePaletteCursor = 8;
    Render(0, 8);
    EXPECT_EQ(LineBufferCursor, 9);
    EXPECT_EQ(LinePaletteCursor, 9);
}

TEST_F(PlaneTest, BorderLinesAreBlackAndDropTheirPaletteRecords) {
    std::memset(LineBuffer, 0x5A, sizeof LineBuffer);
    for (int i = 0; i < 9; ++i)
        LinePaletteChanges[i][0] = 0x03001234;
    LinePaletteChanges[3][5] = 0x01004321;
    VdpWriteBorderLines();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(LineBuffer[i].Head, 0u) << i;
        EXPECT_EQ(Pixels(LineBuffer[i], 0, 320), Run(320, 0)) << i;
        EXPECT_EQ(LinePaletteChanges[i][0], 0x00001234u) << i;
    }
    EXPECT_EQ(LinePaletteChanges[3][5], 0x01004321u);
    EXPECT_EQ(LineBuffer[8].Head, 0x5A5A5A5Au);
    EXPECT_EQ(LinePaletteChanges[8][0], 0x03001234u);
    EXPECT_EQ(LineBufferCursor, 8);
    EXPECT_EQ(LinePaletteCursor, 8);
}

TEST_F(PlaneTest, BorderLinesDoNothingOnSkippedFrames) {
    std::memset(LineBuffer, 0x5A, sizeof(LineRecord));
    LinePaletteChanges[0][0] = 0x03001234;
    SkipRender = 1;
    VdpWriteBorderLines();
    EXPECT_EQ(LineBuffer[0].Head, 0x5A5A5A5Au);
    EXPECT_EQ(LinePaletteChanges[0][0], 0x03001234u);
    EXPECT_EQ(LineBufferCursor, 0);
    EXPECT_EQ(LinePaletteCursor, 0);
}

TEST_F(PlaneTest, A224LineFrameFills240Records) {
    SolidPattern(1, 7);
    FillPlane(kPlaneB, [](unsigned, unsigned) { return Name(1); });
    std::memset(LineBuffer, 0x5A, sizeof LineBuffer);
    VdpWriteBorderLines();
    for (int line = 0; line < 224; ++line) {
        VdpRenderParams.RenderLine = line;
        VdpRenderLine();
        VdpEndLine();
    }
    VdpWriteBorderLines();
    EXPECT_EQ(LineBufferCursor, 240);
    EXPECT_EQ(LinePaletteCursor, 240);
    for (int i = 0; i < 240; ++i) {
        const bool border = i < 8 || i >= 232;
        ASSERT_EQ(LineBuffer[i].Head, border ? 0u : 40u) << i;
        ASSERT_EQ(LineBuffer[i].Pixels[100], border ? 0 : 7) << i;
    }
}

} // namespace

#include "genesis/vdp_render_internal.h"

namespace {

// The merge works sixteen (or, where the host can, thirty-two) pixels at a time: in each form every pair
// of layer pixels gives what the merge table gives, and plane A's row is left free for the sprites.
TEST_F(RenderTest, PlaneMergeMatchesTheTableForEveryPair) {
    std::vector<void (*)(uint8_t*, uint8_t*, int)> forms = {VdpMergePlanes, VdpMergePlanesSixteen};
#if defined(__x86_64__) || defined(__i386__)
    if (VdpHostHasAvx2()) forms.push_back(VdpMergePlanesThirtyTwo);
#endif
    uint8_t b[320], a[320];
    for (size_t form = 0; form < forms.size(); ++form)
        for (unsigned start = 0; start < 65536; start += 320) {
            for (unsigned i = 0; i < 320; ++i) {
                const unsigned w = (start + i) & 0xFFFF;
                a[i] = static_cast<uint8_t>(w >> 8);
                b[i] = static_cast<uint8_t>(w);
            }
            uint8_t expected[320];
            for (unsigned i = 0; i < 320; ++i)
                expected[i] = PlaneMergeTable[a[i] << 8 | b[i]];
            forms[form](b, a, 320);
            for (unsigned i = 0; i < 320; ++i) {
                ASSERT_EQ(b[i], expected[i]) << "form " << form << " pair " << ((start + i) & 0xFFFF);
                ASSERT_EQ(a[i], 0x0F);
            }
        }
}

// Where the host has AVX2 the cells inside the line are drawn four at a time. Over random VRAM (entries
// of every priority, palette and flip), both cell shapes, the usual and unusual attribute masks, start
// positions left of and inside the line, and runs that wrap at the plane's width or at the end of VRAM,
// the line holds what drawing the cells one by one gives, and nothing outside the line is written.
TEST_F(RenderTest, CellsFourAtATimeMatchOneByOne) {
    std::mt19937 random(27);
    for (uint32_t a = 0; a < 0x10000; ++a)
        Vram[a] = static_cast<uint8_t>(random());
    const uint8_t masks[2][8] = {{0x0F, 0x1F, 0x2F, 0x3F, 0x4F, 0x5F, 0x6F, 0x7F},
                                 {0xFF, 0x00, 0x3C, 0xC3, 0x5A, 0xA5, 0x0F, 0xF0}};
    const VdpCellShape shapes[] = {kNormalCells, kInterlaceCells};
    const unsigned columnMasks[] = {31, 63, 127};
    constexpr int kGuard = 16;
    for (const auto& mask : masks)
        for (const VdpCellShape& shape : shapes)
            for (int trial = 0; trial < 500; ++trial) {
                std::memcpy(VdpRenderParams.AttributeMasks, mask, 8);
                const int width = trial & 1 ? 256 : 320;
                const int x = static_cast<int>(random() % 40) - 12;
                const int cells = 1 + static_cast<int>(random() % 42);
                const VdpCellRun run = {static_cast<uint32_t>(random() & 0xFFFE), columnMasks[random() % 3],
                                        static_cast<unsigned>(random() % (1u << shape.rowShift))};
                const unsigned column = random() & run.columnMask;
                uint8_t wide[320 + 2 * kGuard], narrow[320 + 2 * kGuard];
                std::memset(wide, 0xAA, sizeof wide);
                std::memset(narrow, 0xAA, sizeof narrow);
                VdpDrawCells(wide + kGuard, width, x, column, cells, run, shape);
                VdpDrawCellsOneByOne(narrow + kGuard, width, x, column, cells, run, shape);
                ASSERT_EQ(std::memcmp(wide, narrow, sizeof wide), 0)
                    << "trial " << trial << " x " << x << " cells " << cells << " base " << run.rowBase;
                for (int i = 0; i < kGuard; ++i)
                    ASSERT_EQ(wide[i], 0xAA);
                for (int i = kGuard + width; i < static_cast<int>(sizeof wide); ++i)
                    ASSERT_EQ(wide[i], 0xAA);
            }
}

} // namespace
