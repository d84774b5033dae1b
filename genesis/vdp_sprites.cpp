// The VDP's sprites on one line: the walk of the linked sprite list with the per-line limits, the x = 0
// masking rule and the overflow flag, and the merge of each sprite row over the planes with the
// occupancy row that decides which sprite keeps a position and raises the collision flag.
#include "common/byte_order.h"
#include "genesis/gen_tables.h"
#include "genesis/vdp.h"
#include "genesis/vdp_render_internal.h"

namespace {

VdpRenderParamsRecord& P = VdpRenderParams;

constexpr int kNone = -1;
constexpr unsigned kVflip = 0x1000;
constexpr unsigned kHflip = 0x0800;
constexpr int kMaxSpriteCells = 4;

// Merges the first `pixels` pixels of a sprite row at line position q0 on. The first sprite to put an
// opaque pixel on a position keeps it; later ones only raise the collision flag there. Returns whether a
// collision was seen.
bool MergeSpriteRow(const VdpLineTarget& t, const uint8_t* row, int pixels, int q0, const uint8_t* table) {
    const int from = q0 < 0 ? -q0 : 0;
    const int to = q0 + pixels > t.width ? t.width - q0 : pixels;
    bool collision = false;
    uint8_t* const pixelsAt = t.pixels + (q0 + from);
    uint8_t* const freeAt = t.aLayer + (q0 + from);
    row += from;
    for (int i = 0; i < to - from; ++i) {
        const unsigned s = row[i];
        if (!(s & 0x0F)) continue;
        if (freeAt[i]) {
            pixelsAt[i] = table[s << 8 | pixelsAt[i]];
            freeAt[i] = 0;
        } else {
            collision = true;
        }
    }
    return collision;
}

} // namespace

void VdpDrawSprites(const VdpLineTarget& t, unsigned lineY, unsigned yMask, const VdpCellShape& shape) {
    const uint8_t* table = (VdpRegisters[12] & 0x08) ? SpriteMergeShadowTable : SpriteMergeTable;
    bool collision = false;
    // The walk keeps the limits, the table addresses and the cell shape in locals (the VRAM reads would
    // otherwise make the compiler reload them at every entry) and stores the limits back as it ends.
    const uint8_t* const vram = Vram;
    const uint32_t latched = P.SpriteTableLatched, current = P.SpriteTableBase;
    const unsigned rowShift = shape.rowShift, patternShift = shape.patternShift;
    int spritesLeft = P.SpritesLeft, cellsLeft = P.SpriteCellsLeft, entriesLeft = P.SpriteEntriesLeft;
    int previous = kNone;
    unsigned entry = 0;
    for (;;) {
        // Position, size and link come from the table latched for the frame, pattern and x from the
        // current one.
        const uint8_t* head = &vram[(latched + 8 * entry) & 0xFFF8];
        const unsigned y = ReadBe16(head) & yMask;
        const unsigned size = head[2];
        const unsigned link = head[3] & 0x7F;
        const unsigned rows = ((size & 3) + 1) << rowShift;
        const unsigned s = lineY - y; // sprite row; wraps above rows when the sprite starts lower
        if (s >= rows) {
            if (link == 0) break;
            entry = link;
            previous = kNone;
            if (--entriesLeft <= 0) break;
            continue;
        }
        if (spritesLeft <= 0 || cellsLeft <= 0) {
            VdpPortState.Status |= kVdpStatusOverflow;
            break;
        }
        const uint8_t* tail = &vram[((current + 8 * entry) & 0xFFF8) + 4];
        const unsigned attribute = ReadBe16(tail);
        const unsigned x = ReadBe16(tail + 2) & 0x1FF;
        const int cells = static_cast<int>((size >> 2) & 3) + 1;
        if (x == 0) {
            // A sprite at x = 0 masks the rest of the line when it comes first or right after a sprite
            // of this line.
            if (entry == 0 || static_cast<int>(entry) == previous) break;
        } else if (x > 96 && x < 448) {
            const unsigned row = (attribute & kVflip) ? rows - 1 - s : s;
            const uint32_t first = ((attribute & 0x7FF) << patternShift) + 4 * row;
            const uint32_t columnStep = rows << (patternShift - rowShift);
            uint8_t pixels[8 * kMaxSpriteCells];
            for (int k = 0; k < cells; ++k) {
                const int place = (attribute & kHflip) ? cells - 1 - k : k;
                VdpExpandCellRow(pixels + 8 * place, first + static_cast<uint32_t>(k) * columnStep,
                                 attribute);
            }
            const int shown = cells < cellsLeft ? cells : cellsLeft;
            collision |= MergeSpriteRow(t, pixels, 8 * shown, static_cast<int>(x) - 128, table);
        }
        --spritesLeft;
        cellsLeft -= cells;
        if (link == 0) break;
        entry = link;
        previous = static_cast<int>(link);
        if (--entriesLeft <= 0) break;
    }
    P.SpritesLeft = spritesLeft;
    P.SpriteCellsLeft = cellsLeft;
    P.SpriteEntriesLeft = entriesLeft;
    P.PreviousOnLine = previous;
    if (collision && !(VdpPortState.Status & kVdpStatusFrameIntOccurred))
        VdpPortState.Status |= kVdpStatusCollision;
}
