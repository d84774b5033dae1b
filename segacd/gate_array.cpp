// The gate array: the main and sub CPU's register windows, the Word RAM hand-over and its two layouts,
// the font unit, and the 1M bank's cell image (main CPU) and dot image (sub CPU).
#include <cstring>

#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "segacd/scd_machine.h"

// Holds the registers of both CPUs and carries out what writing them sets off. The memory mode
// lives in Main[3] for both sides, while Sub[3] adds the pixel priority bits; registers both CPUs
// can see are written to both arrays so that either read path finds them. Memory-mode writes pass
// through WriteMemoryMode, which re-maps pages on a change. In 1M mode the RET bit in Main[3]
// gives one Word RAM bank to each CPU, and the cell and dot accessors look it up on each access.
// CD data controller and drive registers go out through ScdDiscHooks.
uint8_t GateArrayMainRegisters[kGateArrayRegisterCount];
uint8_t GateArraySubRegisters[kGateArrayRegisterCount];

namespace {

uint8_t* const Main = GateArrayMainRegisters;
uint8_t* const Sub = GateArraySubRegisters;

// The stopwatch in 30.72 us ticks, 12 bits.
uint32_t StopwatchTicks() {
    return (GateArrayStopwatch >> 19) & 0xFFF;
}

// Writes a pixel into a nibble of a byte under the sub CPU's priority mode (FF8003 bits 3-4).
void PutPixel(uint8_t& byte, bool high, uint8_t pixel) {
    // Mode 0 writes every pixel, mode 1 fills only empty (zero) pixels, modes 2 and 3 skip zero
    // pixels. In mode 1, pixel 3 turns 0x50 into 0x53 through the low nibble but leaves the high
    // one at 5.
    const unsigned mode = (Sub[3] >> 3) & 3;
    const uint8_t stored = high ? (byte >> 4) : (byte & 0x0F);
    if (mode == 1 && stored != 0) return;
    if (mode >= 2 && pixel == 0) return;
    byte = high ? static_cast<uint8_t>((byte & 0x0F) | (pixel << 4))
                : static_cast<uint8_t>((byte & 0xF0) | pixel);
}

void TimerRestart(uint8_t n) {
    Sub[0x31] = n;
    Sub[0x30] = 0;
    GateArrayTimerAccumulator = 0;
    const M68kContext& s = M68kSubCpu.Context;
    const auto toLineEnd = static_cast<uint32_t>(s.CycleCounter + s.CyclesAfterSlice);
    // Starts half a ScdTimerStep below zero, by unsigned wrap-around.
    if (toLineEnd < 0xF38000u) GateArrayTimerAccumulator = 0u - ScdTimerStep / 2;
}

// The main CPU owns only the top two bits and a one-way DMNA request. In 2M mode writing DMNA as 1
// hands Word RAM over and drops RET; writing 0 changes nothing. In 1M mode the sense is reversed:
// writing 0 sets DMNA, as a request for a bank swap, and writing 1 leaves it.
void WriteMainMemoryMode(uint8_t v) {
    uint8_t m = static_cast<uint8_t>((Main[3] & 0x3F) | (v & 0xC0));
    if (!(m & kScdMode1M)) {
        m |= v & kScdDmna;
        if (m & kScdDmna) m &= static_cast<uint8_t>(~kScdRet);
    } else {
        m |= static_cast<uint8_t>(~v) & kScdDmna;
    }
    Main[3] = m;
}

// The sub CPU chooses the layout and answers the main CPU's requests through RET. Bits 3 and 4 go
// to Sub[3] alone; the rest is shared state in Main[3].
void WriteSubMemoryMode(uint8_t v) {
    uint8_t m = Main[3];
    const uint8_t newMode = v & kScdMode1M;
    if (newMode != (m & kScdMode1M)) {
        // The two layouts are separate buffers, so the contents must be carried across before
        // accesses use the new mode.
        GateArraySwapWordRamLayout(v);
        if (!newMode)
            m = static_cast<uint8_t>((m & ~(kScdMode1M | kScdDmna | kScdRet)) | kScdDmna);
        else
            m &= static_cast<uint8_t>(~kScdDmna);
    }
    m = static_cast<uint8_t>((m & ~kScdMode1M) | newMode);
    Sub[3] = v & 0x18;
    if (newMode) {
        // Only a change of RET swaps the banks and so answers a pending DMNA; writing the current
        // value leaves the request standing.
        if ((v & kScdRet) != (m & kScdRet)) {
            m &= static_cast<uint8_t>(~kScdDmna);
            m = static_cast<uint8_t>((m & ~kScdRet) | (v & kScdRet));
        }
    } else {
        // RET can be set here but not cleared: a 0 does not take Word RAM back from the main CPU.
        m |= v & kScdRet;
        if (m & kScdRet) m &= static_cast<uint8_t>(~kScdDmna);
    }
    Main[3] = m;
}

// A memory-mode write that moves the PRG-RAM window or Word RAM re-maps the pages at once, so that the
// writing CPU's next access already sees the memory in its new place.
void WriteMemoryMode(void (*write)(uint8_t), uint8_t v) {
    const uint8_t before = Main[3];
    write(v);
    if (Main[3] != before) ScdMapRegisterPages();
}

// Acts only when bit 2 goes from 0 to 1. It then resets the status bytes at 0x38-0x41 and requests
// level 4; writing 1 again does nothing more.
void WriteDriveInterface(uint8_t v) {
    const bool rising = (v & 0x04) && !(Sub[0x37] & 0x04);
    Sub[0x37] = v & 0x04;
    if (!rising) return;
    std::memset(Sub + 0x38, 0, 8);
    Sub[0x40] = 0;
    Sub[0x41] = 0x0F;
    GateArrayRequestInterrupt(0x10);
}

} // namespace

void GateArrayReset() {
    std::memset(Main, 0, kGateArrayRegisterCount);
    std::memset(Sub, 0, kGateArrayRegisterCount);
    Main[1] = 0x02;
    // RET set with the 1M bit clear: Word RAM starts whole and with the main CPU.
    Main[3] = 0x01;
    Sub[0] = 0x01;
    Sub[3] = 0x01;
    ScdMapRegisterPages();
}

// Bit n stands for level n. A request for a level not enabled in Sub[0x33] is dropped, not
// remembered, so enabling it later does not deliver it.
void GateArrayRequestInterrupt(uint8_t levelMask) {
    if (Sub[0x33] & levelMask) M68kSubCpu.Context.PendingInterrupts |= levelMask;
}

uint8_t* ScdMainBank() {
    return WordRam1M + (Main[3] & kScdRet) * kWordRam1MBankBytes;
}

// The XOR picks the bank the main CPU does not have, so the two sides can never share one.
uint8_t* ScdSubBank() {
    return WordRam1M + ((Main[3] & kScdRet) ^ 1) * kWordRam1MBankBytes;
}

uint8_t GateArrayMainRead(uint32_t offset) {
    offset &= 0x1FF;
    switch (offset) {
    // Bit 0 shows whether the level 2 request is still pending.
    case 0x00: return (M68kSubCpu.Context.PendingInterrupts & 0x04) ? 0x81 : 0x80;
    case 0x01:
    case 0x02:
    case 0x03: return Main[offset];
    case 0x04: return ScdDiscHooks.CdcMode ? ScdDiscHooks.CdcMode() : 0;
    // These two registers are the low word of the 68000's level 4 vector at 0x70, kept directly in
    // the boot ROM image.
    case 0x06: return RomImage ? RomImage[0x72] : 0;
    case 0x07: return RomImage ? RomImage[0x73] : 0;
    case 0x0C: return static_cast<uint8_t>(StopwatchTicks() >> 8);
    case 0x0D: return static_cast<uint8_t>(StopwatchTicks());
    default: break;
    }
    if (offset >= 0x0E && offset <= 0x2F) return Main[offset];
    return 0;
}

void GateArrayMainWrite(uint32_t offset, uint8_t value) {
    offset &= 0x1FF;
    switch (offset) {
    case 0x00:
        if (value & 1) GateArrayRequestInterrupt(0x04);
        return;
    case 0x01:
        // Only the 0 to 1 step of bit 0 resets the sub CPU, so the old value must be tested before
        // it is replaced.
        if ((value & 1) && !(Main[1] & 1)) M68kReset(M68kSubCpu);
        Main[1] = value & 3;
        return;
    case 0x02:
        Main[2] = value;
        ScdMapRegisterPages();
        return;
    case 0x03: WriteMemoryMode(WriteMainMemoryMode, value); return;
    case 0x06:
    case 0x07:
        if (RomImage) RomImage[0x72 + (offset & 1)] = value;
        return;
    case 0x0E:
    // A byte written to either address lands in the main CPU's own flag byte at 0x0E; the sub
    // CPU's is at 0x0F.
    case 0x0F: Main[0x0E] = Sub[0x0E] = value; return;
    default: break;
    }
    if (offset >= 0x10 && offset <= 0x1F) Main[offset] = Sub[offset] = value;
}

uint8_t GateArraySubRead(uint32_t offset) {
    offset &= 0x1FF;
    switch (offset) {
    case 0x00: return Sub[0];
    case 0x01: return 0x01;
    case 0x02: return Main[2];
    // Mode, DMNA and RET come from the shared state and the priority bits from Sub[3]; the main
    // CPU's top two bits are not shown here.
    case 0x03: return static_cast<uint8_t>((Main[3] & 7) | Sub[3]);
    case 0x04:
    case 0x05:
    case 0x07:
    case 0x0A:
    case 0x0B: return ScdDiscHooks.CdcReadRegister ? ScdDiscHooks.CdcReadRegister(0xFF8000 + offset) : 0;
    case 0x0C: return static_cast<uint8_t>(StopwatchTicks() >> 8);
    case 0x0D: return static_cast<uint8_t>(StopwatchTicks());
    case 0x31:
    case 0x33:
    case 0x36:
    case 0x37: return Sub[offset];
    default: break;
    }
    if (offset >= 0x0E && offset <= 0x2F) return Main[offset];
    if ((offset >= 0x38 && offset <= 0x4B) || (offset >= 0x4D && offset <= 0x67)) return Sub[offset];
    return 0;
}

void GateArraySubWrite(uint32_t offset, uint8_t value) {
    offset &= 0x1FF;
    switch (offset) {
    case 0x00: Sub[0] = value; return;
    case 0x01: Sub[1] = 0x01; return;
    case 0x03: WriteMemoryMode(WriteSubMemoryMode, value); return;
    case 0x04:
    case 0x05:
    case 0x07:
    case 0x0A:
    case 0x0B:
        if (ScdDiscHooks.CdcWriteRegister) ScdDiscHooks.CdcWriteRegister(0xFF8000 + offset, value);
        return;
    case 0x0C:
    case 0x0D: GateArrayStopwatch = 0; return;
    // A write to the even address reaches the flag byte rotated right by one: 0x01 is stored as
    // 0x80.
    case 0x0E: Main[0x0F] = Sub[0x0F] = static_cast<uint8_t>((value >> 1) | (value << 7)); return;
    case 0x0F: Main[0x0F] = Sub[0x0F] = value; return;
    case 0x31: TimerRestart(value); return;
    case 0x33:
        Sub[0x33] = value;
        // Masked levels are withdrawn; bit 7 (the bus hold) is not an interrupt level.
        M68kSubCpu.Context.PendingInterrupts &= static_cast<uint8_t>(value | 0x80);
        return;
    case 0x37: WriteDriveInterface(value); return;
    case 0x4D:
    case 0x4E:
    case 0x4F:
        Sub[offset] = value;
        GateArrayExpandFont();
        return;
    default: break;
    }
    if (offset >= 0x20 && offset <= 0x2F) {
        Main[offset] = Sub[offset] = value;
    } else if (offset >= 0x38 && offset <= 0x4B) {
        Sub[offset] = value;
        // The last command byte sends the command, so the earlier bytes must already be in place.
        if (offset == 0x4B && ScdDiscHooks.CddExecuteCommand) ScdDiscHooks.CddExecuteCommand();
    } else if (offset >= 0x58 && offset <= 0x67) {
        Sub[offset] = value;
        // Likewise, writing the last byte of this block starts the rendering with the parameters
        // stored so far.
        if (offset == 0x67) StampRender();
    }
}

// Even words of the 2M layout form bank 0 and odd words bank 1: bytes 4-5 pair with bank 0 bytes
// 2-3, bytes 6-7 with bank 1 bytes 2-3. Only the mode bit of newMode counts, so a whole register
// value may be passed.
void GateArraySwapWordRamLayout(uint8_t newMode) {
    uint8_t* bank0 = WordRam1M;
    uint8_t* bank1 = WordRam1M + kWordRam1MBankBytes;
    const bool to1M = newMode & kScdMode1M;
    for (uint32_t i = 0; i < kWordRam1MBankBytes / 2; ++i) {
        uint8_t* whole = WordRam2M + i * 4;
        uint8_t* even = bank0 + i * 2;
        uint8_t* odd = bank1 + i * 2;
        if (to1M) {
            std::memcpy(even, whole, 2);
            std::memcpy(odd, whole + 2, 2);
        } else {
            std::memcpy(whole, even, 2);
            std::memcpy(whole + 2, odd, 2);
        }
    }
}

// Each of the 16 font bits becomes one 4-bit pixel, bit 15 first. Colours 0xF1 with bits 0x8000
// give 0xF1 and then seven bytes of 0x11.
void GateArrayExpandFont() {
    const uint8_t colour1 = Sub[0x4D] >> 4;
    const uint8_t colour0 = Sub[0x4D] & 0x0F;
    const unsigned bits = (Sub[0x4E] << 8) | Sub[0x4F];
    for (unsigned k = 0; k < 8; ++k) {
        const uint8_t high = (bits >> (15 - 2 * k)) & 1 ? colour1 : colour0;
        const uint8_t low = (bits >> (14 - 2 * k)) & 1 ? colour1 : colour0;
        Sub[0x50 + k] = static_cast<uint8_t>((high << 4) | low);
    }
}

// The cell image's bands: picture lines 0-255 in 32-cell columns, then 16, 8, 4 and 4 cells.
uint32_t GateArrayCellIndex(uint32_t o) {
    o &= 0x1FFFF;
    if (o < 0x10000) return ((o >> 2) & 0xFF) * 256 + ((o >> 10) & 0x3F) * 4 + (o & 3);
    if (o < 0x18000) return 0x10000 + ((o >> 2) & 0x7F) * 256 + ((o >> 9) & 0x3F) * 4 + (o & 3);
    if (o < 0x1C000) return 0x18000 + ((o >> 2) & 0x3F) * 256 + ((o >> 8) & 0x3F) * 4 + (o & 3);
    const uint32_t base = o < 0x1E000 ? 0x1C000 : 0x1E000;
    return base + ((o >> 2) & 0x1F) * 256 + ((o >> 7) & 0x3F) * 4 + (o & 3);
}

uint8_t GateArrayCellReadByte(uint32_t offset) {
    return ScdMainBank()[GateArrayCellIndex(offset)];
}

// Each byte is mapped on its own because neighbours may lie apart: offsets 3 and 4 map to 3 and
// 256.
uint16_t GateArrayCellReadWord(uint32_t offset) {
    const uint8_t* bank = ScdMainBank();
    return static_cast<uint16_t>((bank[GateArrayCellIndex(offset)] << 8) |
                                 bank[GateArrayCellIndex(offset + 1)]);
}

void GateArrayCellWriteByte(uint32_t offset, uint8_t value) {
    ScdMainBank()[GateArrayCellIndex(offset)] = value;
}

void GateArrayCellWriteWord(uint32_t offset, uint16_t value) {
    uint8_t* bank = ScdMainBank();
    bank[GateArrayCellIndex(offset + 1)] = static_cast<uint8_t>(value);
    bank[GateArrayCellIndex(offset)] = static_cast<uint8_t>(value >> 8);
}

// Each offset is one pixel and an even one is the high nibble: offset 5 is the low nibble of byte
// 2.
uint8_t GateArrayDotReadByte(uint32_t offset) {
    offset &= 0x3FFFF;
    const uint8_t byte = ScdSubBank()[offset >> 1];
    return (offset & 1) ? (byte & 0x0F) : (byte >> 4);
}

uint16_t GateArrayDotReadWord(uint32_t offset) {
    return static_cast<uint16_t>((GateArrayDotReadByte(offset) << 8) | GateArrayDotReadByte(offset + 1));
}

void GateArrayDotWriteByte(uint32_t offset, uint8_t value) {
    offset &= 0x3FFFF;
    PutPixel(ScdSubBank()[offset >> 1], !(offset & 1), value & 0x0F);
}

// The pixels go through the priority test separately, so one may be stored and the other refused.
void GateArrayDotWriteWord(uint32_t offset, uint16_t value) {
    GateArrayDotWriteByte(offset + 1, static_cast<uint8_t>(value));
    GateArrayDotWriteByte(offset, static_cast<uint8_t>(value >> 8));
}
