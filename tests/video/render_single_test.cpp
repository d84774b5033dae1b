// The render dispatch, the record contract and the Normal renderer, on a 320x240 surface whose rows are
// wider than the picture.
#include <gtest/gtest.h>

#include "common/picture.h"
#include "common/render_settings.h"
#include "common/shared_state.h"
#include "render_support.h"
#include "video/render.h"

namespace {

// The surface member is constructed before SetUp runs, so DisplaySurface already points at it when
// the picture state is filled in. Tests overwrite the defaults they care about before calling
// RenderFrame.
class NormalRenderTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetPicture();
        CurrentRenderMode = static_cast<uint8_t>(RenderMode::Normal);
        // With the path's own code already here, frames draw without the four-frame clearing that
        // HostChangeClearsFourFramesThenNoMore sets off.
        SurfaceClearState = kRenderPathSingle;
        for (int k = 0; k < 240; ++k)
            SetLine(k, 40, 0);
    }
    TestSurface surface{320, 240};
};

TEST_F(NormalRenderTest, WidthCodesGiveFullCentredAndBlackRows) {
    SetColour(1, 0x1234);
    SetColour(2, 0x4321);
    SetLine(0, 40, 1);
    // Width code 32 is a 256-pixel line, centred with (320 - 256) / 2 = 32 black pixels on either
    // side.
    SetLine(1, 32, 1);
    SetLine(2, 0x80, 2); // width 0 with the shadow/highlight bit: still black
    SetLine(3, 0x11, 2); // any other code is a 320-pixel line
    // Even index bytes select colour 2 and odd ones colour 1, so swapping the two pixels of a pair
    // would show at columns 0 and 1.
    for (int x = 0; x < 320; x += 2)
        LineBuffer[4].Pixels[x] = 2, LineBuffer[4].Pixels[x + 1] = 1;
    RenderFrame();
    EXPECT_EQ(surface.Row(0, 0, 320), std::vector<uint16_t>(320, 0x1234));
    EXPECT_EQ(surface.Row(1, 0, 32), std::vector<uint16_t>(32, 0));
    EXPECT_EQ(surface.Row(1, 32, 256), std::vector<uint16_t>(256, 0x1234));
    EXPECT_EQ(surface.Row(1, 288, 32), std::vector<uint16_t>(32, 0));
    EXPECT_EQ(surface.Row(2, 0, 320), std::vector<uint16_t>(320, 0));
    EXPECT_EQ(surface.Row(3, 0, 320), std::vector<uint16_t>(320, 0x4321));
    EXPECT_EQ(surface.At(0, 4), 0x4321); // left pixel from the even index byte
    EXPECT_EQ(surface.At(1, 4), 0x1234);
    EXPECT_EQ(surface.At(319, 4), 0x1234);
    EXPECT_TRUE(surface.OutsideUntouched());
}

// With bit 7 of the head set, the bank is 4 plus the top two index bits and the entry is the low
// six. 0xC5 gives 4 + 3 = bank 7, entry 5; 0x05 gives bank 4 and 0x45 gives bank 5.
TEST_F(NormalRenderTest, ShadowHighlightLinesIndexBanksFourToSeven) {
    SetColour(5, 0x8410);
    // Without bit 7 in the head, the same 0xC5 is a plain index, 3 * 64 + 5, and bank 3 holds the
    // colour unchanged.
    SetLine(0, 40, 0xC5);
    SetLine(1, 0xA8, 0xC5); // bit 7 set: bits 6-7 of the index pick bank 7
    SetLine(2, 0xA8, 0x05); // bank 4: shadow
    SetLine(3, 0xA8, 0x45); // bank 5: normal
    RenderFrame();
    EXPECT_EQ(surface.At(10, 0), 0x8410);
    EXPECT_EQ(surface.At(10, 1), 0x4208 + 0x8410);
    EXPECT_EQ(surface.At(10, 2), 0x4208);
    EXPECT_EQ(surface.At(10, 3), 0x8410);
}

TEST_F(NormalRenderTest, HighlightOnRgb555AddsItsOwnConstant) {
    DisplayFormat = static_cast<uint8_t>(SurfaceFormat::Rgb555);
    RecordPaletteWrite(0, 5, 0x4210);
    SetLine(0, 0xA8, 0xC5);
    RenderFrame();
    // A table entry holds its 16-bit colour in both halves, so the sum is 0x63186318 and the pixel
    // shows 0x6318.
    EXPECT_EQ(ColourTable[7 * 64 + 5], 0x21082108u + 0x42104210u);
    EXPECT_EQ(surface.At(0, 0), 0x2108 + 0x4210);
}

TEST_F(NormalRenderTest, PaletteRecordsTakeEffectFromTheirLine) {
    SetColour(3, 0x1111);
    for (int k = 0; k < 240; ++k)
        SetLine(k, 40, 3);
    // Palette record 100 is applied before row 100 is drawn, so row 99 is the last one with the
    // old colour.
    RecordPaletteWrite(100, 3, 0x2222);
    RenderFrame();
    EXPECT_EQ(surface.At(0, 99), 0x1111);
    EXPECT_EQ(surface.At(0, 100), 0x2222);
    EXPECT_EQ(surface.At(0, 239), 0x2222);
    EXPECT_EQ(LinePaletteChanges[100][3], 0x2222u); // flags cleared, colour kept
    EXPECT_EQ(LinePaletteChanges[100][0], kLinePaletteRecordFlag);
    // Applying a record refreshes the derived banks too: bank 4 holds half of 0x2222, which is
    // 0x1111, in both halves.
    EXPECT_EQ(ColourTable[4 * 64 + 3], 0x11111111u);
    EXPECT_EQ(LinePaletteCursor, 240);
    // The colour stays in the table for later frames.
    RenderFrame();
    // Row 0 now shows the new colour because nothing restores the table between frames, and record
    // 100 has no flagged entry left to apply.
    EXPECT_EQ(surface.At(0, 0), 0x2222);
}

TEST_F(NormalRenderTest, RecordFlagAloneChangesNothingAndSurvives) {
    SetColour(0, 0x0841);
    // The record flag marks the record as worth scanning, but an entry is stored only if its own
    // entry flag is set. Entry 0 lacks it here, so 0xFFFF must not reach the table.
    LinePaletteChanges[7][0] = kLinePaletteRecordFlag | 0xFFFF;
    LinePaletteChanges[7][1] = 0x7777; // no entry flag
    RenderFrame();
    EXPECT_EQ(ColourTable[0], 0x08410841u);
    EXPECT_EQ(ColourTable[1], 0u);
    EXPECT_EQ(LinePaletteChanges[7][0], kLinePaletteRecordFlag | 0xFFFF);
}

TEST_F(NormalRenderTest, EntryZeroCarriesBothFlagsAndIsClearedWhenApplied) {
    // The record flag is not set, yet the write must still be found and applied through the entry
    // flag alone.
    LinePaletteChanges[0][0] = 0x1234 | kLinePaletteEntryFlag; // entry 0 written: bit 24 alone
    RenderFrame();
    EXPECT_EQ(LinePaletteChanges[0][0], 0x1234u);
    EXPECT_EQ(ColourTable[6 * 64], 0x12341234u);
    EXPECT_EQ(surface.At(0, 0), 0x1234);
}

TEST_F(NormalRenderTest, InterlacedFieldShowsEvenRecordsWithEveryPaletteRecord) {
    VdpInterlaceMode2 = 1;
    SetColour(1, 0x1000);
    SetColour(2, 0x2000);
    for (int r = 0; r < 480; ++r)
        SetLine(r, (r % 4 == 2) ? 32 : 40, (r & 1) ? 2 : 1);
    // Palette records go by displayed row, not by line record: number 239 takes effect at the last
    // row, which shows line record 478.
    RecordPaletteWrite(239, 1, 0x3000);
    RenderFrame();
    for (int k = 0; k < 239; ++k) {
        ASSERT_EQ(surface.At(160, k), 0x1000) << "row " << k;
        ASSERT_EQ(surface.At(0, k), (k & 1) ? 0 : 0x1000) << "row " << k;
    }
    EXPECT_EQ(surface.At(160, 239), 0x3000);
    EXPECT_EQ(LinePaletteCursor, 240);
    EXPECT_TRUE(surface.OutsideUntouched());
}

TEST_F(NormalRenderTest, HostChangeClearsFourFramesThenNoMore) {
    // The mode's code with its low bit flipped requests clearing. Three frames raise the counter
    // and leave the state alone; the fourth also stores the path's code, which stops the clearing.
    SurfaceClearState = static_cast<uint8_t>(RenderMode::Normal) ^ 1;
    SurfaceClearCounter = 0;
    for (int frame = 1; frame <= 3; ++frame) {
        RenderFrame();
        EXPECT_EQ(SurfaceClearCounter, frame);
        EXPECT_EQ(SurfaceClearState, 1);
    }
    RenderFrame();
    EXPECT_EQ(SurfaceClearCounter, 4);
    EXPECT_EQ(SurfaceClearState, kRenderPathSingle);
    // Entering interlace mode 2 keeps the Normal mode's code: no clearing.
    VdpInterlaceMode2 = 1;
    RenderFrame();
    EXPECT_EQ(SurfaceClearCounter, 4);
    EXPECT_TRUE(surface.OutsideUntouched());
    EXPECT_EQ(DisplaySourceRect.Right, 320);
    EXPECT_EQ(DisplaySourceRect.Bottom, 240);
}

TEST_F(NormalRenderTest, UnknownModeTouchesNothing) {
    CurrentRenderMode = 4;
    // These presets differ from what a drawn frame would leave, so any write by the dispatcher
    // shows up in the checks below.
    SurfaceClearState = 0x55;
    LinePaletteCursor = 17;
    DisplaySourceRect = {1, 2, 3, 4};
    RecordPaletteWrite(0, 1, 0x1234);
    RenderFrame();
    EXPECT_EQ(surface.At(0, 0), kUntouched);
    EXPECT_EQ(SurfaceClearState, 0x55);
    EXPECT_EQ(SurfaceClearCounter, 0);
    EXPECT_EQ(LinePaletteCursor, 17);
    EXPECT_EQ(DisplaySourceRect.Right, 3);
    EXPECT_EQ(LinePaletteChanges[0][1], 0x1234u | kLinePaletteEntryFlag);
}

} // namespace
