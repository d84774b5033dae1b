// The TMS9918 modes of the Master System's VDP (text, Graphics I and Graphics II) that SG-1000 and
// SC-3000 software uses, with the TMS9918's fixed palette and its 32 sprites.
#include <cstring>

#include "common/picture.h"
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"

// Draws one TMS9918 scan line at a time as colour indices into the line buffer. TmsBuildTables
// sets up the surface colours and the tables shared with mode 4, TmsWriteRegister turns register
// values into VRAM table addresses, and TmsRenderLine uses those addresses to draw the background
// and then merge the sprites over it. Index 0 stands for the backdrop. The current mode has to be
// set before the registers are applied, because registers 3 and 4 are read differently in Graphics
// II.
const uint8_t TmsPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x21, 0xC8, 0x42}, {0x5E, 0xDC, 0x78},
    {0x54, 0x55, 0xED}, {0x7D, 0x76, 0xFC}, {0xD4, 0x52, 0x4D}, {0x42, 0xEB, 0xF5},
    {0xFC, 0x55, 0x54}, {0xFF, 0x79, 0x78}, {0xD4, 0xC1, 0x54}, {0xE6, 0xCE, 0x80},
    {0x21, 0xB0, 0x3B}, {0xC9, 0x5B, 0xBA}, {0xCC, 0xCC, 0xCC}, {0xFF, 0xFF, 0xFF},
};
uint8_t TmsMaskExpandTable[256][8];

namespace {
constexpr uint32_t kVramMask = 0x3FFF;

uint8_t Vram(uint32_t address) {
    return SmsVdpVram[address & kVramMask];
}

// Pixels of one pattern byte: foreground where a bit is set, background where clear.
void DrawPatternByte(uint8_t* out, uint8_t pattern, uint8_t colours, int count) {
    const uint8_t foreground = colours >> 4, background = colours & 0x0F;
    for (int k = 0; k < count; ++k)
        out[k] = (pattern & (0x80 >> k)) ? foreground : background;
}

// Four bits of each component are kept at the top of its field, the rest of the field staying
// zero: white gives 0x7BDE in 5-5-5 and 0xF79E in 5-6-5.
uint32_t SurfaceColour(int c) {
    const uint32_t red = TmsPalette[c][0], green = TmsPalette[c][1], blue = TmsPalette[c][2];
    if (DisplayFormat == static_cast<uint8_t>(SurfaceFormat::Rgb555))
        return (red & 0xF0) << 7 | (green & 0xF0) << 2 | ((blue >> 3) & 0x1E);
    // The 32-bit format is not drawn by the renderers; it takes the 5-6-5 colours.
    return (red & 0xF0) << 8 | (green & 0xF0) << 3 | ((blue >> 3) & 0x1E);
}

void DrawSprites(uint8_t* pixels, int y) {
    const uint8_t* r = SmsVdpRegisters.Registers;
    const uint32_t table = SmsVdpLineState.SpriteTable;
    const bool magnified = r[1] & 0x01;
    const bool large = r[1] & 0x02;
    const int size = (large ? 16 : 8) << (magnified ? 1 : 0);
    int allowed = 4;
    for (int n = 0; n < 32; ++n) {
        const uint32_t entry = table + 4 * n;
        const int yByte = Vram(entry);
        if (yByte == 0xD0) break;
        const int first = (yByte >= 0xF0 ? yByte - 256 : yByte) + 1;
        if (y < first || y >= first + size) continue;
        // The fifth sprite on a line sets the overflow flag unless the frame flag is up. With the
        // limit off, allowed goes below zero, so later sprites pass without coming here again.
        if (allowed == 0) {
            if (!(SmsVdpRegisters.Status & 0x80)) SmsVdpRegisters.Status |= 0x40;
            if (SMSSpriteLimitDisable == 0) break;
        }
        --allowed;
        const uint8_t attributes = Vram(entry + 3);
        const int x = Vram(entry + 1) - ((attributes & 0x80) ? 32 : 0);
        int pattern = Vram(entry + 2);
        // A 16x16 sprite uses four consecutive patterns, the right half 16 bytes after the left.
        if (large) pattern &= ~3;
        const int row = magnified ? (y - first) >> 1 : y - first;
        const uint32_t base = SmsVdpLineState.SpritePatterns + static_cast<uint32_t>(pattern) * 8 + row;
        const uint8_t colour = attributes & 0x0F;
        // Colour 0 draws nothing and cannot collide, yet the sprite has used one of the four
        // places.
        const uint8_t spriteByte = colour ? static_cast<uint8_t>(0x40 + colour) : 0;
        const int halves = large ? 2 : 1;
        const int width = magnified ? 2 : 1;
        for (int half = 0; half < halves; ++half) {
            const uint8_t* mask = TmsMaskExpandTable[Vram(base + 16 * half)];
            for (int i = 0; i < 8 * width; ++i) {
                const int p = x + (half * 8) * width + i;
                if (p < 0 || p >= 256) continue;
                const uint8_t s = mask[i / width] & spriteByte;
                // Sprites go from entry 0 up, and a pixel already marked keeps its colour, so the
                // lower entry stays in front.
                SmsMergeSpritePixel(pixels[p], s);
            }
        }
    }
}
} // namespace

void TmsBuildTables() {
    for (int c = 0; c < 16; ++c) {
        const uint32_t colour = SurfaceColour(c) * 0x10001;
        for (int bank = 0; bank < 4; ++bank)
            ColourTable[bank * kColourBankEntries + c] = colour;
    }
    // Entry 0 holds the backdrop.
    const int backdrop = (SmsVdpRegisters.Registers[7] & 0x0F) ? SmsVdpRegisters.Registers[7] & 0x0F : 1;
    // Comes after the palette loop, which would otherwise overwrite entry 0 with palette colour 0.
    for (int bank = 0; bank < 4; ++bank)
        ColourTable[bank * kColourBankEntries] = ColourTable[backdrop];
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            TmsMaskExpandTable[b][k] = (b & (0x80 >> k)) ? 0xFF : 0x00;
    // Replaces the table mode 4 uses, so SmsVdpBuildTables has to run again before mode 4 draws.
    SmsBuildPriorityTable(0x0F, 0xC0);
    SmsBuildHCounterTable();
}

// ls.ColourTable is an address in VRAM, while ColourTable holds the surface colours. In Graphics
// II registers 3 and 4 each give one address bit; their lower bits work as masks in
// TmsDrawGraphics2Line.
void TmsWriteRegister(int r, uint8_t v) {
    SmsVdpLineStateRecord& ls = SmsVdpLineState;
    const SmsVdpMode mode = SmsVdpCurrentMode;
    switch (r) {
    case 2: ls.NameTable = (v & 0x0Fu) << 10; break;
    case 3:
        ls.ColourTable = mode == SmsVdpMode::Text        ? 0
                         : mode == SmsVdpMode::Graphics2 ? (v & 0x80u) << 6
                                                         : uint32_t{v} << 6;
        break;
    case 4: ls.PatternTable = mode == SmsVdpMode::Graphics2 ? (v & 0x04u) << 11 : (v & 0x07u) << 11; break;
    case 5: ls.SpriteTable = (v & 0x7Fu) << 7; break;
    case 6: ls.SpritePatterns = (v & 0x07u) << 11; break;
    case 7: {
        const int c = (v & 0x0F) ? v & 0x0F : 1;
        for (int bank = 0; bank < 4; ++bank)
            ColourTable[bank * kColourBankEntries] = ColourTable[c];
        break;
    }
    default: break;
    }
}

void TmsReapplyRegisters() {
    for (int r = 0; r < 8; ++r)
        SmsVdpReapplyRegister(r);
}

void TmsDrawTextLine(uint8_t* pixels, uint32_t names, int row) {
    const uint8_t r7 = SmsVdpRegisters.Registers[7];
    const uint8_t foreground = (r7 >> 4) ? r7 >> 4 : 1;
    const uint8_t background = (r7 & 0x0F) ? r7 & 0x0F : 1;
    const uint8_t colours = static_cast<uint8_t>(foreground << 4 | background);
    // Forty characters of six pixels fill 240; the eight left over on each side show the backdrop.
    std::memset(pixels, 0, 8);
    for (int i = 0; i < 40; ++i) {
        const uint8_t name = Vram(names + i);
        DrawPatternByte(pixels + 8 + i * 6, Vram(SmsVdpLineState.PatternTable + name * 8u + row), colours, 6);
    }
    std::memset(pixels + 248, 0, 8);
}

void TmsDrawGraphics1Line(uint8_t* pixels, uint32_t names, int row) {
    for (int i = 0; i < 32; ++i) {
        const uint8_t name = Vram(names + i);
        // One colour byte serves eight names in a row: name 0x41 uses entry 8.
        const uint8_t colours = Vram(SmsVdpLineState.ColourTable + (name >> 3));
        DrawPatternByte(pixels + i * 8, Vram(SmsVdpLineState.PatternTable + name * 8u + row), colours, 8);
    }
}

void TmsDrawGraphics2Line(uint8_t* pixels, uint32_t names, int row, int y) {
    const uint8_t* r = SmsVdpRegisters.Registers;
    // Each third of the screen can have its own 256 patterns. At y 70 the third is 1, so name 5
    // with both low bits of register 4 set uses pattern 0x105, row 6.
    const uint32_t third = static_cast<uint32_t>(y >> 6) & 3;
    // Register 3 at 0xFF gives 0x3FF, a colour set per third; 0x9F gives 0xFF, one set shared by
    // all.
    const uint32_t colourMask = ((r[3] & 0x7Fu) << 3) | 7;
    for (int i = 0; i < 32; ++i) {
        const uint32_t name = Vram(names + i);
        const uint32_t patternIndex = name | ((third & r[4]) << 8);
        const uint32_t colourIndex = (name | third << 8) & colourMask;
        const uint8_t pattern = Vram(SmsVdpLineState.PatternTable + patternIndex * 8 + row);
        const uint8_t colours = Vram(SmsVdpLineState.ColourTable + colourIndex * 8 + row);
        DrawPatternByte(pixels + i * 8, pattern, colours, 8);
    }
}

void TmsRenderLine() {
    SmsVdpLineStateRecord& ls = SmsVdpLineState;
    const uint8_t* r = SmsVdpRegisters.Registers;
    if (!(r[1] & 0x40)) {
        ls.DisplayState = 1;
        return;
    }
    ls.DisplayState = ls.DisplayState == 1 ? 2 : 0;
    if (LineBufferCursor < 0 || LineBufferCursor >= kLineBufferRecords) return;
    LineRecord& record = LineBuffer[LineBufferCursor];
    const int y = ls.CurrentLine;
    const int row = y & 7;
    if (SmsVdpCurrentMode == SmsVdpMode::Text) {
        TmsDrawTextLine(record.Pixels, ls.NameTable + static_cast<uint32_t>(y >> 3) * 40, row);
    } else {
        const uint32_t names = ls.NameTable + static_cast<uint32_t>(y >> 3) * 32;
        if (SmsVdpCurrentMode == SmsVdpMode::Graphics2)
            TmsDrawGraphics2Line(record.Pixels, names, row, y);
        else
            TmsDrawGraphics1Line(record.Pixels, names, row);
        DrawSprites(record.Pixels, y);
    }
    // Comes after the sprites so that these are hidden in the left column too.
    if (r[0] & 0x20) std::memset(record.Pixels, 0, 8);
    record.Head = 32;
}
