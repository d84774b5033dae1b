// The stamp unit: draws a rotated and scaled picture of stamps into a cell-ordered image buffer, all in
// Word RAM's 2M layout. Every address wraps within Word RAM, so no register value reaches outside it.
#include "cpu68k/m68k.h"
#include "segacd/scd_machine.h"

namespace {

// StampRender draws the whole picture in one call. For each output line, four words of the trace
// table give a start point and a step per pixel; FetchPixel turns a point into a map entry and
// then a 4-bit stamp pixel, and PutPixel merges it into a row of eight pixels. Map, stamps, trace
// table and image buffer share one RAM, so a buffer laid over the others changes what later pixels
// read.
constexpr uint32_t kWordRamMask = kWordRam2MBytes - 1;

uint16_t Word(const uint8_t* ram, uint32_t address) {
    address &= kWordRamMask & ~1u;
    return static_cast<uint16_t>((ram[address] << 8) | ram[address + 1]);
}

uint32_t LoadRow(const uint8_t* ram, uint32_t address) {
    address &= kWordRamMask & ~3u;
    return (uint32_t{ram[address]} << 24) | (uint32_t{ram[address + 1]} << 16) |
           (uint32_t{ram[address + 2]} << 8) | ram[address + 3];
}

void StoreRow(uint8_t* ram, uint32_t address, uint32_t row) {
    address &= kWordRamMask & ~3u;
    ram[address] = static_cast<uint8_t>(row >> 24);
    ram[address + 1] = static_cast<uint8_t>(row >> 16);
    ram[address + 2] = static_cast<uint8_t>(row >> 8);
    ram[address + 3] = static_cast<uint8_t>(row);
}

struct StampMap {
    uint32_t base;
    uint32_t size;       // stamp size in pixels, 16 or 32
    uint32_t sizeShift;  // 4 or 5
    uint32_t columnStep; // bytes between the stamp's cell columns: 64 or 128
    uint32_t perRow;     // stamps per map row (and column)
    bool repeat;
};

StampMap ReadMap(const uint8_t* regs) {
    const bool big = regs[0x59] & 2;
    const bool large = regs[0x59] & 4;
    // The masks align the base to the size of the whole table: 16-pixel stamps on a 256-pixel map
    // make 16 x 16 entries of 2 bytes, 512 in all, and 0xFF80 * 4 clears the low nine bits.
    static const uint16_t kMasks[2][2] = {{0xFF80, 0xFFE0}, {0x8000, 0xE000}};
    const uint32_t word = (regs[0x5A] << 8) | regs[0x5B];
    StampMap m{};
    m.base = (word & kMasks[large][big]) * 4u;
    m.size = big ? 32 : 16;
    m.sizeShift = big ? 5 : 4;
    m.columnStep = big ? 128 : 64;
    m.perRow = (large ? 4096u : 256u) >> m.sizeShift;
    m.repeat = regs[0x59] & 1;
    return m;
}

uint8_t FetchPixel(const uint8_t* ram, const StampMap& m, uint32_t x, uint32_t y) {
    uint32_t column = x >> m.sizeShift;
    uint32_t row = y >> m.sizeShift;
    // perRow is a power of two, so the mask repeats the map; otherwise points outside it,
    // including negative ones wrapped to near 8191, give pixel 0.
    if (m.repeat) {
        column &= m.perRow - 1;
        row &= m.perRow - 1;
    } else if (column >= m.perRow || row >= m.perRow) {
        return 0;
    }
    const uint16_t entry = Word(ram, m.base + (row * m.perRow + column) * 2);
    const uint32_t number = entry & 0x7FF;
    if (number == 0) return 0;
    const uint32_t last = m.size - 1;
    uint32_t sx = x & last;
    uint32_t sy = y & last;
    // The flip must come before the rotation: sx 2, sy 5 in a 16-pixel stamp flips to sx 13, and
    // rotation 1 then gives px 10, py 13.
    if (entry & 0x8000) sx = last - sx;
    uint32_t px = sx, py = sy;
    switch ((entry >> 13) & 3) {
    case 1:
        px = last - sy;
        py = sx;
        break;
    case 2:
        px = last - sx;
        py = last - sy;
        break;
    case 3:
        px = sy;
        py = last - sx;
        break;
    default: break;
    }
    // Data runs down one 8-pixel column before the next. For 16-pixel stamps, stamp 2 at px 9, py
    // 3 is byte 256 + 12 + 64 + 0 = 332, low nibble since px is odd.
    const uint8_t byte =
        ram[(number * 128 + py * 4 + (px >> 3) * m.columnStep + ((px & 7) >> 1)) & kWordRamMask];
    return (px & 1) ? (byte & 0x0F) : (byte >> 4);
}

// Puts pixel into nibble index of a row word (pixel 0 in the top nibble) under the priority mode.
uint32_t PutPixel(uint32_t row, unsigned index, uint32_t pixel, unsigned mode) {
    const unsigned shift = 28 - index * 4;
    const uint32_t stored = (row >> shift) & 0xF;
    // Mode 0 overwrites, mode 1 fills pixels that are still 0, and modes 2 and 3 both treat a new
    // 0 as transparent.
    if (mode == 1 && stored != 0) return row;
    if (mode >= 2 && pixel == 0) return row;
    return (row & ~(0xFu << shift)) | (pixel << shift);
}

} // namespace

void StampRender() {
    uint8_t* regs = GateArraySubRegisters;
    const uint32_t h = ((regs[0x62] << 8) | regs[0x63]) & 0x1FF;
    const uint32_t v = regs[0x65];
    if (h == 0 || v == 0) {
        if (M68kSubCpu.Context.PendingInterrupts & 0x02) regs[0x65] = 0;
        return;
    }
    const uint32_t lines = (h * v) >> 7;
    if (lines == 0)
        GateArrayRequestInterrupt(0x02);
    else
        StampCountdown = lines;

    uint8_t* ram = WordRam2M;
    const StampMap map = ReadMap(regs);
    const unsigned mode = (regs[3] >> 3) & 3;
    const uint32_t columnLength = ((regs[0x5D] & 0x1F) + 1u) * 32;
    const uint32_t bufferBase = (((regs[0x5E] << 8) | regs[0x5F]) & 0xFFF8u) * 4;
    const unsigned xOffset = regs[0x61] & 7;
    const unsigned yOffset = (regs[0x61] >> 3) & 7;
    uint32_t trace = (((regs[0x66] << 8) | regs[0x67]) & 0xFFFEu) * 4;
    uint32_t lineStart = bufferBase + yOffset * 4;

    for (uint32_t line = 0; line < v; ++line, trace += 8, lineStart += 4) {
        // Start points carry 3 fraction bits and steps 11, hence the shift by 8: 0x0808 becomes
        // 0x80800, pixel 257. A step of 0x0400 is half a pixel and doubles the size; negative
        // steps are sign-extended and subtract by wrap-around.
        uint32_t xAcc = uint32_t{Word(ram, trace)} << 8;
        uint32_t yAcc = uint32_t{Word(ram, trace + 2)} << 8;
        const auto dx =
            static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(Word(ram, trace + 4))));
        const auto dy =
            static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(Word(ram, trace + 6))));
        uint32_t destination = lineStart;
        uint32_t row = LoadRow(ram, destination);
        unsigned index = xOffset;
        for (uint32_t i = 0; i < h; ++i) {
            const uint32_t x = (xAcc >> 11) & 0x1FFF;
            const uint32_t y = (yAcc >> 11) & 0x1FFF;
            row = PutPixel(row, index, FetchPixel(ram, map, x, y), mode);
            xAcc += dx;
            yAcc += dy;
            index = (index + 1) & 7;
            if (index == 0) {
                StoreRow(ram, destination, row);
                // The same line of the next cell column lies one column length on. Loading it
                // before drawing keeps the pixels the picture does not cover.
                destination += columnLength;
                row = LoadRow(ram, destination);
            }
        }
        if (index != 0) StoreRow(ram, destination, row);
    }
}
