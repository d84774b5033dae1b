// The line renderer in interlace mode 2: two records per display line from 8 x 16 cells, whole-screen
// vertical scroll only, sprites in 10-bit positions and 16-row cells with their limits per field, the
// window's vertical range, and the end of line and border lines that step two records at a time.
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

class InterlaceTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        SetRegister(12, 0x87);
        VdpLatchFrame();
    }
    // Pattern `k` (64 bytes): row p shows colour 1 + (p AND 7) in its left half and 1 + (p >> 3) in its
    // right half.
    static void RowCodedPattern(unsigned k) {
        for (unsigned p = 0; p < 16; ++p) {
            const uint8_t a = static_cast<uint8_t>(1 + (p & 7)), b = static_cast<uint8_t>(1 + (p >> 3));
            const uint8_t row[8] = {a, a, a, a, b, b, b, b};
            SetPatternRow(k, p, row, true);
        }
    }
    // What a row-coded cell in palette `palette` shows at pixels 0 and 4 for pattern row p.
    static std::vector<uint8_t> RowCodedPixels(unsigned palette, unsigned p) {
        const uint8_t a = static_cast<uint8_t>((palette & 3) << 4 | (1 + (p & 7)));
        const uint8_t b = static_cast<uint8_t>((palette & 3) << 4 | (1 + (p >> 3)));
        return {a, a, a, a, b, b, b, b};
    }
    // Draws display line `line` into records `record` and `record` + 1.
    static void RenderPair(int line, int record) {
        VdpRenderParams.RenderLine = line;
        LineBufferCursor = record;
        VdpRenderLine();
        VdpEndLine();
    }
};

TEST_F(InterlaceTest, A224LineFrameFills480RecordsFromBothFields) {
    ASSERT_EQ(VdpInterlaceMode2, 1);
    // Rows from 16 on have priority, which sets bit 7 of their pixels: the plane's 512 lines do not
    // wrap at 256.
    RowCodedPattern(20);
    FillPlane(kPlaneB, [](unsigned r, unsigned) { return Name(20, r, r >= 16); });
    VdpWriteBorderLines();
    EXPECT_EQ(LineBufferCursor, 16);
    for (int line = 0; line < 224; ++line) {
        VdpRenderParams.RenderLine = line;
        VdpRenderLine();
        VdpEndLine();
    }
    VdpWriteBorderLines();
    EXPECT_EQ(LineBufferCursor, 480);
    EXPECT_EQ(LinePaletteCursor, 240);
    for (int i = 0; i < 480; ++i) {
        if (i < 16 || i >= 464) {
            ASSERT_EQ(LineBuffer[i].Head, 0u) << i;
            ASSERT_EQ(Pixels(LineBuffer[i], 0, 320), Run(320, 0)) << i;
            continue;
        }
        const unsigned n = static_cast<unsigned>(i - 16); // interlace line 2 x line + field
        ASSERT_EQ(LineBuffer[i].Head, 40u) << i;
        std::vector<uint8_t> expected = RowCodedPixels(n >> 4, n & 15);
        if (n >= 256)
            for (uint8_t& p : expected)
                p |= 0x80;
        ASSERT_EQ(Pixels(LineBuffer[i], 8, 8), expected) << i;
    }
    // Line 3: field 0 shows pattern row 6 and field 1 row 7 of cell row 0.
    EXPECT_EQ(Pixels(LineBuffer[16 + 6], 0, 8), RowCodedPixels(0, 6));
    EXPECT_EQ(Pixels(LineBuffer[16 + 7], 0, 8), RowCodedPixels(0, 7));
}

TEST_F(InterlaceTest, TwoCellScrollIsIgnored) {
    SetRegister(11, 0x04);
    RowCodedPattern(20);
    FillPlane(kPlaneB, [](unsigned r, unsigned) { return Name(20, r); });
    SetVScroll(1, 21);
    for (unsigned p = 1; p < 20; ++p)
        SetVScroll(2 * p + 1, 99);
    RenderPair(2, 0); // interlace lines 4 and 5, scrolled to 25 and 26
    for (int x = 0; x < 320; x += 8) {
        ASSERT_EQ(Pixels(LineBuffer[0], x, 8), RowCodedPixels(1, 9)) << x;
        ASSERT_EQ(Pixels(LineBuffer[1], x, 8), RowCodedPixels(1, 10)) << x;
    }
}

TEST_F(InterlaceTest, OnlyTenPatternBitsCountForPlanes) {
    SolidPattern(5, 5, true);
    FillPlane(kPlaneB, [](unsigned, unsigned) { return Name(0x405); });
    RenderPair(0, 0);
    EXPECT_EQ(Pixels(LineBuffer[0], 0, 320), Run(320, 5));
}

TEST_F(InterlaceTest, HorizontalScrollComesFromTheDisplayLine) {
    SetRegister(11, 0x03);
    SolidPattern(5, 5, true);
    SetName(kPlaneB, 32, 0, 0, Name(5));
    SetHScroll(3, 0, 10); // display line 3, used by both fields
    SetHScroll(6, 0, 50);
    RenderPair(3, 0);
    EXPECT_EQ(Pixels(LineBuffer[0], 8, 12), (std::vector<uint8_t>{0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0}));
    EXPECT_EQ(Pixels(LineBuffer[1], 8, 12), (std::vector<uint8_t>{0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0}));
}

struct InterlaceSpriteCase {
    const char* name;
    uint16_t pattern;
    bool vflip;
};

const InterlaceSpriteCase kInterlaceSpriteCases[] = {
    {"plain", 40, false},
    {"pattern_number_wraps_at_0x400", 0x400 + 40, false},
    {"vflip", 40, true},
};

class InterlaceSpriteTest : public InterlaceTest, public testing::WithParamInterface<InterlaceSpriteCase> {};

TEST_P(InterlaceSpriteTest, SpriteAt256CoversFieldLines0To7) {
    const InterlaceSpriteCase& c = GetParam();
    RowCodedPattern(40); // column 0; column 1 is pattern 41, solid colour 9
    SolidPattern(41, 9, true);
    SetSprite(0, 20, 256 - 128, 2, 1, Name(c.pattern, 0, false, false, c.vflip), 0);
    for (int line = 0; line < 9; ++line) {
        RenderPair(line, 0);
        for (int f = 0; f < 2; ++f) {
            const LineRecord& r = LineBuffer[f];
            const unsigned n = static_cast<unsigned>(2 * line + f);
            if (n >= 16) {
                EXPECT_EQ(Pixels(r, 16, 24), Run(24, 0)) << n;
                continue;
            }
            EXPECT_EQ(Pixels(r, 20, 8), RowCodedPixels(0, c.vflip ? 15 - n : n)) << n;
            EXPECT_EQ(Pixels(r, 28, 8), Run(8, 9)) << n;
            EXPECT_EQ(r.Pixels[19], 0);
            EXPECT_EQ(r.Pixels[36], 0);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Interlace, InterlaceSpriteTest, testing::ValuesIn(kInterlaceSpriteCases),
                         TaloCaseNames::CaseName());

TEST_F(InterlaceTest, SpriteCellsAre16RowsHigh) {
    // A 1 x 2 sprite: its second cell (pattern 41) starts at interlace line 16 below its top.
    SolidPattern(40, 3, true);
    SolidPattern(41, 4, true);
    SetSprite(0, 0, 300 - 128, 1, 2, Name(40), 0);
    RenderPair(22, 0); // lines 44 and 45: rows 0 and 1 from the top
    EXPECT_EQ(LineBuffer[0].Pixels[0], 3);
    RenderPair(30, 0); // lines 60 and 61: rows 16 and 17
    EXPECT_EQ(LineBuffer[0].Pixels[0], 4);
    EXPECT_EQ(LineBuffer[1].Pixels[0], 4);
    RenderPair(38, 0); // lines 76 and 77: below the sprite
    EXPECT_EQ(LineBuffer[1].Pixels[0], 0);
}

TEST_F(InterlaceTest, EachFieldHasItsOwnSpriteLimits) {
    SolidPattern(1, 1, true);
    for (int i = 0; i < 20; ++i)
        SetSprite(i, 8 * i, 256 - 128, 1, 1, Name(1), i + 1 < 20 ? i + 1 : 0);
    RenderPair(0, 0);
    EXPECT_EQ(Pixels(LineBuffer[0], 0, 160), Run(160, 1));
    EXPECT_EQ(Pixels(LineBuffer[1], 0, 160), Run(160, 1));
    EXPECT_EQ(VdpPortState.Status & kVdpStatusOverflow, 0);
}

struct InterlaceWindowCase {
    const char* name;
    uint8_t reg17, reg18;
    int line;
    uint8_t shown;
};

const InterlaceWindowCase kInterlaceWindowCases[] = {
    {"horizontal_window_shows_plane_a", 0x80, 0x00, 40, 0x13},
    {"inside_vertical_range_plane_a_is_left_out", 0x00, 0x02, 15, 0x05},
    {"below_vertical_range", 0x00, 0x02, 16, 0x13},
};

class InterlaceWindowTest : public InterlaceTest, public testing::WithParamInterface<InterlaceWindowCase> {};

TEST_P(InterlaceWindowTest, WindowIsNotDrawn) {
    const InterlaceWindowCase& c = GetParam();
    SetRegister(17, c.reg17);
    SetRegister(18, c.reg18);
    SolidPattern(21, 3, true);
    SolidPattern(22, 5, true);
    SolidPattern(23, 9, true);
    FillPlane(kPlaneA, [](unsigned, unsigned) { return Name(21, 1); });
    FillPlane(kPlaneB, [](unsigned, unsigned) { return Name(22); });
    for (unsigned i = 0; i < 64 * 32; ++i)
        WriteBe16(&Vram[kWindow + 2 * i], Name(23));
    std::memset(LineBuffer, 0x5A, 3 * sizeof(LineRecord)); // stale working records
    RenderPair(c.line, 0);
    EXPECT_EQ(Pixels(LineBuffer[0], 0, 320), Run(320, c.shown));
    EXPECT_EQ(Pixels(LineBuffer[1], 0, 320), Run(320, c.shown));
}
INSTANTIATE_TEST_SUITE_P(Interlace, InterlaceWindowTest, testing::ValuesIn(kInterlaceWindowCases),
                         TaloCaseNames::CaseName());

TEST_F(InterlaceTest, DisplayOffBlanksBothRecords) {
    std::memset(LineBuffer, 0x5A, 3 * sizeof(LineRecord));
    SetRegister(1, 0x04);
    RenderPair(0, 0);
    EXPECT_EQ(LineBufferCursor, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(LineBuffer[i].Head, 40u);
        EXPECT_EQ(Pixels(LineBuffer[i], 0, 320), Run(320, 0));
    }
    EXPECT_EQ(LineBuffer[2].Head, 0x5A5A5A5Au);
}

TEST_F(InterlaceTest, BorderLinesAre16RecordsAnd8PaletteRecords) {
    std::memset(LineBuffer, 0x5A, sizeof LineBuffer);
    for (int i = 0; i < 9; ++i)
        LinePaletteChanges[i][0] = 0x02000000;
    VdpWriteBorderLines();
    EXPECT_EQ(LineBufferCursor, 16);
    EXPECT_EQ(LinePaletteCursor, 8);
    EXPECT_EQ(LineBuffer[15].Head, 0u);
    EXPECT_EQ(LineBuffer[16].Head, 0x5A5A5A5Au);
    EXPECT_EQ(LinePaletteChanges[7][0], 0u);
    EXPECT_EQ(LinePaletteChanges[8][0], 0x02000000u);
}

} // namespace
