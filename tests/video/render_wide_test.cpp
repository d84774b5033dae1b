// The 640x480 renderers (Double, Scanlines, Tv), byte for byte on small line-record fixtures drawn on a
// surface whose rows are wider than the picture.
#include <gtest/gtest.h>

#include <random>

#include "common/host_cpu.h"
#include "common/picture.h"
#include "common/render_settings.h"
#include "common/shared_state.h"
#include "render_support.h"
#include "video/render.h"

namespace {

using Pixels = std::vector<uint16_t>;

// Shares one 640x480 surface among the wide modes. Tests that go through Draw skip the clearing
// frames; the mode-change test sets the clearing state itself and calls RenderFrame directly.
class WideRenderTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetPicture();
        // ResetPicture leaves this phase alone, and the interlaced Scanlines test counts on its
        // first frame drawing the even rows.
        ScanlineRowPhase = 0;
        // All 480 records are set because the interlaced paths read one for every row.
        for (int r = 0; r < 480; ++r)
            SetLine(r, 40, 0);
    }
    // Draws one frame in the mode with the path's clearing already done.
    void Draw(RenderMode mode, bool interlaced, uint8_t clearedPath) {
        CurrentRenderMode = static_cast<uint8_t>(mode);
        VdpInterlaceMode2 = interlaced;
        SurfaceClearState = clearedPath;
        RenderFrame();
    }
    TestSurface surface{640, 480};
};

// Whole patterns are appended and the excess is cut off. The pattern must not be empty, or the
// loop would not end.
Pixels Repeat(std::initializer_list<uint16_t> pattern, size_t length) {
    Pixels out;
    while (out.size() < length)
        out.insert(out.end(), pattern);
    out.resize(length);
    return out;
}

TEST_F(WideRenderTest, DoubleShowsEachPixelTwiceOnTwoRows) {
    SetColour(1, 0x1234);
    SetColour(2, 0x4320);
    // A period of three does not line up with the doubling, so a pixel shown once or three times
    // would be caught. Source pixel 0 is colour 2 and fills columns 0 and 1.
    for (int x = 0; x < 320; ++x)
        LineBuffer[0].Pixels[x] = (x % 3) ? 1 : 2;
    SetLine(1, 0x80, 1);      // black, whatever the bank
    // Index 0x81 selects bank 4 + 2 = 6, entry 1. Record 239 covers rows 478 and 479.
    SetLine(239, 0xA8, 0x81); // shadow/highlight line, bank 6: normal colour 1
    Draw(RenderMode::Double, false, kRenderPathDouble);
    for (int y : {0, 1})
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(surface.At(x, y), ((x / 2) % 3) ? 0x1234 : 0x4320) << x << "," << y;
    EXPECT_EQ(surface.Row(2, 0, 640), Pixels(640, 0));
    EXPECT_EQ(surface.Row(3, 0, 640), Pixels(640, 0));
    EXPECT_EQ(surface.Row(479, 0, 640), Pixels(640, 0x1234));
    EXPECT_TRUE(surface.OutsideUntouched());
    EXPECT_EQ(DisplaySourceRect.Right, 640);
    EXPECT_EQ(DisplaySourceRect.Bottom, 480);
}

// Each pair a, b becomes a, a, mean, b, b, so 256 pixels give 128 * 5 = 640. Here the mean is
// 0x7000 + 0x0380 = 0x7380.
TEST_F(WideRenderTest, NarrowLinesWidenToFiveFromTwoWithTheirMean) {
    SetColour(1, 0xE000);
    SetColour(2, 0x0700);
    // The mask clears the lowest bit of each Rgb565 component, so halving loses nothing and the
    // mean of two equal colours is that colour.
    SetColour(3, 0x5550 & 0xF7DE);
    for (int x = 0; x < 256; ++x)
        LineBuffer[0].Pixels[x] = (x & 1) ? 2 : 1;
    LineBuffer[0].Head = 32;
    SetLine(1, 32, 3);
    const Pixels pattern = Repeat({0xE000, 0xE000, 0x7380, 0x0700, 0x0700}, 640);
    // Both modes put record 0 on row 0 and record 1 on row 2, so the same two rows can be checked
    // for each.
    for (const RenderMode mode : {RenderMode::Double, RenderMode::Scanlines}) {
        Draw(mode, false, static_cast<uint8_t>(mode));
        EXPECT_EQ(surface.Row(0, 0, 640), pattern);
        EXPECT_EQ(surface.Row(2, 0, 640), Pixels(640, 0x5550 & 0xF7DE)); // one colour stays itself
    }
}

TEST_F(WideRenderTest, NarrowLineMeanIsThePerComponentMean) {
    std::mt19937 random(7);
    for (unsigned n = 0; n < 64; ++n)
        SetColour(n, static_cast<uint16_t>(random() & 0xF7DE));
    for (int x = 0; x < 256; ++x)
        LineBuffer[0].Pixels[x] = static_cast<uint8_t>(random() & 63);
    LineBuffer[0].Head = 32;
    Draw(RenderMode::Double, false, kRenderPathDouble);
    const auto colour = [](uint8_t index) { return static_cast<uint16_t>(ColourTable[index]); };
    for (int j = 0; j < 128; ++j) {
        const uint16_t a = colour(LineBuffer[0].Pixels[2 * j]);
        const uint16_t b = colour(LineBuffer[0].Pixels[2 * j + 1]);
        const auto mean = [&](int shift, int bits) {
            const int m = (1 << bits) - 1;
            // The shift binds tighter than the mask, so each component is isolated before
            // averaging and no carry can reach its neighbour.
            return (((a >> shift & m) + (b >> shift & m)) / 2) << shift;
        };
        // Row 1 is the second of the two rows drawn from record 0, so this covers the repeated row
        // as well as the widening.
        EXPECT_EQ(surface.Row(1, 5 * j, 5),
                  Pixels({a, a, static_cast<uint16_t>(mean(11, 5) | mean(5, 6) | mean(0, 5)), b, b}))
            << j;
    }
}

TEST_F(WideRenderTest, InterlacedDoubleGivesEachRecordItsRowAndPairsTheirPalette) {
    SetColour(1, 0x1000);
    for (int r = 0; r < 480; ++r)
        SetLine(r, (r & 1) ? 32 : 40, 1);
    // One palette record serves two rows here: record 50 applies before row 2 * 50 = 100, and row
    // 101 shares its colours.
    RecordPaletteWrite(50, 1, 0x2000); // before row 100
    Draw(RenderMode::Double, true, kRenderPathDoubleInterlaced);
    EXPECT_EQ(surface.Row(98, 0, 640), Pixels(640, 0x1000));
    EXPECT_EQ(surface.Row(99, 0, 640), Pixels(640, 0x1000)); // a 256-pixel field line widens to 640
    EXPECT_EQ(surface.Row(100, 0, 640), Pixels(640, 0x2000));
    EXPECT_EQ(surface.Row(101, 0, 640), Pixels(640, 0x2000));
    EXPECT_EQ(LinePaletteCursor, 240);
    EXPECT_TRUE(surface.OutsideUntouched());
}

TEST_F(WideRenderTest, ScanlinesLeaveOddRowsAndClearFourFramesAfterAModeChange) {
    SetColour(1, 0x1234);
    for (int k = 0; k < 240; ++k)
        SetLine(k, 40, 1);
    // The host switches from Double to Scanlines.
    SurfaceClearState = static_cast<uint8_t>(RenderMode::Scanlines) ^ 1;
    SurfaceClearCounter = 0;
    CurrentRenderMode = static_cast<uint8_t>(RenderMode::Scanlines);
    VdpInterlaceMode2 = 0;
    for (int frame = 1; frame <= 6; ++frame) {
        // Refilling before each frame means a black odd row can only come from this frame, not
        // from an earlier clearing.
        surface.Fill(kUntouched);
        RenderFrame();
        const uint16_t odd = frame <= 4 ? 0 : kUntouched;
        for (int y = 0; y < 480; ++y)
            ASSERT_EQ(surface.Row(y, 0, 640), Pixels(640, (y & 1) ? odd : 0x1234)) << frame << " " << y;
        ASSERT_TRUE(surface.OutsideUntouched());
    }
    EXPECT_EQ(SurfaceClearState, kRenderPathScanlines);
}

TEST_F(WideRenderTest, InterlacedScanlinesAlternateTheFieldsFrameByFrame) {
    SetColour(1, 0x1111);
    SetColour(2, 0x2222);
    for (int r = 0; r < 480; ++r)
        SetLine(r, 40, (r & 1) ? 2 : 1);
    SetLine(6, 0, 1);  // a black record on a drawn row stays black
    SetLine(7, 40, 1); // a record on a blackened row is not shown
    for (int frame = 0; frame < 3; ++frame) {
        surface.Fill(kUntouched);
        // The clearing counts as done, so the black on the field that is not drawn must come from
        // the renderer itself.
        Draw(RenderMode::Scanlines, true, kRenderPathScanlinesInterlaced);
        const int drawn = frame & 1; // the first frame draws the even rows
        for (int r = 0; r < 480; ++r) {
            uint16_t expected = (r & 1) == drawn ? ((r & 1) ? 0x2222 : 0x1111) : 0;
            if (r == 6) expected = 0;
            // Record 7 uses colour 1 while the other odd records use colour 2. It shows on frame
            // 1, when the odd rows are drawn, and is black on frames 0 and 2.
            if (r == 7 && drawn == 1) expected = 0x1111;
            ASSERT_EQ(surface.Row(r, 0, 640), Pixels(640, expected)) << frame << " " << r;
        }
        // Each frame flips the phase, so the next one draws the other field.
        EXPECT_EQ(ScanlineRowPhase, drawn ^ 1);
    }
}

// The blend written out as stated: the odd pixels from the source colours, the even ones from the odd.
Pixels TvBlend(const Pixels& c, uint16_t mask) {
    // Masking before the shift drops each component's low bit, which would otherwise slide into
    // the component below.
    const auto h = [mask](uint32_t x) { return static_cast<uint16_t>((x & mask) >> 1); };
    const int n = static_cast<int>(c.size());
    // Neighbours beyond either end of the line count as black, which is what darkens the edges.
    const auto at = [&](int i) -> uint32_t { return i < 0 || i >= n ? 0 : c[i]; };
    Pixels odd(n), out(2 * n);
    // Each odd output pixel weighs its source pixel by a half and the two neighbours by a quarter
    // each.
    for (int i = 0; i < n; ++i)
        odd[i] = static_cast<uint16_t>(h(at(i)) + h(h(at(i - 1)) + h(at(i + 1))));
    for (int i = 0; i < n; ++i) {
        // An even output pixel is the mean of the odd pixels on either side of it, with black to
        // the left of the first.
        out[2 * i] = static_cast<uint16_t>(h(i ? odd[i - 1] : 0) + h(odd[i]));
        out[2 * i + 1] = odd[i];
    }
    return out;
}
// Turns the 512 blended pixels of a narrow line into 640: each group of four gains the mean of its
// middle two. q must hold at least 512 pixels.
Pixels TvWiden(const Pixels& q, uint16_t mask) {
    Pixels out;
    for (int j = 0; j < 128; ++j) {
        const uint16_t* p = &q[4 * j];
        out.insert(out.end(), {p[0], p[1], static_cast<uint16_t>(((p[1] & mask) >> 1) + ((p[2] & mask) >> 1)),
                               p[2], p[3]});
    }
    return out;
}

TEST_F(WideRenderTest, TvBlendOnRgb555MatchesTheKnownEdges) {
    DisplayFormat = static_cast<uint8_t>(SurfaceFormat::Rgb555);
    SetColour(1, 0x7BDE);
    SetLine(0, 40, 1);
    SetLine(1, 40, 0);
    LineBuffer[1].Pixels[5] = 1;
    Draw(RenderMode::Tv, false, kRenderPathTv);
    // odd[0] is 0x3DEF + 0x1CE7 = 0x5AD6, since the left neighbour is black. Column 0 is half of
    // that, 0x2D6B, and column 2 is 0x2D6B + 0x3DEF = 0x6B5A.
    EXPECT_EQ(surface.Row(0, 0, 3), Pixels({0x2D6B, 0x5AD6, 0x6B5A}));
    EXPECT_EQ(surface.Row(0, 3, 635), Pixels(635, 0x7BDE));
    // The right end is no mirror image of the left: the line stops on odd[319] = 0x5AD6, with no
    // further half step after it.
    EXPECT_EQ(surface.Row(0, 638, 2), Pixels({0x6B5A, 0x5AD6}));
    Pixels expected(640, 0);
    const uint16_t spot[] = {0x0C63, 0x1CE7, 0x294A, 0x3DEF, 0x294A, 0x1CE7, 0x0C63};
    // Source pixel 5 lands on column 11 as 0x3DEF, and its neighbours put 0x1CE7 on columns 9 and
    // 13. The even columns between and around them start at 8, hence the offset.
    std::copy(std::begin(spot), std::end(spot), expected.begin() + 8);
    EXPECT_EQ(surface.Row(2, 0, 640), expected);
    // The odd rows are not drawn.
    EXPECT_EQ(surface.At(0, 1), kUntouched);
    EXPECT_EQ(surface.At(0, 479), kUntouched);
    EXPECT_TRUE(surface.OutsideUntouched());
}

// In both formats, and with the host's AVX2 used and withheld.
TEST_F(WideRenderTest, TvBlendOnRandomLinesInBothFormats) {
    struct Format {
        SurfaceFormat format;
        uint16_t mask;
    };
    std::mt19937 random(99);
    for (const bool withheld : {false, true})
        for (const Format f :
             {Format{SurfaceFormat::Rgb565, 0xF7DE}, Format{SurfaceFormat::Rgb555, 0x7BDE}}) {
            HostCpuWithholdAvx2(withheld);
            SCOPED_TRACE(withheld ? "AVX2 withheld" : "AVX2 used where the host has it");
            DisplayFormat = static_cast<uint8_t>(f.format);
            Pixels colours(64);
            for (unsigned n = 0; n < 64; ++n)
                SetColour(n, colours[n] = static_cast<uint16_t>(random() & f.mask));
            for (int r = 0; r < 4; ++r)
                for (int x = 0; x < 320; ++x)
                    LineBuffer[r].Pixels[x] = static_cast<uint8_t>(random() & 63);
            // Records 0 and 2 stay wide, so both the plain and the interlaced draw cover one line
            // of each width.
            LineBuffer[1].Head = 32;
            LineBuffer[3].Head = 32;
            const auto source = [&](int r, int n) {
                Pixels c;
                for (int x = 0; x < n; ++x)
                    c.push_back(colours[LineBuffer[r].Pixels[x]]);
                return c;
            };
            Draw(RenderMode::Tv, false, kRenderPathTv);
            EXPECT_EQ(surface.Row(0, 0, 640), TvBlend(source(0, 320), f.mask));
            EXPECT_EQ(surface.Row(2, 0, 640), TvWiden(TvBlend(source(1, 256), f.mask), f.mask));
            // Interlaced: every record on its own row.
            Draw(RenderMode::Tv, true, kRenderPathTvInterlaced);
            EXPECT_EQ(surface.Row(2, 0, 640), TvBlend(source(2, 320), f.mask));
            EXPECT_EQ(surface.Row(3, 0, 640), TvWiden(TvBlend(source(3, 256), f.mask), f.mask));
            EXPECT_TRUE(surface.OutsideUntouched());
            // The switch outlives this test, so it is put back here. The checks above are EXPECTs,
            // which do not return early and so cannot skip this line.
            HostCpuWithholdAvx2(false);
        }
}

TEST_F(WideRenderTest, TvDrawsNothingOnA32BitSurface) {
    DisplayFormat = static_cast<uint8_t>(SurfaceFormat::Rgb32);
    SetColour(1, 0x1234);
    SetLine(0, 40, 1);
    // Recorded once for both passes: if the first pass applied it, the entry flag would be missing
    // in the check.
    RecordPaletteWrite(0, 1, 0x2222);
    LinePaletteCursor = 33;
    // A rectangle unlike the 640x480 surface, so an update by the renderer would be visible.
    DisplaySourceRect = {0, 0, 320, 240};
    for (const bool interlaced : {false, true}) {
        Draw(RenderMode::Tv, interlaced, 0x7F);
        EXPECT_EQ(surface.At(0, 0), kUntouched);
        EXPECT_EQ(LinePaletteCursor, 33);
        EXPECT_EQ(SurfaceClearCounter, 0);
        EXPECT_EQ(DisplaySourceRect.Right, 320);
        EXPECT_EQ(LinePaletteChanges[0][1], 0x2222u | kLinePaletteEntryFlag);
    }
}

} // namespace
