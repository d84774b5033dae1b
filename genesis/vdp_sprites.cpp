// The VDP's sprites on one line: the walk of the linked sprite list with the per-line limits, the x = 0
// masking rule and the overflow flag, and the merge of each sprite row over the planes with the
// occupancy row that decides which sprite keeps a position and raises the collision flag.
#include <algorithm>
#include <bit>
#include <cstring>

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
// collision was seen. The thirty-two bytes after the row's `pixels` are 0 (transparent), so that a
// last stretch of fewer than sixteen (or thirty-two) pixels inside the line merges as a whole vector.
bool MergeSpriteRow(const VdpLineTarget& t, const uint8_t* row, int pixels, int q0, const uint8_t* table) {
    const int from = q0 < 0 ? -q0 : 0;
    const int to = q0 + pixels > t.width ? t.width - q0 : pixels;
    const int count = to - from;
    if (count <= 0) return false; // wholly outside the line
    uint8_t* const pixelsAt = t.pixels + (q0 + from);
    uint8_t* const freeAt = t.aLayer + (q0 + from);
    row += from;
    int i = 0;
    bool collision = false;
    if (table == SpriteMergeTable) {
        // Without shadow and highlight, sixteen pixels at a time, with the rule of SpriteMergeTable for
        // an opaque sprite pixel spelt out: it shows, unless the line's pixel is opaque and of a high
        // plane while the sprite pixel is of a low sprite (palette and priority bits clear).
#if defined(__x86_64__) || defined(__i386__)
        // A whole row at once where the host can and the thirty-two positions lie inside the line.
        if (count <= 32 && q0 + from + 32 <= t.width && VdpHostHasAvx2())
            return VdpMergeSpriteThirtyTwo(pixelsAt, freeAt, row);
#endif
        for (; i + 16 <= count; i += 16)
            collision |= VdpMergeSpriteSixteen(pixelsAt + i, freeAt + i, row + i);
        if (i < count && q0 + from + i + 16 <= t.width)
            return collision | VdpMergeSpriteSixteen(pixelsAt + i, freeAt + i, row + i);
    }
    for (; i < count; ++i) {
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

// The sprite row of `cells` cells whose first pattern row is at VRAM offset `first`, the cells'
// patterns `columnStep` bytes apart: each cell's eight layer pixels made as one 64-bit word (the pattern
// row expanded, the attribute's mask in all eight bytes). A mirrored sprite is the row reversed as a
// whole: its cells in the other order, each cell's word byte-swapped.
void ExpandSpriteRow(uint8_t* pixels, const uint8_t* vram, uint32_t first, uint32_t columnStep, int cells,
                     unsigned attribute) {
    static_assert(std::endian::native == std::endian::little);
    const uint64_t mask = VdpRenderParams.AttributeMasks[(attribute >> 13) & 7] * 0x0101010101010101ull;
    const auto cellAt = [&](int cell) {
        uint32_t pattern;
        std::memcpy(&pattern, &vram[(first + static_cast<uint32_t>(cell) * columnStep) & 0xFFFC], 4);
        return VdpExpandPatternRow(pattern) & mask;
    };
    if (attribute & kHflip) {
        for (int cell = 0; cell < cells; ++cell) {
            const uint64_t v = __builtin_bswap64(cellAt(cell));
            std::memcpy(pixels + 8 * (cells - 1 - cell), &v, 8);
        }
    } else {
        for (int cell = 0; cell < cells; ++cell) {
            const uint64_t v = cellAt(cell);
            std::memcpy(pixels + 8 * cell, &v, 8);
        }
    }
}

// The list walk of the last line, kept so that a line need not decode the sprite table again: the entries
// in link order as the walk visits them (up to the entry limit or the link to 0), with the position,
// size and link bytes each was decoded from. Those bytes are all that decide the order and which sprites
// lie on a line, so a line can use a position as long as its four bytes in VRAM are unchanged; where
// they differ (the table was written since), the chain is followed afresh from that position on.
struct ChainPosition {
    uint32_t headBytes;   // the four bytes of the entry's position, size and link, as in VRAM
    uint32_t headAddress; // their VRAM offset
    unsigned y;           // the position masked as the chain was built
    unsigned rows;        // the sprite's height in lines
    unsigned entry, size, link;
};
constexpr int kChainCapacity = 80; // the largest entry limit of a line
struct SpriteChain {
    bool valid = false;
    uint32_t latched = 0;
    unsigned yMask = 0, rowShift = 0;
    int entriesLimit = 0;
    int length = 0;
    ChainPosition at[kChainCapacity];
};
SpriteChain chain;

// A copy of the stretch of VRAM that holds all of the chain's position, size and link bytes, taken when
// they were last found unchanged: while VRAM still holds the same stretch, one comparison of it stands
// for the test of every position. A stretch that wraps at the end of VRAM or is longer than the copy
// is not kept; then every position is tested.
constexpr uint32_t kSnapshotCapacity = 8 * 128;
struct HeadSnapshot {
    bool valid = false;
    uint32_t start = 0, length = 0;
    uint8_t bytes[kSnapshotCapacity];
};
HeadSnapshot snapshot;

void TakeSnapshot(const uint8_t* vram) {
    HeadSnapshot& s = snapshot;
    uint32_t low = 0xFFFF, high = 0;
    for (int k = 0; k < chain.length; ++k) {
        low = std::min(low, chain.at[k].headAddress);
        high = std::max(high, chain.at[k].headAddress + 4);
    }
    s.valid = chain.length > 0 && high - low <= kSnapshotCapacity;
    if (!s.valid) return;
    s.start = low;
    s.length = high - low;
    std::memcpy(s.bytes, &vram[low], s.length);
}

bool SnapshotHolds(const uint8_t* vram) {
    return snapshot.valid && std::memcmp(snapshot.bytes, &vram[snapshot.start], snapshot.length) == 0;
}

// The chain's positions that lie on each line in sprite coordinates, in chain order, so that a line
// visits only its own sprites. A sprite's lowest line is at most 1023 + 64; later lines have none.
constexpr unsigned kSpriteLines = 1024 + 64;
struct LineSprites {
    bool valid = false;
    uint8_t count[kSpriteLines];
    uint8_t position[kSpriteLines][kChainCapacity];
};
LineSprites lineSprites;

void SortChainByLine() {
    LineSprites& l = lineSprites;
    std::memset(l.count, 0, sizeof l.count);
    for (int k = 0; k < chain.length; ++k) {
        const ChainPosition& p = chain.at[k];
        const unsigned end = std::min(p.y + p.rows, kSpriteLines);
        for (unsigned line = p.y; line < end; ++line)
            l.position[line][l.count[line]++] = static_cast<uint8_t>(k);
    }
    l.valid = true;
}

uint32_t HeadBytes(const uint8_t* vram, uint32_t address) {
    uint32_t bytes;
    std::memcpy(&bytes, &vram[address], 4);
    return bytes;
}

// Follows the links from position k on (its entry as the chain has it), the way the line walk steps:
// it ends after an entry linking to 0 or after the entry limit's last entry.
void FollowChainFrom(int k, const uint8_t* vram) {
    SpriteChain& c = chain;
    unsigned entry = k == 0 ? 0 : c.at[k].entry;
    int entriesLeft = c.entriesLimit - k;
    for (; k < kChainCapacity; ++k) {
        ChainPosition& p = c.at[k];
        p.entry = entry;
        p.headAddress = (c.latched + 8 * entry) & 0xFFF8;
        p.headBytes = HeadBytes(vram, p.headAddress);
        const uint8_t* head = &vram[p.headAddress];
        p.y = ReadBe16(head) & c.yMask;
        p.size = head[2];
        p.link = head[3] & 0x7Fu;
        p.rows = ((p.size & 3) + 1) << c.rowShift;
        if (p.link == 0 || --entriesLeft <= 0) break;
        entry = p.link;
    }
    c.length = k < kChainCapacity ? k + 1 : kChainCapacity;
}

} // namespace

namespace {

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));

// One vector of sprite pixels merged by the rule of SpriteMergeTable for an opaque sprite pixel: it
// shows, unless the line's pixel is opaque and of a high plane while the sprite pixel is of a low sprite
// (palette and priority bits clear). Always inlined, so that each caller's instruction set decides how
// wide it runs.
template <typename Bytes>
[[gnu::always_inline]] inline bool MergeSpriteLanes(uint8_t* pixels, uint8_t* free, const uint8_t* row) {
    constexpr int kLanes = sizeof(Bytes);
    const Bytes zero = {};
    Bytes p, f, s;
    std::memcpy(&p, pixels, kLanes);
    std::memcpy(&f, free, kLanes);
    std::memcpy(&s, row, kLanes);
    const Bytes spriteOpaque = reinterpret_cast<Bytes>((s & 0x0F) != zero);
    const Bytes taken = reinterpret_cast<Bytes>(f == zero);
    const Bytes keepLine = reinterpret_cast<Bytes>((p & 0x80) != zero) &
                           reinterpret_cast<Bytes>((s & 0xC0) == zero) &
                           reinterpret_cast<Bytes>((p & 0x0F) != zero);
    const Bytes place = spriteOpaque & ~taken;
    const Bytes merged = (p & keepLine) | (s & ~keepLine);
    const Bytes outPixels = (merged & place) | (p & ~place);
    const Bytes outFree = f & ~place;
    std::memcpy(pixels, &outPixels, kLanes);
    std::memcpy(free, &outFree, kLanes);
    const Bytes collided = spriteOpaque & taken;
    uint64_t words[kLanes / 8];
    std::memcpy(words, &collided, kLanes);
    uint64_t any = 0;
    for (const uint64_t w : words)
        any |= w;
    return any != 0;
}

} // namespace

bool VdpMergeSpriteSixteen(uint8_t* pixels, uint8_t* free, const uint8_t* row) {
    return MergeSpriteLanes<Bytes16>(pixels, free, row);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] bool VdpMergeSpriteThirtyTwo(uint8_t* pixels, uint8_t* free, const uint8_t* row) {
    return MergeSpriteLanes<Bytes32>(pixels, free, row);
}
#endif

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
    // Position, size and link come from the table latched for the frame, pattern and x from the current
    // one.
    SpriteChain& c = chain;
    const int limit = entriesLeft < kChainCapacity ? entriesLeft : kChainCapacity;
    if (!c.valid || c.latched != latched || c.yMask != yMask || c.rowShift != rowShift ||
        c.entriesLimit != limit) {
        c = {true, latched, yMask, rowShift, limit, 0, {}};
        FollowChainFrom(0, vram);
        lineSprites.valid = false;
        snapshot.valid = false;
    }
    // The table bytes the chain came from: where they changed, the chain is followed afresh from there.
    if (!SnapshotHolds(vram)) {
        for (int k = 0; k < c.length; ++k) {
            if (HeadBytes(vram, c.at[k].headAddress) != c.at[k].headBytes) {
                FollowChainFrom(k, vram);
                lineSprites.valid = false;
            }
        }
        TakeSnapshot(vram);
    }
    if (!lineSprites.valid) SortChainByLine();
    // Between two sprites of the line, the walk passes the others: each clears the sprite that came
    // before and takes one entry from the limit. The last position of the chain, when it links to 0,
    // ends the walk before either.
    const auto passOthers = [&](int count) {
        if (count <= 0) return;
        previous = kNone;
        entriesLeft -= count;
    };
    const unsigned visible = lineY < kSpriteLines ? lineSprites.count[lineY] : 0;
    const uint8_t* positions = lineY < kSpriteLines ? lineSprites.position[lineY] : nullptr;
    int last = -1; // the chain position of the last sprite of the line walked
    bool ended = false;
    for (unsigned j = 0; j < visible; ++j) {
        const int k = positions[j];
        passOthers(k - last - 1);
        last = k;
        const ChainPosition& p = c.at[k];
        const unsigned entry = p.entry, size = p.size, link = p.link, rows = p.rows;
        const unsigned s = lineY - p.y; // the sprite's row on this line
        ended = true;                   // unless the walk goes on past this sprite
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
            uint8_t pixels[8 * kMaxSpriteCells + 32];
            ExpandSpriteRow(pixels, vram, first, columnStep, cells, attribute);
            const int shown = cells < cellsLeft ? cells : cellsLeft;
            std::memset(pixels + 8 * shown, 0, 32);
            collision |= MergeSpriteRow(t, pixels, 8 * shown, static_cast<int>(x) - 128, table);
        }
        --spritesLeft;
        cellsLeft -= cells;
        if (link == 0) break;
        previous = static_cast<int>(link);
        if (--entriesLeft <= 0) break;
        ended = false;
    }
    if (!ended && last < c.length - 1) {
        const int after = c.length - 1 - last;
        passOthers(c.at[c.length - 1].link == 0 ? after - 1 : after);
    }
    P.SpritesLeft = spritesLeft;
    P.SpriteCellsLeft = cellsLeft;
    P.SpriteEntriesLeft = entriesLeft;
    P.PreviousOnLine = previous;
    if (collision && !(VdpPortState.Status & kVdpStatusFrameIntOccurred))
        VdpPortState.Status |= kVdpStatusCollision;
}
