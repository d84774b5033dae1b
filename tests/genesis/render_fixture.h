// tests/genesis/render_fixture.h: the VDP fixture with the display on and a fixed VRAM layout, helpers
// that build patterns, name tables, scroll tables and sprites in VRAM, and the call sequence of the
// frame loop for drawing one line.
#pragma once
#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "tests/genesis/vdp_fixture.h"

class RenderTest : public VdpTest {
  protected:
    // VRAM layout: patterns from 0, window 0xA000, horizontal scroll 0xB000, sprites 0xB400, plane A
    // 0xC000, plane B 0xE000.
    static constexpr uint32_t kWindow = 0xA000;
    static constexpr uint32_t kHScroll = 0xB000;
    static constexpr uint32_t kSprites = 0xB400;
    static constexpr uint32_t kPlaneA = 0xC000;
    static constexpr uint32_t kPlaneB = 0xE000;

    void SetUp() override {
        VdpTest::SetUp();
        SetRegister(1, 0x44); // display on
        SetRegister(2, kPlaneA / 0x400);
        SetRegister(3, kWindow / 0x400);
        SetRegister(4, kPlaneB / 0x2000);
        SetRegister(5, kSprites / 0x200);
        SetRegister(13, kHScroll / 0x400);
        VdpLatchFrame();
        VdpRenderParams.DisplayState = 0;
        std::memset(LineBuffer, 0, sizeof LineBuffer);
    }

    // Name-table entry: pattern number, palette, priority and flips.
    static uint16_t Name(unsigned pattern, unsigned palette = 0, bool high = false, bool hflip = false,
                         bool vflip = false) {
        return static_cast<uint16_t>((high ? 0x8000 : 0) | (palette & 3) << 13 | (vflip ? 0x1000 : 0) |
                                     (hflip ? 0x0800 : 0) | (pattern & 0x7FF));
    }

    // One row of a pattern: eight colours, left to right. Interlace-mode-2 patterns are 64 bytes of 16
    // rows.
    static void SetPatternRow(unsigned pattern, unsigned row, const uint8_t (&colours)[8],
                              bool interlace = false) {
        const uint32_t a = (pattern * (interlace ? 64u : 32u) + 4 * row) & 0xFFFF;
        for (int i = 0; i < 4; ++i)
            Vram[a + i] = static_cast<uint8_t>(colours[2 * i] << 4 | colours[2 * i + 1]);
    }
    static void SolidPattern(unsigned pattern, uint8_t colour, bool interlace = false) {
        const uint8_t row[8] = {colour, colour, colour, colour, colour, colour, colour, colour};
        for (unsigned r = 0; r < (interlace ? 16u : 8u); ++r)
            SetPatternRow(pattern, r, row, interlace);
    }

    static void SetName(uint32_t base, unsigned rowCells, unsigned row, unsigned column, uint16_t entry) {
        WriteBe16(&Vram[(base + 2 * (row * rowCells + column)) & 0xFFFF], entry);
    }
    // Every entry of a 32 x 32 plane (the reset plane size).
    static void FillPlane(uint32_t base, uint16_t (*entry)(unsigned row, unsigned column)) {
        for (unsigned r = 0; r < 32; ++r)
            for (unsigned c = 0; c < 32; ++c)
                SetName(base, 32, r, c, entry(r, c));
    }
    static void SetHScroll(unsigned entry, uint16_t a, uint16_t b) {
        WriteBe16(&Vram[kHScroll + 4 * entry], a);
        WriteBe16(&Vram[kHScroll + 4 * entry + 2], b);
    }
    static void SetVScroll(unsigned word, uint16_t value) { WriteBe16(&Vsram[2 * word], value); }

    // Sprite entry in screen coordinates (the table's x and y less 128), size in cells.
    static void SetSprite(unsigned index, int x, int y, unsigned width, unsigned height, uint16_t attribute,
                          unsigned link, uint32_t table = kSprites) {
        uint8_t* e = &Vram[(table + 8 * index) & 0xFFFF];
        WriteBe16(e, static_cast<uint16_t>(y + 128));
        e[2] = static_cast<uint8_t>((width - 1) << 2 | (height - 1));
        e[3] = static_cast<uint8_t>(link);
        WriteBe16(e + 4, attribute);
        WriteBe16(e + 6, static_cast<uint16_t>(x + 128));
    }

    // Draws display line `line` into record `record` as the frame loop does.
    static void Draw(int line, int record) {
        VdpRenderParams.RenderLine = line;
        LineBufferCursor = record;
        VdpRenderLine();
        VdpEndLine();
    }
    static const LineRecord& Render(int line, int record = 0) {
        Draw(line, record);
        return LineBuffer[record];
    }

    static std::vector<uint8_t> Pixels(const LineRecord& r, int from, int count) {
        return std::vector<uint8_t>(r.Pixels + from, r.Pixels + from + count);
    }
    static std::vector<uint8_t> Run(int count, uint8_t value) { return std::vector<uint8_t>(count, value); }
};
