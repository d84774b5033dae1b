// genesis/vdp_render_internal.h: what the VDP's line renderers (normal and interlace mode 2) share.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/shared_state.h"
#include "genesis/gen_tables.h"
#include "genesis/vdp.h"

// The eight pixels of one pattern row, its four bytes as they lie in VRAM (each byte's high nibble the
// left pixel), as eight bytes 0xF0 + colour in pixel order, for one AND with an attribute mask. Made with
// shifts rather than looked up: a table of them (512 KB for four pixels a lookup) leaves the cache while
// the program waits for the next frame, and the frame after the wait then fetches its lines from memory
// one by one.
[[gnu::always_inline]] inline uint64_t VdpExpandPatternRow(uint32_t pattern) {
    // Byte i of the pattern spread to bytes 2i and 2i + 1...
    uint64_t x = pattern;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    x = (x | x << 8) & 0x00FF00FF00FF00FFull;
    // ...its high nibble (the left pixel) into the first of them, its low nibble into the second.
    x = ((x >> 4) & 0x000F000F000F000Full) | ((x & 0x000F000F000F000Full) << 8);
    return x | 0xF0F0F0F0F0F0F0F0ull;
}

// Cell shape: normal cells have 8 rows and 32-byte patterns; in interlace mode 2 cells have 16 rows and
// 64-byte patterns, of which name-table entries reach only the first 1024.
struct VdpCellShape {
    unsigned rowShift;     // log2 of the rows per cell
    unsigned patternShift; // log2 of the bytes per pattern
    unsigned patternMask;  // pattern-number bits of a name-table entry
};
constexpr VdpCellShape kNormalCells = {3, 5, 0x7FF};
constexpr VdpCellShape kInterlaceCells = {4, 6, 0x3FF};

// The line being drawn: the record's pixel area holds plane B and then the merged line; the next
// record's pixel area holds plane A (or the window) and then the occupancy row of the sprites.
struct LineRecord;
struct VdpLineTarget {
    LineRecord* record;
    uint8_t* pixels;
    uint8_t* aLayer;
    int width; // 256 or 320 pixels
};

// The target at LineBufferCursor, or false when the record and the working record after it are not
// both inside LineBuffer (then nothing may be drawn).
bool VdpCursorTarget(VdpLineTarget& target);

// One name-table row as a run of cells: where its entries start, how the column index wraps and which
// pattern row (before vertical flip) it shows.
struct VdpCellRun {
    uint32_t rowBase;
    unsigned columnMask;
    unsigned patternRow;
};
// The run of plane row v (the plane's vertical coordinate) of the plane at base.
VdpCellRun VdpPlaneRun(uint32_t base, uint16_t v, uint32_t heightMask, const VdpCellShape& shape);

// Draws `cells` cells of the run, from name-table column `column` at line position x on. Cells may
// start left of the line or run past its end: only the pixels from 0 to width - 1 are written. The cells
// wholly inside the line are drawn four at a time where the host has AVX2; the one-by-one form gives
// the same pixels, and is reachable on its own for the tests.
void VdpDrawCells(uint8_t* layer, int width, int x, unsigned column, int cells, const VdpCellRun& run,
                  const VdpCellShape& shape);
void VdpDrawCellsOneByOne(uint8_t* layer, int width, int x, unsigned column, int cells, const VdpCellRun& run,
                          const VdpCellShape& shape);

// A whole-screen-scrolled plane row: vertical coordinate v, horizontal scroll word h.
void VdpDrawPlaneRow(uint8_t* layer, int width, uint16_t v, uint16_t h, uint32_t base, uint32_t heightMask,
                     const VdpCellShape& shape);

// Plane A's and plane B's horizontal scroll words for display line `line`.
void VdpHScrollWords(unsigned line, uint16_t& hA, uint16_t& hB);

// Merges plane A's layer into plane B's, `width` pixels (a multiple of 16), as PlaneMergeTable[a << 8 | b]
// does pixel by pixel, and marks every position of plane A's row free for the sprites.
// It runs thirty-two pixels at a time where the host has the instructions for it (AVX2), else sixteen;
// both forms are reachable on their own for the tests (the wide one only where the host has it).
void VdpMergePlanes(uint8_t* pixels, uint8_t* aLayer, int width);
void VdpMergePlanesSixteen(uint8_t* pixels, uint8_t* aLayer, int width);
#if defined(__x86_64__) || defined(__i386__)
void VdpMergePlanesThirtyTwo(uint8_t* pixels, uint8_t* aLayer, int width);
#endif

// Whether the host runs AVX2, which the thirty-two-pixel forms of the merges need; found at start-up.
extern const bool VdpAvx2;
inline bool VdpHostHasAvx2() {
    return VdpAvx2;
}

// Merges the planes, blanks the left column when asked, draws the sprites on the line (lineY is the
// line in sprite coordinates, yMask the bits of a sprite's vertical position) and writes the head word.
void VdpFinishLine(const VdpLineTarget& target, unsigned lineY, unsigned yMask, const VdpCellShape& shape);

// Merges sixteen opaque-or-transparent pixels of a sprite row into the line as SpriteMergeTable does
// (shadow and highlight off), where the occupancy row marks them free, and takes those positions;
// returns whether an opaque sprite pixel met a taken position.
bool VdpMergeSpriteSixteen(uint8_t* pixels, uint8_t* free, const uint8_t* row);
#if defined(__x86_64__) || defined(__i386__)
// The same for thirty-two pixels; only where VdpHostHasAvx2.
bool VdpMergeSpriteThirtyTwo(uint8_t* pixels, uint8_t* free, const uint8_t* row);
#endif

// Walks the sprite list for one line and merges the sprites into target.
void VdpDrawSprites(const VdpLineTarget& target, unsigned lineY, unsigned yMask, const VdpCellShape& shape);
