// The VDP's line renderer: planes B and A with their scroll modes, the window, the plane merge and the
// left-column blank, the head word, and the ends of lines and the border lines around a short display.
// Pixels are 8-bit colour indices; the host turns them into colours through the colour table.
#include <bit>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "common/byte_order.h"
#include "common/host_cpu.h"
#include "common/picture.h"
#include "common/shared_state.h"
#include "genesis/gen_tables.h"
#include "genesis/vdp.h"
#include "genesis/vdp_render_internal.h"

namespace {

VdpRenderParamsRecord& P = VdpRenderParams;

constexpr uint8_t kFree = 0x0F; // occupancy: no opaque sprite pixel at this position yet
constexpr uint16_t kVflip = 0x1000;

void ResetSpriteLimits() {
    const bool h40 = P.CellsPerLine == 40;
    P.SpritesLeft = h40 ? 20 : 16;
    P.SpriteCellsLeft = h40 ? 40 : 32;
    P.SpriteEntriesLeft = h40 ? 80 : 64;
}

bool Interlaced() {
    return (VdpInterlaceMode2 & 1) != 0;
}

// Head word and blank pixels for a record; an index outside LineBuffer writes nothing.
void BlankRecord(int index, uint32_t head) {
    if (index < 0 || index >= kLineBufferRecords) return;
    LineBuffer[index].Head = head;
    std::memset(LineBuffer[index].Pixels, 0, sizeof LineBuffer[index].Pixels);
}

// Window cells first to last - 1 of display line `line`, at x = 8 x cell; the window is not scrolled.
void DrawWindowCells(uint8_t* layer, int width, int first, int last, unsigned line) {
    const VdpCellRun run = {P.WindowBase + 2u * (line >> 3) * static_cast<unsigned>(P.WindowRowCells), 0x7F,
                            line & 7};
    VdpDrawCells(layer, width, 8 * first, static_cast<unsigned>(first), last - first, run, kNormalCells);
}

} // namespace

bool VdpCursorTarget(VdpLineTarget& target) {
    const int cursor = LineBufferCursor;
    if (cursor < 0 || cursor + 1 >= kLineBufferRecords) return false;
    target.record = &LineBuffer[cursor];
    target.pixels = LineBuffer[cursor].Pixels;
    target.aLayer = LineBuffer[cursor + 1].Pixels;
    target.width = P.CellsPerLine == 40 ? 320 : 256;
    return true;
}

VdpCellRun VdpPlaneRun(uint32_t base, uint16_t v, uint32_t heightMask, const VdpCellShape& shape) {
    const uint32_t row = (v & heightMask) >> shape.rowShift;
    return {base + 2u * row * static_cast<uint32_t>(P.PlaneRowCells),
            static_cast<unsigned>(P.PlaneColumns) - 1, v & ((1u << shape.rowShift) - 1)};
}

namespace {

// What the top five bits of a name-table entry (priority, palette, vertical and horizontal flip) ask of
// a cell: the attribute mask in all eight bytes, for a mirrored cell all ones in `hflip`, which picks
// the pixels in reverse order, and the XOR that turns a pattern row's offset into that of the mirrored
// row.
struct CellKind {
    uint64_t mask;
    uint64_t hflip;
    uint64_t rowXor;  // as wide as the offsets it changes, which then need no widening
    uint64_t padding; // a power-of-two size makes the index a shift
};
static_assert(sizeof(CellKind) == 32);

// The kinds of one cell shape; rebuilt whenever the attribute masks of VdpRenderParams differ from the
// ones they were made of.
template <unsigned RowShift> struct CellKinds {
    uint64_t madeOf = 0;
    bool made = false;
    CellKind kind[32];

    const CellKind* Current() {
        uint64_t masks;
        std::memcpy(&masks, P.AttributeMasks, 8);
        if (!made || masks != madeOf) {
            made = true;
            madeOf = masks;
            for (unsigned k = 0; k < 32; ++k) {
                const bool hflip = k & 1, vflip = k & 2;
                kind[k].mask = P.AttributeMasks[k >> 2] * 0x0101010101010101ull;
                kind[k].hflip = hflip ? ~0ull : 0;
                kind[k].rowXor = vflip ? 4 * ((1u << RowShift) - 1) : 0;
                kind[k].padding = 0;
            }
        }
        return kind;
    }
};

template <unsigned RowShift> const CellKind* KindsOfShape() {
    static CellKinds<RowShift> kinds;
    return kinds.Current();
}

// The eight layer pixels of the cell of name-table entry `entry`, pattern row offset `rowOffset`
// (before vertical flip), as one 64-bit word: the pattern row expanded, reversed for a mirrored cell, and
// one AND with the attribute's mask in all eight bytes.
template <unsigned PatternShift, unsigned PatternMask>
[[gnu::always_inline]] inline uint64_t CellPixels(const CellKind* kind, const uint8_t* vram,
                                                  uint64_t rowOffset, unsigned entry) {
    static_assert(std::endian::native == std::endian::little);
    // The highest pattern row of the highest pattern lies inside VRAM: no wrap is needed.
    static_assert(((PatternMask << PatternShift) + (1u << PatternShift)) <= 0x10000);
    const CellKind& k = kind[entry >> 11];
    const size_t offset = ((entry & PatternMask) << PatternShift) + (rowOffset ^ k.rowXor);
    uint32_t pattern;
    std::memcpy(&pattern, &vram[offset], 4);
    const uint64_t pixels = VdpExpandPatternRow(pattern);
    const uint64_t mirrored = __builtin_bswap64(pixels);
    return (pixels ^ ((pixels ^ mirrored) & k.hflip)) & k.mask;
}

// A cell's pixels at x, of which only those inside the line are kept.
inline void StoreCell(uint8_t* layer, int width, int x, uint64_t pixels) {
    if (x >= 0 && x + 8 <= width) {
        std::memcpy(layer + x, &pixels, 8);
        return;
    }
    if (x <= -8 || x >= width) return;
    uint8_t cell[8];
    std::memcpy(cell, &pixels, 8);
    const int from = x < 0 ? -x : 0;
    const int to = x + 8 > width ? width - x : 8;
    std::memcpy(layer + x + from, cell + from, static_cast<size_t>(to - from));
}

#if defined(__x86_64__) || defined(__i386__)
// `cells` (a multiple of four) whole cells from the name-table entries at `entry` on, four at a time as
// CellPixels makes them one by one: the pattern rows are fetched one by one, then widened, mirrored and
// masked together. Each cell takes eight bytes of a 32-byte vector; what an entry asks of its cell comes
// from its high byte, spread over the cell's bytes: bits 7-5 pick the attribute mask and bit 3 mirrors
// the cell, by a byte shuffle whose indices then count down. Bit 4, the vertical flip, turns the
// pattern row in the fetch.
template <unsigned RowShift, unsigned PatternShift, unsigned PatternMask>
[[gnu::target("avx2")]] void DrawCellsFour(uint8_t* out, const uint8_t* vram, const uint8_t* entry, int cells,
                                           uint64_t rowOffset) {
    constexpr uint32_t kTurnedRow = 4 * ((1u << RowShift) - 1);
    const __m256i masks =
        _mm256_broadcastsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(P.AttributeMasks)));
    // Within each 128-bit half: the first byte of each cell's 64-bit lane, and the pixels in order.
    const __m256i headByte = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0,
                                              0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8);
    const __m256i inOrder = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3,
                                             4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m256i seven = _mm256_set1_epi8(7), mirror = _mm256_set1_epi8(8);
    const __m256i top = _mm256_set1_epi8(static_cast<char>(0xF0));
    for (int i = 0; i < cells; i += 4, entry += 8, out += 32) {
        uint32_t row[4];
        for (int c = 0; c < 4; ++c) {
            const unsigned e = static_cast<unsigned>(entry[2 * c]) << 8 | entry[2 * c + 1];
            const uint64_t turn = (e & 0x1000) ? kTurnedRow : 0;
            std::memcpy(&row[c], &vram[((e & PatternMask) << PatternShift) + (rowOffset ^ turn)], 4);
        }
        const __m128i patterns = _mm_setr_epi32(static_cast<int>(row[0]), static_cast<int>(row[1]),
                                                static_cast<int>(row[2]), static_cast<int>(row[3]));
        // Each pattern byte's high nibble is its left pixel.
        const __m128i left = _mm_and_si128(_mm_srli_epi16(patterns, 4), nibble);
        const __m128i right = _mm_and_si128(patterns, nibble);
        const __m256i pixels =
            _mm256_set_m128i(_mm_unpackhi_epi8(left, right), _mm_unpacklo_epi8(left, right));
        const __m256i heads = _mm256_shuffle_epi8(
            _mm256_cvtepu16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(entry))), headByte);
        const __m256i mask = _mm256_shuffle_epi8(masks, _mm256_and_si256(_mm256_srli_epi16(heads, 5), seven));
        const __m256i mirrored = _mm256_cmpeq_epi8(_mm256_and_si256(heads, mirror), mirror);
        const __m256i shown =
            _mm256_shuffle_epi8(pixels, _mm256_xor_si256(inOrder, _mm256_and_si256(mirrored, seven)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_and_si256(_mm256_or_si256(shown, top), mask));
    }
}
#endif

// Cells of one shape, each made by CellPixels and stored at once. Inside the line the name-table
// entries are read through a pointer for as long as the columns neither wrap at the plane's width nor
// at the end of VRAM; `wide` draws them four at a time (only where the host has AVX2).
template <unsigned RowShift, unsigned PatternShift, unsigned PatternMask>
void DrawCellsOfShape(uint8_t* layer, int width, int x, unsigned column, int cells, const VdpCellRun& run,
                      bool wide) {
    const CellKind* const kind = KindsOfShape<RowShift>();
    const uint8_t* const vram = Vram;
    const unsigned columnMask = run.columnMask;
    const uint32_t rowBase = run.rowBase;
    const uint64_t rowOffset = 4 * run.patternRow;
    const auto cellOf = [&](unsigned entry) {
        return CellPixels<PatternShift, PatternMask>(kind, vram, rowOffset, entry);
    };
    const auto cellAt = [&](unsigned c) { return cellOf(ReadBe16(&vram[(rowBase + 2 * c) & 0xFFFE])); };
    // The partly visible cell at either edge keeps only its pixels inside the line.
    const auto edgeCell = [&](unsigned c) {
        if (x <= -8 || x >= width) return;
        StoreCell(layer, width, x, cellAt(c));
    };
    int i = 0;
    for (; i < cells && x < 0; ++i, x += 8, column = (column + 1) & columnMask)
        edgeCell(column);
    // The cells wholly inside the line, without edge tests.
    int inside = (width - x) / 8;
    if (inside > cells - i) inside = cells - i;
    uint8_t* out = layer + x;
    i += inside;
    x += 8 * inside;
    while (inside > 0) {
        // A stretch of columns whose entries lie one after the other in VRAM.
        const uint32_t address = (rowBase + 2 * column) & 0xFFFE;
        int run = static_cast<int>(columnMask - column) + 1;
        const int toVramEnd = static_cast<int>((0x10000 - address) / 2);
        if (run > toVramEnd) run = toVramEnd;
        if (run > inside) run = inside;
        const uint8_t* entry = &vram[address];
        const uint8_t* const end = entry + 2 * run;
#if defined(__x86_64__) || defined(__i386__)
        if (wide) {
            const int four = run & ~3;
            DrawCellsFour<RowShift, PatternShift, PatternMask>(out, vram, entry, four, rowOffset);
            entry += 2 * four;
            out += 8 * four;
        }
#else
        (void)wide;
#endif
#pragma GCC unroll 8
        for (; entry != end; entry += 2, out += 8) {
            const uint64_t pixels = cellOf(static_cast<unsigned>(entry[0]) << 8 | entry[1]);
            std::memcpy(out, &pixels, 8);
        }
        inside -= run;
        column = (column + static_cast<unsigned>(run)) & columnMask;
    }
    for (; i < cells; ++i, x += 8, column = (column + 1) & columnMask)
        edgeCell(column);
}

// Two-cell vertical scroll: pairs of cells from 16 pixels left of the line, each pair scrolled by its
// VSRAM pair (plane A the even word, plane B the odd one); the partly visible pair at the left edge
// repeats pair 0. Each pair takes its own name-table row and pattern row; the cells are made as the
// other plane rows make them.
void DrawTwoCellColumns(uint8_t* layer, int width, uint16_t h, uint32_t base, unsigned vsramWord,
                        unsigned line) {
    const CellKind* const kind = KindsOfShape<kNormalCells.rowShift>();
    // The plane's shape in locals: stores into the layer would otherwise reload them for every pair.
    const uint8_t* const vram = Vram;
    const uint8_t* const vsram = Vsram;
    const unsigned mask = static_cast<unsigned>(P.PlaneColumns) - 1;
    const uint32_t heightMask = P.PlaneHeightMask;
    const uint32_t rowBytes = 2u * static_cast<uint32_t>(P.PlaneRowCells);
    const unsigned first = (0u - 2u * (h >> 4) - 2u) & mask;
    const int x0 = (h & 15) - 16; // from -16 to -1
    const int pairs = width / 16 + 1;
    for (int j = 0; j < pairs; ++j) {
        // Pair 0 repeats VSRAM pair 0; pair j > 0 takes VSRAM pair j - 1.
        const unsigned p = j == 0 ? 0 : static_cast<unsigned>(j) - 1;
        const uint16_t v = static_cast<uint16_t>(ReadBe16(&vsram[4 * p + 2 * vsramWord]) + line);
        // The run of VdpPlaneRun for this pair's row.
        const uint32_t rowBase = base + ((v & heightMask) >> kNormalCells.rowShift) * rowBytes;
        const uint64_t rowOffset = 4 * (v & 7u);
        const unsigned column = (first + 2 * static_cast<unsigned>(j)) & mask;
        const unsigned e0 = ReadBe16(&vram[(rowBase + 2 * column) & 0xFFFE]);
        const unsigned e1 = ReadBe16(&vram[(rowBase + 2 * ((column + 1) & mask)) & 0xFFFE]);
        const uint64_t left =
            CellPixels<kNormalCells.patternShift, kNormalCells.patternMask>(kind, vram, rowOffset, e0);
        const uint64_t right =
            CellPixels<kNormalCells.patternShift, kNormalCells.patternMask>(kind, vram, rowOffset, e1);
        const int x = x0 + 16 * j;
        // The first pair starts left of the line and the last one runs past its end; those between lie
        // wholly inside.
        if (j > 0 && j < pairs - 1) {
            std::memcpy(layer + x, &left, 8);
            std::memcpy(layer + x + 8, &right, 8);
        } else {
            StoreCell(layer, width, x, left);
            StoreCell(layer, width, x + 8, right);
        }
    }
}

} // namespace

namespace {
void DrawCells(uint8_t* layer, int width, int x, unsigned column, int cells, const VdpCellRun& run,
               const VdpCellShape& shape, bool wide) {
    if (shape.rowShift == kNormalCells.rowShift)
        DrawCellsOfShape<kNormalCells.rowShift, kNormalCells.patternShift, kNormalCells.patternMask>(
            layer, width, x, column, cells, run, wide);
    else
        DrawCellsOfShape<kInterlaceCells.rowShift, kInterlaceCells.patternShift, kInterlaceCells.patternMask>(
            layer, width, x, column, cells, run, wide);
}
} // namespace

void VdpDrawCells(uint8_t* layer, int width, int x, unsigned column, int cells, const VdpCellRun& run,
                  const VdpCellShape& shape) {
    DrawCells(layer, width, x, column, cells, run, shape, VdpHostHasAvx2());
}
void VdpDrawCellsOneByOne(uint8_t* layer, int width, int x, unsigned column, int cells, const VdpCellRun& run,
                          const VdpCellShape& shape) {
    DrawCells(layer, width, x, column, cells, run, shape, false);
}

void VdpDrawPlaneRow(uint8_t* layer, int width, uint16_t v, uint16_t h, uint32_t base, uint32_t heightMask,
                     const VdpCellShape& shape) {
    const VdpCellRun run = VdpPlaneRun(base, v, heightMask, shape);
    const unsigned column = (0u - (h >> 3) - 1u) & run.columnMask;
    VdpDrawCells(layer, width, (h & 7) - 8, column, width / 8 + 1, run, shape);
}

void VdpHScrollWords(unsigned line, uint16_t& hA, uint16_t& hB) {
    static constexpr unsigned kEntryMask[4] = {0, 7, 0xF8, 0xFFFF};
    const uint32_t a = (P.HScrollBase + 4 * (line & kEntryMask[VdpRegisters[11] & 3])) & 0xFFFC;
    hA = ReadBe16(&Vram[a]);
    hB = ReadBe16(&Vram[a + 2]);
}

namespace {

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));

// Merges `width` pixels (a multiple of the vector size), a vector at a time, with the rule of
// PlaneMergeTable spelt out lane by lane: the pixel of the higher-priority plane shows when opaque, else
// the other; equal priorities favour plane A. The bank bits are 0x80 where both planes are high or a
// high pixel is opaque, 0x40 where the priorities differ and the high pixel is transparent; a
// transparent result keeps only them. The masks are kept as "transparent" and "high" lanes, which is
// what the byte comparisons give. Always inlined, so that each caller's instruction set decides how
// wide it runs.
template <typename Bytes>
[[gnu::always_inline]] inline void MergePlaneLanes(uint8_t* pixels, uint8_t* aLayer, int width) {
    constexpr int kLanes = sizeof(Bytes);
    const Bytes zero = {}, priority = zero + 0x40, colour = zero + 0x0F, free = zero + kFree;
    for (int x = 0; x < width; x += kLanes) {
        Bytes a, b;
        std::memcpy(&a, aLayer + x, kLanes);
        std::memcpy(&b, pixels + x, kLanes);
        const Bytes aClear = reinterpret_cast<Bytes>((a & colour) == zero);
        const Bytes bClear = reinterpret_cast<Bytes>((b & colour) == zero);
        const Bytes aHigh = reinterpret_cast<Bytes>((a & priority) == priority);
        const Bytes bHigh = reinterpret_cast<Bytes>((b & priority) == priority);
        const Bytes onlyB = bHigh & ~aHigh;
        const Bytes takeB = (onlyB & ~bClear) | (aClear & ~onlyB);
        const Bytes shown = a ^ ((a ^ b) & takeB);
        const Bytes shownClear = reinterpret_cast<Bytes>((shown & colour) == zero);
        const Bytes highOpaque = (aHigh & ~aClear) | (bHigh & ~bClear);
        const Bytes bank80 = (aHigh & bHigh) | highOpaque;
        const Bytes bank40 = (aHigh ^ bHigh) & ~highOpaque;
        const Bytes merged = ((shown & 0x3F) & ~shownClear) | (bank80 & 0x80) | (bank40 & 0x40);
        std::memcpy(pixels + x, &merged, kLanes);
        std::memcpy(aLayer + x, &free, kLanes);
    }
}

} // namespace

void VdpMergePlanesSixteen(uint8_t* pixels, uint8_t* aLayer, int width) {
    MergePlaneLanes<Bytes16>(pixels, aLayer, width);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void VdpMergePlanesThirtyTwo(uint8_t* pixels, uint8_t* aLayer, int width) {
    const int wide = width & ~31;
    MergePlaneLanes<Bytes32>(pixels, aLayer, wide);
    MergePlaneLanes<Bytes16>(pixels + wide, aLayer + wide, width - wide);
}
#endif

const bool VdpAvx2 = HostCpuHasAvx2();

void VdpMergePlanes(uint8_t* pixels, uint8_t* aLayer, int width) {
#if defined(__x86_64__) || defined(__i386__)
    if (VdpHostHasAvx2()) return VdpMergePlanesThirtyTwo(pixels, aLayer, width);
#endif
    VdpMergePlanesSixteen(pixels, aLayer, width);
}

void VdpFinishLine(const VdpLineTarget& t, unsigned lineY, unsigned yMask, const VdpCellShape& shape) {
    uint8_t* pixels = t.pixels;
    uint8_t* a = t.aLayer;
    VdpMergePlanes(pixels, a, t.width);
    // The blanked left column shows the backdrop, and its positions count as taken for the sprites.
    if (VdpRegisters[0] & 0x20) {
        std::memset(pixels, 0, 8);
        std::memset(a, 0, 8);
    }
    VdpDrawSprites(t, lineY, yMask, shape);
    t.record->Head = static_cast<uint32_t>(P.CellsPerLine) | ((VdpRegisters[12] & 0x08) ? 0x80u : 0u);
}

void VdpRenderLine() {
    ResetSpriteLimits();
    if (!(VdpRegisters[1] & 0x40)) {
        P.DisplayState = 1;
        return;
    }
    P.DisplayState = P.DisplayState == 1 ? 2 : 0;
    if (Interlaced()) {
        VdpRenderInterlaceLine(0);
        ++LineBufferCursor;
        ResetSpriteLimits();
        VdpRenderInterlaceLine(1);
        --LineBufferCursor;
        return;
    }
    VdpLineTarget t;
    if (!VdpCursorTarget(t)) return;
    const unsigned line = static_cast<unsigned>(P.RenderLine);
    const int cells = t.width / 8;
    uint16_t hA, hB;
    VdpHScrollWords(line, hA, hB);
    const bool twoCell = (VdpRegisters[11] & 0x04) != 0;

    if (twoCell) {
        DrawTwoCellColumns(t.pixels, t.width, hB, P.PlaneBBase, 1, line);
    } else {
        const uint16_t v = static_cast<uint16_t>(ReadBe16(&Vsram[2]) + line);
        VdpDrawPlaneRow(t.pixels, t.width, v, hB, P.PlaneBBase, P.PlaneHeightMask, kNormalCells);
    }

    int first = 0, last = 0; // window cell columns on this line
    if (P.WindowTop <= P.RenderLine && P.RenderLine < P.WindowBottom) {
        last = cells;
    } else if (P.WindowRight > 0 && P.WindowLeft < cells) {
        first = P.WindowLeft < 0 ? 0 : P.WindowLeft;
        last = P.WindowRight > cells ? cells : P.WindowRight;
    }
    if (first > 0 || last < cells) {
        if (twoCell) {
            DrawTwoCellColumns(t.aLayer, t.width, hA, P.PlaneABase, 0, line);
        } else {
            const uint16_t v = static_cast<uint16_t>(ReadBe16(&Vsram[0]) + line);
            VdpDrawPlaneRow(t.aLayer, t.width, v, hA, P.PlaneABase, P.PlaneHeightMask, kNormalCells);
        }
    }
    if (last > first) DrawWindowCells(t.aLayer, t.width, first, last, line);

    VdpFinishLine(t, line + 128, 0x1FF, kNormalCells);
}

void VdpEndLine() {
    const bool interlaced = Interlaced();
    if (!(VdpRegisters[1] & 0x40) || P.DisplayState == 1 || P.DisplayState == 2) {
        BlankRecord(LineBufferCursor, 40);
        if (interlaced) BlankRecord(LineBufferCursor + 1, 40);
    }
    ++LinePaletteCursor;
    LineBufferCursor += interlaced ? 2 : 1;
}

void VdpWriteBorderLines() {
    if (SkipRender & 1) return;
    const int records = Interlaced() ? 16 : 8;
    for (int i = 0; i < records; ++i)
        BlankRecord(LineBufferCursor + i, 0);
    LineBufferCursor += records;
    // Border lines show no palette changes: their records are not applied.
    for (int i = 0; i < 8; ++i) {
        const int record = LinePaletteCursor + i;
        if (record >= 0 && record < kFrameLines) LinePaletteChanges[record][0] &= ~kLinePaletteFlagMask;
    }
    LinePaletteCursor += 8;
}
