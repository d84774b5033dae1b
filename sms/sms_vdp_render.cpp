// The mode-4 line renderer of the Master System / Game Gear VDP, the end of each line with the Game
// Gear's border, and the palette converters.
#include <algorithm>
#include <array>
#include <cstring>

#include "common/picture.h"
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"

namespace {
constexpr uint32_t kVramMask = 0x3FFF;

// Bits 12-11 of a name-table entry as the byte to OR into each pixel, repeated over eight pixels.
constexpr uint64_t kTileAttributeMask[4] = {0, 0x1010101010101010ull, 0x4040404040404040ull,
                                            0x5050505050505050ull};

// Eight bytes and eight 16-bit lanes, for the sprite scan.
typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef int16_t Lanes16 __attribute__((vector_size(16)));

bool IsGameGear() {
    return SmsCurrentModel == SmsModel::GameGear;
}
bool NormalRenderMode() {
    return CurrentRenderMode == static_cast<uint8_t>(RenderMode::Normal);
}

// A plane byte as eight bytes holding its bits, leftmost pixel (bit 7) first.
constexpr std::array<uint64_t, 256> kPlaneExpand = [] {
    std::array<uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            table[b] |= static_cast<uint64_t>((b >> (7 - k)) & 1) << (8 * k);
    return table;
}();

// Every tile row of VRAM as eight colour bytes, leftmost first, kept with the four plane bytes it was
// decoded from: a row is decoded again only when VRAM no longer holds those bytes, whoever wrote them.
// All zero at the start, which is a true pair (four zero bytes decode to eight zero pixels).
constexpr int kTileRows = kSmsVramSize / 4;
uint32_t DecodedFrom[kTileRows];
uint64_t DecodedRows[kTileRows];

// Eight pixels of tile row index (VRAM address / 4) as eight colour bytes, leftmost first.
inline uint64_t DecodedRow(const uint8_t* vram, uint32_t index) {
    uint32_t planes;
    std::memcpy(&planes, vram + index * 4, 4);
    if (planes != DecodedFrom[index]) {
        DecodedFrom[index] = planes;
        DecodedRows[index] = kPlaneExpand[planes & 0xFF] | kPlaneExpand[(planes >> 8) & 0xFF] << 1 |
                             kPlaneExpand[(planes >> 16) & 0xFF] << 2 | kPlaneExpand[planes >> 24] << 3;
    }
    return DecodedRows[index];
}

// The same by address. Tile rows never cross the end of VRAM: a row starts at a multiple of 4 below 0x4000.
inline uint64_t DecodeRow(uint32_t address) {
    return DecodedRow(SmsVdpVram, (address & 0x3FFC) >> 2);
}

uint32_t BackgroundRowAddress(int r) {
    uint32_t address = SmsVdpLineState.NameTable + static_cast<uint32_t>(r >> 3) * 64;
    if (SmsGameSwitches.NameTableMask && !(SmsVdpRegisters.Registers[2] & 1)) address &= ~0x400u;
    return address;
}

// Bit b: byte b of an eight-byte mask is set (each byte all ones or all zeros).
inline uint32_t ByteMaskBits(uint64_t bytes) {
    return static_cast<uint32_t>(((bytes & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
}

// Merges a sprite's pixels into line pixels p[0], p[1], ... (each sprite pixel twice with zoom).
template <int kRepeat> void MergeSprite(uint8_t* p, const uint8_t* sprite) {
    uint64_t line[kRepeat];
    std::memcpy(line, p, 8 * kRepeat);
    uint64_t marks = 0;
    for (uint64_t word : line)
        marks |= word;
    if (!(marks & 0x8080808080808080ull)) {
        // No earlier sprite on these pixels: eight at a time as the priority table has them.
        if constexpr (kRepeat == 1) {
            uint64_t pixels;
            std::memcpy(&pixels, sprite, 8);
            line[0] = SmsMergeSpriteWord(line[0], pixels);
            std::memcpy(p, line, 8);
        } else {
            for (int i = 0; i < 8 * kRepeat; ++i)
                p[i] = SmsPriorityTable[sprite[i / kRepeat] << 8 | p[i]];
        }
        return;
    }
    for (int i = 0; i < 8 * kRepeat; ++i)
        SmsMergeSpritePixel(p[i], sprite[i / kRepeat]);
}

// The sprites on line y, in table order, at most wanted of them: eight at a time in 16-bit lanes, the
// row of the sprite that falls on this line and whether it is on the line (row below the height) or
// ends the table, each as a bit per sprite. Returns the count.
int FindLineSprites(const uint8_t* ys, int y, int height, int end, int wanted, uint8_t* onLine) {
    typedef uint16_t ULanes16 __attribute__((vector_size(16)));
    int found = 0;
    for (int group = 0; group < 64 && found < wanted; group += 8) {
        Bytes8 raw;
        std::memcpy(&raw, ys + group, 8);
        const Lanes16 yBytes = __builtin_convertvector(raw, Lanes16);
        const Lanes16 row = static_cast<int16_t>(y - 1) - yBytes + ((yBytes >= 0xF0) & 256);
        const Lanes16 hit = reinterpret_cast<const ULanes16&>(row) < static_cast<uint16_t>(height);
        const Lanes16 stop = yBytes == static_cast<int16_t>(end);
        uint64_t hits, stops;
        const Bytes8 hitBytes = __builtin_convertvector(hit, Bytes8);
        const Bytes8 stopBytes = __builtin_convertvector(stop, Bytes8);
        std::memcpy(&hits, &hitBytes, 8);
        std::memcpy(&stops, &stopBytes, 8);
        uint32_t onBits = ByteMaskBits(hits);
        const uint32_t stopBits = ByteMaskBits(stops);
        // Only the sprites before the first end byte count.
        if (stopBits) onBits &= (stopBits & -stopBits) - 1;
        for (; onBits && found < wanted; onBits &= onBits - 1)
            onLine[found++] = static_cast<uint8_t>(group + __builtin_ctz(onBits));
        if (stopBits) break;
    }
    return found;
}

// The lists of FindLineSprites by line, kept while the sprites' Y bytes and the height, end and limit
// they were found with stay the same: a line takes its list again when its generation is not the
// current one.
struct LineSpriteLists {
    uint8_t ys[64];
    int height = -1, end = -1, wanted = -1;
    uint32_t generation = 1;
    uint32_t lineGeneration[256] = {};
    uint8_t count[256];
    uint8_t sprites[256][64];
} SpriteLists;

const uint8_t* LineSprites(const uint8_t* ys, int y, int height, int end, int wanted, int& found) {
    LineSpriteLists& c = SpriteLists;
    if (std::memcmp(c.ys, ys, 64) != 0 || c.height != height || c.end != end || c.wanted != wanted) {
        std::memcpy(c.ys, ys, 64);
        c.height = height;
        c.end = end;
        c.wanted = wanted;
        if (++c.generation == 0) { // after 2^32 changes: every line's list is stale anyway
            std::memset(c.lineGeneration, 0, sizeof c.lineGeneration);
            c.generation = 1;
        }
    }
    const int line = y & 0xFF;
    if (c.lineGeneration[line] != c.generation) {
        c.count[line] = static_cast<uint8_t>(FindLineSprites(ys, y, height, end, wanted, c.sprites[line]));
        c.lineGeneration[line] = c.generation;
    }
    found = c.count[line];
    return c.sprites[line];
}

void DrawSprites(uint8_t* pixels, int y) {
    const uint8_t* vram = SmsVdpVram;
    const uint8_t* r = SmsVdpRegisters.Registers;
    const uint32_t table = SmsVdpLineState.SpriteTable;
    const int height = ((r[1] & 0x02) ? 16 : 8) << (r[1] & 0x01);
    const bool zoom = r[1] & 0x01;
    const int xOffset = ((r[0] & 0x08) ? -8 : 0) + ((IsGameGear() && NormalRenderMode()) ? 32 : 0);
    // First the sprites on this line, in table order: nine at most while the limit holds (the ninth
    // only flags the overflow), then their pixels.
    const int end = SmsMachineState.SmsActiveLines == 192 ? 0xD0 : 0x100; // a y byte that ends the table
    const int wanted = SMSSpriteLimitDisable == 0 ? 9 : 64;
    const uint32_t yTable = table & kVramMask;
    uint8_t wrapped[64];
    const uint8_t* ys = vram + yTable;
    if (yTable > kVramMask + 1 - 64) { // the table runs past the end of VRAM
        for (uint32_t n = 0; n < 64; ++n)
            wrapped[n] = vram[(yTable + n) & kVramMask];
        ys = wrapped;
    }
    int found = 0;
    const uint8_t* onLine = LineSprites(ys, y, height, end, wanted, found);
    for (int k = 0; k < found; ++k) {
        const int n = onLine[k];
        if (k == 8) {
            if (!(SmsVdpRegisters.Status & 0x80)) SmsVdpRegisters.Status |= 0x40;
            if (SMSSpriteLimitDisable == 0) break;
        }
        const int x = vram[(table + 128 + 2 * n) & kVramMask] + xOffset;
        int tile = vram[(table + 129 + 2 * n) & kVramMask];
        if (r[1] & 0x02) tile &= ~1;
        const int yByte = ys[n];
        const int first = yByte - (yByte >= 0xF0 ? 256 : 0) + 1;
        const int row = zoom ? (y - first) >> 1 : y - first;
        uint8_t sprite[8];
        const uint64_t decoded =
            DecodeRow(SmsVdpLineState.SpritePatterns + static_cast<uint32_t>(tile) * 32 + row * 4);
        std::memcpy(sprite, &decoded, 8);
        // Pixels left of the line are not drawn; on the right the record has room for every sprite.
        if (x >= 0) {
            if (zoom)
                MergeSprite<2>(pixels + x, sprite);
            else
                MergeSprite<1>(pixels + x, sprite);
        } else if (!zoom) {
            for (int i = -x; i < 8; ++i)
                SmsMergeSpritePixel(pixels[x + i], sprite[i]);
        } else {
            for (int i = -x; i < 16; ++i)
                SmsMergeSpritePixel(pixels[x + i], sprite[i >> 1]);
        }
    }
}

void CopyBorder(uint8_t* pixels, int from, int to, const uint8_t* source, int sourceFrom) {
    if (source)
        std::memcpy(pixels + from, source + sourceFrom, to - from);
    else
        std::memset(pixels + from, 0, to - from);
}

// The Game Gear's border on both sides of its window.
void DrawGgSides(LineRecord& record) {
    const uint8_t* source = SmsMachineState.SmsBorderSource;
    if (NormalRenderMode()) {
        CopyBorder(record.Pixels, 0, 80, source, 0);
        CopyBorder(record.Pixels, 240, 320, source, 240);
        record.Head = 40;
    } else {
        CopyBorder(record.Pixels, 0, 48, source, 32);
        CopyBorder(record.Pixels, 208, 256, source, 240);
        record.Head = 32;
    }
}

LineRecord* CurrentRecord() {
    if (LineBufferCursor < 0 || LineBufferCursor >= kLineBufferRecords) return nullptr;
    return &LineBuffer[LineBufferCursor];
}
} // namespace

namespace {
// Draws tiles whose name-table entries are read from consecutive columns by next(), one run without
// the wrap at column 32.
template <typename NextEntry>
inline uint8_t* DrawTiles(const uint8_t* vram, const uint32_t* rowOf, int tiles, uint8_t* target,
                          NextEntry next) {
    for (int t = 0; t < tiles; ++t, target += 8) {
        const uint32_t entry = next();
        uint64_t pixels = DecodedRow(vram, (entry & 0x1FFu) * 8 + rowOf[(entry >> 10) & 1]);
        if (entry & 0x200) pixels = __builtin_bswap64(pixels); // the horizontal flip
        pixels |= kTileAttributeMask[(entry >> 11) & 3];
        std::memcpy(target, &pixels, 8);
    }
    return target;
}
} // namespace

void SmsVdpDrawTileRow(uint32_t rowAddress, int firstColumn, int tiles, uint8_t* target) {
    const uint8_t* vram = SmsVdpVram;
    const uint32_t pixelRow = SmsVdpLineState.PixelRow;
    // The pixel row within a tile, without and with the vertical flip.
    const uint32_t rowOf[2] = {pixelRow & 7, 7 - (pixelRow & 7)};
    uint32_t column = static_cast<uint32_t>(firstColumn) & 31;
    if (rowAddress & 0x3F) { // never from the registers: a name-table row starts on a multiple of 64
        DrawTiles(vram, rowOf, tiles, target, [&] {
            const uint32_t entryAddress = rowAddress + column * 2;
            column = (column + 1) & 31;
            return static_cast<uint32_t>(vram[entryAddress & kVramMask] | vram[(entryAddress + 1) & kVramMask]
                                                                              << 8);
        });
        return;
    }
    // The row's 32 entries lie together in VRAM: the columns up to 31, then on from column 0.
    const uint8_t* names = vram + (rowAddress & kVramMask);
    while (tiles > 0) {
        const int run = std::min(tiles, static_cast<int>(32 - column));
        const uint8_t* entry = names + column * 2;
        target = DrawTiles(vram, rowOf, run, target, [&] {
            uint16_t value;
            std::memcpy(&value, entry, 2);
            entry += 2;
            return uint32_t{value};
        });
        tiles -= run;
        column = 0;
    }
}

namespace {
// ---- background rows kept between lines and frames
// What VRAM held when last looked at, and when each 256-byte block of it last changed (in changes
// seen). Data-port writes report themselves; any other change (a state load, a test, the start-up) is
// found by comparing VRAM with this copy at the start of every frame, and before every line drawn
// outside a frame.
constexpr int kVramBlockShift = 8;
constexpr int kVramBlocks = kSmsVramSize >> kVramBlockShift;
uint8_t VramSeen[kSmsVramSize];
uint64_t VramChanges = 1;
uint64_t BlockChangedAt[kVramBlocks];
bool VramWatched = false;

void CheckVram() {
    const uint8_t* vram = SmsVdpVram;
    if (!vram) return;
    for (int b = 0; b < kVramBlocks; ++b) {
        const size_t at = static_cast<size_t>(b) << kVramBlockShift;
        if (std::memcmp(vram + at, VramSeen + at, size_t{1} << kVramBlockShift) != 0) {
            std::memcpy(VramSeen + at, vram + at, size_t{1} << kVramBlockShift);
            BlockChangedAt[b] = ++VramChanges;
        }
    }
}

// One name-table row drawn at one pixel row, all 32 columns in order, with the VRAM blocks it was
// drawn from; it stays good while none of them changes. By name-table row and pixel row.
struct KeptRow {
    uint32_t rowAddress;
    uint32_t pixelRow;
    uint64_t checkedAt; // VramChanges when last known good
    uint64_t blocks;    // never 0 for a kept row (its name-table block): 0 is an empty slot
    uint8_t pixels[256];
};
KeptRow KeptRows[32 * 8];

const uint8_t* KeptBackground(uint32_t rowAddress, uint32_t pixelRow) {
    KeptRow& k = KeptRows[(rowAddress >> 6 & 31) << 3 | pixelRow];
    if (k.blocks && k.rowAddress == rowAddress && k.pixelRow == pixelRow) {
        if (k.checkedAt == VramChanges) return k.pixels;
        bool good = true;
        for (uint64_t left = k.blocks; left && good; left &= left - 1)
            good = BlockChangedAt[__builtin_ctzll(left)] <= k.checkedAt;
        if (good) {
            k.checkedAt = VramChanges;
            return k.pixels;
        }
    }
    const uint8_t* vram = SmsVdpVram;
    const uint32_t rowOf[2] = {pixelRow, 7 - pixelRow};
    const uint8_t* names = vram + rowAddress;
    uint64_t blocks = uint64_t{1} << (rowAddress >> kVramBlockShift);
    for (int column = 0; column < 32; ++column) {
        uint16_t entry;
        std::memcpy(&entry, names + column * 2, 2);
        const uint32_t index = (entry & 0x1FFu) * 8 + rowOf[(entry >> 10) & 1];
        blocks |= uint64_t{1} << ((index * 4) >> kVramBlockShift);
        uint64_t pixels = DecodedRow(vram, index);
        if (entry & 0x200) pixels = __builtin_bswap64(pixels); // the horizontal flip
        pixels |= kTileAttributeMask[(entry >> 11) & 3];
        std::memcpy(k.pixels + column * 8, &pixels, 8);
    }
    k.rowAddress = rowAddress;
    k.pixelRow = pixelRow;
    k.checkedAt = VramChanges;
    k.blocks = blocks;
    return k.pixels;
}

// SmsVdpDrawTileRow with the line's pixel row, from a kept row where the name-table row lies on its
// 64-byte boundary inside VRAM (always, from the registers).
void DrawBackground(uint32_t rowAddress, int firstColumn, int tiles, uint8_t* target) {
    if ((rowAddress & 0x3F) || rowAddress > kVramMask) {
        SmsVdpDrawTileRow(rowAddress, firstColumn, tiles, target);
        return;
    }
    const uint8_t* row = KeptBackground(rowAddress, SmsVdpLineState.PixelRow & 7u);
    const int column = firstColumn & 31;
    const int first = std::min(tiles, 32 - column);
    std::memcpy(target, row + column * 8, static_cast<size_t>(first) * 8);
    if (tiles > first) std::memcpy(target + first * 8, row, static_cast<size_t>(tiles - first) * 8);
}
} // namespace

void SmsVdpWatchVram(bool on) {
    if (on) CheckVram();
    VramWatched = on;
}

void SmsVdpNoteVramWrite(uint32_t address, uint8_t value) {
    address &= kVramMask;
    if (VramSeen[address] == value) return;
    VramSeen[address] = value;
    BlockChangedAt[address >> kVramBlockShift] = ++VramChanges;
}

void SmsVdpRenderLine() {
    if (SmsVdpCurrentMode != SmsVdpMode::Mode4) {
        TmsRenderLine();
        return;
    }
    SmsVdpLineStateRecord& ls = SmsVdpLineState;
    const int y = ls.CurrentLine;
    const uint8_t* r = SmsVdpRegisters.Registers;
    if (IsGameGear()) {
        ls.DisplayState &= static_cast<uint8_t>(~4);
        if (y < 24 || y >= 168) {
            ls.DisplayState |= 4;
            return;
        }
    }
    if (!(r[1] & 0x40)) {
        ls.DisplayState = 1;
        return;
    }
    ls.DisplayState = ls.DisplayState == 1 ? 2 : 0;
    LineRecord* record = CurrentRecord();
    if (!record) return;
    if (!VramWatched) CheckVram();

    int row = ls.LatchedVScroll + y;
    if (SmsMachineState.SmsActiveLines == 192 && row >= 224) row -= 224;
    row &= 0xFF;
    const int h = ((r[0] & 0x40) && y < 16) ? 0 : r[8];
    uint8_t* target = record->Pixels + ((IsGameGear() && NormalRenderMode()) ? 32 : 0);
    const int fine = h & 7;
    std::memset(target, SmsBackdropIndex(), fine);
    const int column = (32 - (h >> 3)) & 31;
    ls.PixelRow = static_cast<uint8_t>(row & 7);
    if (r[0] & 0x80) {
        DrawBackground(BackgroundRowAddress(row), column, 24, target + fine);
        ls.PixelRow = static_cast<uint8_t>(y & 7);
        DrawBackground(BackgroundRowAddress(y & 0xFF), column + 24, 8, target + fine + 192);
    } else {
        DrawBackground(BackgroundRowAddress(row), column, 32, target + fine);
    }
    DrawSprites(record->Pixels, y);

    if (IsGameGear()) {
        DrawGgSides(*record);
    } else {
        if (r[0] & 0x20) std::memset(record->Pixels, SmsBackdropIndex(), 8);
        record->Head = 32;
    }
}

void SmsVdpEndLine() {
    const SmsVdpLineStateRecord& ls = SmsVdpLineState;
    LineRecord* record = CurrentRecord();
    if (record && !((SmsVdpRegisters.Registers[1] & 0x40) && ls.DisplayState == 0)) {
        const bool mode4 = SmsVdpCurrentMode == SmsVdpMode::Mode4;
        const uint8_t backdrop = mode4 ? SmsBackdropIndex() : 0;
        if (!IsGameGear()) {
            record->Head = 32;
            std::memset(record->Pixels, backdrop, sizeof record->Pixels);
        } else {
            const uint8_t* source = SmsMachineState.SmsBorderSource;
            const bool normal = NormalRenderMode();
            const int left = normal ? 0 : 32;
            const int width = normal ? 320 : 256;
            CopyBorder(record->Pixels, 0, width, source, left);
            if (!(ls.DisplayState & 4)) std::memset(record->Pixels + (normal ? 80 : 48), backdrop, 160);
            record->Head = normal ? 40 : 32;
        }
    }
    ++LinePaletteCursor;
    ++LineBufferCursor;
    if (SmsMachineState.SmsBorderSource) SmsMachineState.SmsBorderSource += 320;
}

uint32_t SmsColourFromByte(uint8_t v) {
    const uint32_t red = v & 3, green = (v >> 2) & 3, blue = (v >> 4) & 3;
    if (DisplayFormat == static_cast<uint8_t>(SurfaceFormat::Rgb555))
        return red << 13 | green << 8 | blue << 3;
    return red << 14 | green << 9 | blue << 3;
}

uint32_t SmsColourFromGgWord(uint16_t v) {
    const uint32_t red = v & 0xF, green = (v >> 4) & 0xF, blue = (v >> 8) & 0xF;
    if (DisplayFormat == static_cast<uint8_t>(SurfaceFormat::Rgb555))
        return red << 11 | green << 6 | blue << 1;
    return red << 12 | green << 7 | blue << 1;
}

void SmsStoreColour(int entry, uint32_t colour) {
    if (SmsVdpRegisters.ActiveLine != 0xFF && !(SkipRender & 1)) {
        if (LinePaletteCursor < 0 || LinePaletteCursor >= kFrameLines) return;
        uint32_t* record = LinePaletteChanges[LinePaletteCursor];
        record[0] |= kLinePaletteRecordFlag;
        record[entry] = (colour & 0xFFFF) | kLinePaletteEntryFlag;
        return;
    }
    VdpStoreColour(static_cast<unsigned>(entry), colour);
}

void SmsVdpConvertColour(int i) {
    i &= 31;
    if (SmsVdpCram[i] == SmsVdpCramShadow[i]) return;
    SmsVdpCramShadow[i] = SmsVdpCram[i];
    SmsStoreColour(i, SmsColourFromByte(SmsVdpCram[i]));
}

void SmsVdpConvertGgColour(int o) {
    o &= 62;
    if (SmsVdpCram[o] == SmsVdpCramShadow[o] && SmsVdpCram[o + 1] == SmsVdpCramShadow[o + 1]) return;
    SmsVdpCramShadow[o] = SmsVdpCram[o];
    SmsVdpCramShadow[o + 1] = SmsVdpCram[o + 1];
    SmsStoreColour(o / 2, SmsColourFromGgWord(static_cast<uint16_t>(SmsVdpCram[o] | SmsVdpCram[o + 1] << 8)));
}
