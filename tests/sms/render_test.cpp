// The mode-4 and TMS9918 line renderers on small VRAM fixtures: scrolling, locked rows and columns,
// sprites and their limits, collision, priority, the Game Gear window, and the TMS modes.
#include <cstring>

#include "common/picture.h"
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "tests/sms/sms_support.h"

namespace {

constexpr uint32_t kNames = 0x3800;
constexpr uint32_t kSprites = 0x3F00;

class SmsRender : public SmsMachine {
  protected:
    void SetUp() override {
        SmsMachine::SetUp();
        Start(NumberedBanks(2));
        Prepare();
    }
    void Prepare() {
        SmsMachineState.SmsActiveLines = 192;
        SetRegister(0, 0x06);
        SetRegister(1, 0x40); // display on
        SetRegister(2, 0xFF);
        SetRegister(5, 0xFF);
        SetRegister(6, 0xFB);
        SetRegister(7, 0x00);
        SetRegister(8, 0x00);
        SmsVdpRegisters.Registers[9] = 0;
        SmsVdpVram[kSprites] = 0xD0; // no sprites
        SmsVdpRegisters.Status = 0;
    }
    static void SetRegister(int r, uint8_t v) {
        SmsVdpRegisters.Registers[r] = static_cast<uint8_t>(~v);
        SmsVdpWriteRegister(r, v);
        SmsVdpRegisters.Registers[r] = v;
    }
    // Tile t of one colour c in all pixels (or only the leftmost with leftOnly).
    static void SolidTile(int t, int c, bool leftOnly = false) {
        for (int row = 0; row < 8; ++row)
            for (int plane = 0; plane < 4; ++plane)
                SmsVdpVram[t * 32 + row * 4 + plane] = (c >> plane & 1) ? (leftOnly ? 0x80 : 0xFF) : 0;
    }
    static void Name(int row, int column, uint16_t entry) {
        SmsVdpVram[kNames + row * 64 + column * 2] = static_cast<uint8_t>(entry);
        SmsVdpVram[kNames + row * 64 + column * 2 + 1] = static_cast<uint8_t>(entry >> 8);
    }
    static void FillNames(uint16_t entry) {
        for (int row = 0; row < 32; ++row)
            for (int column = 0; column < 32; ++column)
                Name(row, column, entry);
    }
    static void Sprite(int n, int y, int x, int tile) {
        SmsVdpVram[kSprites + n] = static_cast<uint8_t>(y);
        SmsVdpVram[kSprites + 128 + 2 * n] = static_cast<uint8_t>(x);
        SmsVdpVram[kSprites + 129 + 2 * n] = static_cast<uint8_t>(tile);
    }
    // Draws active line y into record 0 and returns its pixels.
    static const uint8_t* Line(int y) {
        LineBufferCursor = 0;
        SmsVdpLineState.CurrentLine = static_cast<uint8_t>(y);
        SmsVdpLineState.DisplayState = 0;
        SmsVdpLatchVScroll();
        SmsVdpRenderLine();
        return LineBuffer[0].Pixels;
    }
};

TEST_F(SmsRender, HorizontalScrollFillsWithBackdropAndShiftsColumns) {
    SolidTile(1, 1);
    SolidTile(2, 2);
    SolidTile(3, 3);
    FillNames(1);
    Name(0, 0, 2);
    Name(0, 31, 3);
    SetRegister(7, 0x05);
    SetRegister(8, 3);
    const uint8_t* p = Line(0);
    EXPECT_EQ(p[0], 16 + 5);
    EXPECT_EQ(p[2], 16 + 5);
    EXPECT_EQ(p[3], 2);
    EXPECT_EQ(p[11], 1);
    SetRegister(8, 8);
    p = Line(0);
    EXPECT_EQ(p[0], 3) << "column 31 comes first";
    EXPECT_EQ(p[8], 2);
    EXPECT_EQ(LineBuffer[0].Head, 32u);
}

TEST_F(SmsRender, VerticalScrollWrapsAt224LinesOf192) {
    SolidTile(4, 4);
    SolidTile(5, 5);
    FillNames(1);
    for (int c = 0; c < 32; ++c) {
        Name(27, c, 4);
        Name(0, c, 5);
    }
    SmsVdpRegisters.Registers[9] = 223;
    EXPECT_EQ(Line(0)[100], 4);
    EXPECT_EQ(Line(1)[100], 5);
}

TEST_F(SmsRender, LockedTopRowsAndRightColumns) {
    SolidTile(1, 1);
    SolidTile(2, 2);
    FillNames(1);
    for (int c = 0; c < 32; ++c)
        Name(2, c, 2); // row 2: lines 16-23 unscrolled
    SetRegister(8, 16);
    SetRegister(0, 0x46); // no horizontal scroll for lines 0-15
    SmsVdpVram[kNames + 0] = 2;
    EXPECT_EQ(Line(0)[0], 2) << "column 0 at pixel 0";
    EXPECT_EQ(Line(16)[16], 2);
    // Right columns ignore the vertical scroll.
    SetRegister(0, 0x86);
    SetRegister(8, 0);
    SmsVdpRegisters.Registers[9] = 16; // line 0 shows row 2, but columns 24-31 show row 0
    const uint8_t* p = Line(0);
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[191], 2);
    EXPECT_EQ(p[192], 1);
}

TEST_F(SmsRender, FlipsPaletteAndPriorityBits) {
    SolidTile(1, 1, true); // only the leftmost pixel set
    FillNames(1 | 0x0200 | 0x0800 | 0x1000);
    const uint8_t* p = Line(0);
    EXPECT_EQ(p[0], 0x50);
    EXPECT_EQ(p[7], 0x51) << "mirrored, sprite palette, priority";
}

// Decoded tile rows and each line's sprite list are kept between lines: a change to VRAM, whether
// through the data port or straight into memory, and a change of sprite height show on the next line.
TEST_F(SmsRender, KeptTileRowsAndSpriteListsFollowVramAndRegisters) {
    SolidTile(1, 1);
    FillNames(1);
    Name(0, 1, 1 | 0x0200); // column 1 mirrored
    EXPECT_EQ(Line(0)[0], 0x01);
    SmsVdpVram[1 * 32 + 1] = 0x80; // row 0, plane 1, leftmost pixel: colour 3
    const uint8_t* p = Line(0);
    EXPECT_EQ(p[0], 0x03);
    EXPECT_EQ(p[1], 0x01);
    EXPECT_EQ(p[15], 0x03) << "the mirrored column shows the changed pixel on its right";
    EXPECT_EQ(Line(1)[0], 0x01) << "row 1 unchanged";
    // Row 0, plane 2 through the data port: colour 7 at the leftmost pixel.
    SmsVdpWriteControl(0x22);
    SmsVdpWriteControl(0x40);
    SmsVdpWriteData(0x80);
    EXPECT_EQ(Line(0)[0], 0x07);

    SolidTile(7, 9);
    FillNames(0);
    SolidTile(0, 0);
    Sprite(0, 9, 40, 7);
    SmsVdpVram[kSprites + 1] = 0xD0;
    EXPECT_EQ(Line(10)[40], 0xD9);
    Sprite(0, 30, 40, 7); // moved below the line
    EXPECT_EQ(Line(10)[40], 0x00);
    Sprite(0, 1, 40, 7); // lines 2-9 as an 8-line sprite, 2-17 as a 16-line one
    EXPECT_EQ(Line(10)[40], 0x00);
    SetRegister(1, 0x42);
    EXPECT_EQ(Line(10)[40], 0xD9) << "the taller sprite reaches the line";
    SetRegister(1, 0x40);
    EXPECT_EQ(Line(10)[40], 0x00);
}

TEST_F(SmsRender, NinthSpriteOverflowsAndIsNotDrawnUnlessLimitOff) {
    SolidTile(0, 0);
    SolidTile(7, 7);
    FillNames(0);
    for (int n = 0; n < 9; ++n)
        Sprite(n, 9, n * 16, 7);
    SmsVdpVram[kSprites + 9] = 0xD0;
    const uint8_t* p = Line(10);
    EXPECT_EQ(p[0], 0xD7);
    EXPECT_EQ(p[7 * 16], 0xD7);
    EXPECT_EQ(p[8 * 16], 0) << "the ninth stays undrawn";
    EXPECT_EQ(SmsVdpRegisters.Status & 0x40, 0x40);
    SMSSpriteLimitDisable = 1;
    EXPECT_EQ(Line(10)[8 * 16], 0xD7);
    // The overflow flag waits while the frame flag is set.
    SMSSpriteLimitDisable = 0;
    SmsVdpRegisters.Status = 0x80;
    Line(10);
    EXPECT_EQ(SmsVdpRegisters.Status, 0x80);
}

// The line's sprites are found eight table entries at a time: hits, the end byte and the ninth sprite
// on either side of those groups, against the plain rule taken one sprite at a time.
TEST_F(SmsRender, SpriteScanAcrossGroupsOfEight) {
    SolidTile(0, 0);
    SolidTile(7, 7, true); // one pixel per sprite, at its x
    FillNames(0);
    uint32_t seed = 1;
    for (int round = 0; round < 200; ++round) {
        const int line = round % 2 ? 3 : 100;
        for (int n = 0; n < 64; ++n) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t pick = (seed >> 16) % 64;
            // On the line (some through the wrap of y >= 0xF0), off it, or the end byte.
            const int y = pick < 6    ? line - 1 - static_cast<int>(pick % 8)
                          : pick < 8  ? 0xF5
                          : pick == 8 ? 0xD0
                                      : 0x60 ^ static_cast<int>(pick);
            Sprite(n, y & 0xFF, n * 4, 7);
        }
        SmsVdpRegisters.Status = 0;
        SMSSpriteLimitDisable = round % 3 == 0;
        const uint8_t* p = Line(line);
        int drawn = 0;
        bool overflow = false, ended = false;
        for (int n = 0; n < 64; ++n) {
            const int yByte = SmsVdpVram[kSprites + n];
            ended = ended || yByte == 0xD0;
            const int first = (yByte >= 0xF0 ? yByte - 256 : yByte) + 1;
            bool expected = false;
            if (!ended && line >= first && line < first + 8) {
                overflow = overflow || drawn == 8;
                expected = drawn < 8 || SMSSpriteLimitDisable;
                ++drawn;
            }
            EXPECT_EQ(p[n * 4] != 0, expected) << "round " << round << " sprite " << n;
        }
        EXPECT_EQ((SmsVdpRegisters.Status & 0x40) != 0, overflow) << "round " << round;
    }
    SMSSpriteLimitDisable = 0;
}

TEST_F(SmsRender, SpriteListEndsAtD0OnlyAt192Lines) {
    SolidTile(7, 7);
    Sprite(0, 0xD0, 0, 7);
    Sprite(1, 9, 40, 7);
    EXPECT_EQ(Line(10)[40], 0);
    SmsMachineState.SmsActiveLines = 224;
    SetRegister(2, 0xFF); // 0x3700 at 224 lines
    SetRegister(2, 0xF1);
    EXPECT_EQ(Line(10)[40], 0xD7);
    // Y = 0xFF puts the first line at 0.
    SmsMachineState.SmsActiveLines = 192;
    Sprite(0, 0xFF, 80, 7);
    Sprite(1, 0xD0, 0, 7);
    EXPECT_EQ(Line(0)[80], 0xD7);
}

TEST_F(SmsRender, CollisionAndFirstSpriteWins) {
    SolidTile(6, 6);
    SolidTile(7, 7);
    Sprite(0, 9, 10, 6);
    Sprite(1, 9, 14, 7);
    Sprite(2, 0xD0, 0, 0);
    const uint8_t* p = Line(10);
    EXPECT_EQ(p[14], 0xD6);
    EXPECT_EQ(p[18], 0xD7);
    EXPECT_EQ(SmsVdpRegisters.Status & 0x20, 0x20);
}

TEST_F(SmsRender, PriorityBackgroundStaysInFrontAndTakesTheMark) {
    SolidTile(1, 1, true); // leftmost pixel colour 1, the rest colour 0
    FillNames(1 | 0x1000); // priority tiles
    SolidTile(7, 7);
    Sprite(0, 9, 0, 7);
    Sprite(1, 0xD0, 0, 0);
    const uint8_t* p = Line(10);
    EXPECT_EQ(p[0], 0xC1) << "priority pixel in front, marked";
    EXPECT_EQ(p[1], 0xD7) << "colour 0 of a priority tile is behind";
    // A transparent sprite pixel over a priority pixel still marks it: a later sprite collides there.
    SmsVdpRegisters.Status = 0;
    SolidTile(8, 0);
    Sprite(0, 9, 0, 8);
    Sprite(1, 9, 0, 7);
    Sprite(2, 0xD0, 0, 0);
    p = Line(10);
    EXPECT_EQ(p[0], 0xC1);
    EXPECT_EQ(SmsVdpRegisters.Status & 0x20, 0x20);
}

// The eight-pixel merge against the priority table, for every unmarked line pixel and every sprite
// pixel, with different neighbours in each byte (a carry between bytes would show), in both table builds.
TEST(SmsSpriteMerge, EightPixelsAtOnceMatchThePriorityTable) {
    struct Build {
        uint8_t lineMask, spriteMark;
    };
    for (const Build b : {Build{0x0F, 0xC0}, Build{0x1F, 0xD0}}) {
        SmsBuildPriorityTable(b.lineMask, b.spriteMark);
        for (int line = 0; line < 0x80; ++line) {
            for (int sprite = 0; sprite < 256; ++sprite) {
                uint8_t lines[8], sprites[8];
                for (int k = 0; k < 8; ++k) {
                    lines[k] = static_cast<uint8_t>((line + 37 * k) & 0x7F);
                    sprites[k] = static_cast<uint8_t>(sprite + 91 * k);
                }
                uint64_t l, s;
                std::memcpy(&l, lines, 8);
                std::memcpy(&s, sprites, 8);
                const uint64_t merged = SmsMergeSpriteWord(l, s);
                uint8_t out[8];
                std::memcpy(out, &merged, 8);
                for (int k = 0; k < 8; ++k)
                    ASSERT_EQ(out[k], SmsPriorityTable[sprites[k] << 8 | lines[k]])
                        << "line " << int{lines[k]} << " sprite " << int{sprites[k]} << " mask "
                        << int{b.lineMask};
            }
        }
    }
    SmsBuildPriorityTable(0x1F, 0xD0);
}

TEST_F(SmsRender, ZoomedSpriteCoversTwoPixelsAndTwoLines) {
    SolidTile(7, 7, true);
    SetRegister(1, 0x41);
    Sprite(0, 9, 20, 7);
    Sprite(1, 0xD0, 0, 0);
    const uint8_t* p = Line(25);
    EXPECT_EQ(p[20], 0xD7);
    EXPECT_EQ(p[21], 0xD7);
    EXPECT_EQ(p[22], 0);
    EXPECT_EQ(Line(26)[20], 0) << "16 lines high";
}

TEST_F(SmsRender, LeftColumnBlankAndDisabledDisplay) {
    SolidTile(1, 1);
    FillNames(1);
    SetRegister(0, 0x26);
    SetRegister(7, 0x02);
    const uint8_t* p = Line(0);
    EXPECT_EQ(p[7], 16 + 2);
    EXPECT_EQ(p[8], 1);
    // With the display off the end of line fills the backdrop; the first line after enabling too.
    SetRegister(1, 0x00);
    LineBufferCursor = 0;
    SmsVdpRenderLine();
    SmsVdpEndLine();
    EXPECT_EQ(LineBuffer[0].Pixels[100], 16 + 2);
    SetRegister(1, 0x40);
    LineBufferCursor = 0;
    SmsVdpRenderLine();
    EXPECT_EQ(SmsVdpLineState.DisplayState, 2);
    SmsVdpEndLine();
    EXPECT_EQ(LineBuffer[0].Pixels[100], 16 + 2);
    EXPECT_EQ(LineBufferCursor, 1);
}

TEST_F(SmsRender, GameGearWindowInsideItsBorder) {
    CurrentMachine = MachineKind::MasterSystem;
    Start(NumberedBanks(2), SmsModel::GameGear);
    Prepare();
    ASSERT_NE(GgBorderPicture, nullptr);
    SolidTile(1, 1);
    FillNames(1);
    SmsMachineState.SmsBorderSource = GgBorderPicture + kGgBorderPixels + 320 * 30;
    const uint8_t* p = Line(30);
    EXPECT_EQ(LineBuffer[0].Head, 40u);
    EXPECT_EQ(p[80], 1);
    EXPECT_EQ(p[239], 1);
    EXPECT_EQ(p[79] & 0x20, 0x20) << "border picture";
    EXPECT_EQ(p[240] & 0x20, 0x20);
    // Lines outside the 144-line window are the border picture only.
    LineBufferCursor = 0;
    SmsVdpLineState.CurrentLine = 10;
    SmsVdpRenderLine();
    SmsVdpEndLine();
    for (int x = 0; x < 320; ++x)
        ASSERT_EQ(LineBuffer[0].Pixels[x] & 0x20, 0x20) << x;
    // The other render modes show the middle 256 columns.
    CurrentRenderMode = static_cast<uint8_t>(RenderMode::Double);
    p = Line(30);
    EXPECT_EQ(LineBuffer[0].Head, 32u);
    EXPECT_EQ(p[48], 1);
    EXPECT_EQ(p[207], 1);
    EXPECT_EQ(p[47] & 0x20, 0x20);
    EXPECT_EQ(p[208] & 0x20, 0x20);
}

class TmsRender : public SmsRender {
  protected:
    void EnterTms(uint8_t r0, uint8_t r1) {
        SmsVdpRegisters.Registers[0] = r0;
        SmsVdpRegisters.Registers[1] = r1;
        SmsVdpCurrentMode = SmsVdpMode::Text;
        TmsBuildTables();
        SmsVdpCurrentMode = (r0 & 0x02)   ? SmsVdpMode::Graphics2
                            : (r1 & 0x10) ? SmsVdpMode::Text
                                          : SmsVdpMode::Graphics1;
        TmsReapplyRegisters();
    }
};

TEST_F(TmsRender, TextModeShowsFortySixPixelCharacters) {
    SmsVdpRegisters.Registers[2] = 0x0E; // names at 0x3800
    SmsVdpRegisters.Registers[4] = 0x00; // patterns at 0
    SmsVdpRegisters.Registers[7] = 0xF4;
    EnterTms(0x00, 0x50);
    SmsVdpVram[1 * 8] = 0x84; // character 1, row 0: pixels 0 and 5 set
    for (int i = 0; i < 40; ++i)
        SmsVdpVram[0x3800 + i] = 1;
    const uint8_t* p = Line(0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[7], 0);
    EXPECT_EQ(p[8], 15);
    EXPECT_EQ(p[9], 4);
    EXPECT_EQ(p[13], 15);
    EXPECT_EQ(p[14], 15) << "next character";
    EXPECT_EQ(p[246], 4);
    EXPECT_EQ(p[247], 15);
    EXPECT_EQ(p[248], 0);
    EXPECT_EQ(ColourTable[0], ColourTable[4]) << "backdrop colour 4 in entry 0";
}

TEST_F(TmsRender, GraphicsTwoThirdsHaveTheirOwnPatterns) {
    SmsVdpRegisters.Registers[2] = 0x0E;
    SmsVdpRegisters.Registers[3] = 0xFF; // colours at 0x2000
    SmsVdpRegisters.Registers[4] = 0x03; // patterns at 0, three blocks
    EnterTms(0x02, 0x40);
    for (int t = 0; t < 3; ++t) {
        SmsVdpVram[t * 0x800 + 0] = 0xFF;                                    // name 0, row 0 of third t
        SmsVdpVram[0x2000 + t * 0x800] = static_cast<uint8_t>((2 + t) << 4); // foreground 2, 3, 4
    }
    EXPECT_EQ(Line(0)[0], 2);
    EXPECT_EQ(Line(64)[0], 3);
    EXPECT_EQ(Line(128)[0], 4);
    SmsVdpRegisters.Registers[4] = 0x00;
    EXPECT_EQ(Line(128)[0], 4) << "colours still by third";
    SmsVdpVram[0] = 0x00;
    EXPECT_EQ(Line(128)[0], 0) << "patterns from the first block";
}

TEST_F(TmsRender, FourSpritesPerLineAndTheEarlyClock) {
    SmsVdpRegisters.Registers[2] = 0x0E;
    SmsVdpRegisters.Registers[5] = 0x7E; // sprites at 0x3F00
    SmsVdpRegisters.Registers[6] = 0x00;
    EnterTms(0x00, 0x40);
    SmsVdpVram[8] = 0xFF; // sprite pattern 1
    for (int n = 0; n < 5; ++n) {
        SmsVdpVram[0x3F00 + 4 * n] = 9;
        SmsVdpVram[0x3F01 + 4 * n] = static_cast<uint8_t>(n * 20 + 40);
        SmsVdpVram[0x3F02 + 4 * n] = 1;
        SmsVdpVram[0x3F03 + 4 * n] = 0x06;
    }
    SmsVdpVram[0x3F00 + 20] = 0xD0;
    const uint8_t* p = Line(10);
    EXPECT_EQ(p[40], 0xC6);
    EXPECT_EQ(p[100], 0xC6);
    EXPECT_EQ(p[120], 0) << "fifth sprite";
    EXPECT_EQ(SmsVdpRegisters.Status & 0x40, 0x40);
    // The early clock moves a sprite 32 pixels left; only pixels from 0 on are drawn.
    SmsVdpVram[0x3F01] = 4;
    SmsVdpVram[0x3F03] = 0x86;
    SmsVdpVram[0x3F04] = 0xD0;
    p = Line(10);
    EXPECT_EQ(p[0], 0);
    SmsVdpVram[0x3F01] = 30;
    p = Line(10);
    EXPECT_EQ(p[0], 0xC6);
    EXPECT_EQ(p[5], 0xC6);
    EXPECT_EQ(p[6], 0);
}

} // namespace
