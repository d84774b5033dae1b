// common/picture.h: the picture records the video chips of every machine fill and the frame renderers
// read: the line buffer, the colour table, the per-line palette changes and the interlace flag.
#pragma once
#include <cstdint>

// One line of the frame. Head bits 0-6: width in 8-pixel cells (40 or 32 drawn, 40 blanked, 0 border);
// bit 7: drawn in shadow/highlight mode. Pixel bytes: bits 0-5 the colour entry (0 the backdrop), bits
// 6-7 the colour bank on shadow/highlight lines.
struct LineRecord {
    uint32_t Head;
    uint8_t Spare[28]; // never read
    uint8_t Pixels[320];
};
static_assert(sizeof(LineRecord) == 352);

constexpr int kLineBufferRecords = 481; // 480 lines of interlace mode 2, plus working storage
constexpr int kFrameLines = 240;        // picture lines per frame (one LinePaletteChanges record each)
extern LineRecord LineBuffer[kLineBufferRecords];
// Index of the LineBuffer record being written; each frame resets it, each end of line advances it.
extern int LineBufferCursor;
// Bit 0 set while the current frame is in interlace mode 2 (latched by the Genesis VDP when the active
// display begins): the frame then fills 480 LineBuffer records, two per display line.
extern uint8_t VdpInterlaceMode2;

// 8 banks of 64 entries, a 16-bit surface colour in both halves of each. Banks 0-3, 5, 6 normal, bank 4
// shadow (halved), bank 7 highlight (halved plus half of each component's range). Entry 0 of every bank
// holds the backdrop colour.
constexpr int kColourBanks = 8;
constexpr int kColourBankEntries = 64;
extern uint32_t ColourTable[kColourBanks * kColourBankEntries];

// Stores a converted colour (bits 0-15) as entry n of all eight banks: the normal form in banks 0-3, 5
// and 6, halved in bank 4, halved plus the highlight constant in bank 7. The palette writers and the
// renderers that apply LinePaletteChanges records both go through it.
void VdpStoreColour(unsigned entry, uint32_t colour);

// Palette writes made while a line of the visible picture is run. Each entry: bits 0-15 the converted
// colour, bit 24 the entry flag; entry 0 also carries the record flag in bit 25.
constexpr uint32_t kLinePaletteEntryFlag = 0x01000000;
constexpr uint32_t kLinePaletteRecordFlag = 0x02000000;
constexpr uint32_t kLinePaletteFlagMask = 0xFF000000;
extern uint32_t LinePaletteChanges[kFrameLines][kColourBankEntries];
// Index of the current LinePaletteChanges record; each frame resets it, each end of line advances it.
extern int LinePaletteCursor;

// The highlight constant added to a halved colour pair: half of each component's range.
constexpr uint32_t kHighlightRgb565 = 0x84108410;
constexpr uint32_t kHighlightRgb555 = 0x42104210;
