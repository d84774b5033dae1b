// The CD data controller: its sixteen internal registers behind FF8005/FF8007, the sector decode into the
// 16 KB buffer, the per-line DMA to the sub CPU's memories and the host-data word reads.
#include "segacd/cdc.h"

#include <cstring>

#include "common/disc_links.h"
#include "common/disc_shared.h"
#include "segacd/cdd.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"

// Models a controller that takes sectors in and hands them out through a ring buffer.
// CdcDecodeSector stores SectorBuffer at the write address and can raise interrupt 5. The program
// then sets a count and a source address through CdcWriteRegister and triggers a transfer, which
// CdcDmaStep carries out in blocks of up to 256 bytes, or the host-data reads word by word. Both
// ways finish in EndTransfer. The interrupt and transfer flags in Ifstat are active low: a cleared
// bit means pending or running.
CdcRegistersRecord CdcRegisters;
uint8_t CdcBuffer[kCdcBufferSize];

namespace {

// Works as a wrap only because the buffer size is a power of two: 16 KB gives 0x3FFF.
constexpr uint32_t kBufferMask = kCdcBufferSize - 1;
// The union of the tracking bits set in CdcReadRegister: 0x0002 for register 1, 0x00F0 for 4 to 7,
// 0x0300 for 8 and 9, 0x7000 for 12 to 14.
constexpr uint32_t kStatusAllRead = 0x73F2;

uint8_t* W() {
    return CdcRegisters.Write;
}
// Register pairs hold the low byte first: 0x34 then 0x12 reads as 0x1234.
uint16_t Pair(int low) {
    return static_cast<uint16_t>(W()[low] | (W()[low + 1] << 8));
}
void SetPair(int low, uint32_t value) {
    W()[low] = static_cast<uint8_t>(value);
    W()[low + 1] = static_cast<uint8_t>(value >> 8);
}
// Address 0 does not step, so repeated accesses stay on register 0. Address 15 wraps to 0 and then
// stays there.
void StepAddress() {
    if (CdcRegisters.RegisterAddress != 0)
        CdcRegisters.RegisterAddress = static_cast<uint8_t>((CdcRegisters.RegisterAddress + 1) & 0x0F);
}
void StoreBuffer(uint32_t at, const uint8_t* data, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        CdcBuffer[(at + i) & kBufferMask] = data[i];
}
// The transfer is over: EDT set, DSR clear, no transfer running, and the end interrupt when enabled.
void EndTransfer() {
    CdcRegisters.Mode = static_cast<uint8_t>((CdcRegisters.Mode | kCdcModeEdt) & ~kCdcModeDsr);
    CdcRegisters.Ifstat |= kCdcIfstatNoTransfer;
    if (W()[kCdcIfctrl] & 0x40) {
        CdcRegisters.Ifstat &= static_cast<uint8_t>(~kCdcIfstatEndIrq);
        DiscMachineLinks.RequestInterrupt(5);
    }
}

// Returns 0 and consumes nothing unless a transfer runs for this destination. The counter holds
// the byte count less one: for 4 bytes it starts at 3, the first read leaves 1, and the second
// goes below zero and ends the transfer, yet still returns its word.
uint16_t ReadHostData(uint8_t destination) {
    if ((CdcRegisters.Ifstat & kCdcIfstatNoTransfer) || (CdcRegisters.Mode & 7) != destination) return 0;
    const int32_t count = Pair(kCdcDbcl) - 2;
    if (count <= 0) {
        SetPair(kCdcDbcl, 0);
        EndTransfer();
    } else {
        SetPair(kCdcDbcl, static_cast<uint32_t>(count));
    }
    const uint32_t at = Pair(kCdcDacl) & kBufferMask & ~1u;
    const uint16_t word = static_cast<uint16_t>((CdcBuffer[at] << 8) | CdcBuffer[(at + 1) & kBufferMask]);
    SetPair(kCdcDacl, (at + 2) & kBufferMask);
    return word;
}

} // namespace

void CdcReset() {
    std::memset(CdcRegisters.Write, 0, sizeof CdcRegisters.Write);
    std::memset(CdcRegisters.Head, 0, sizeof CdcRegisters.Head);
    std::memset(CdcRegisters.Stat, 0, sizeof CdcRegisters.Stat);
    // All flags are active low, so 0xFF means no interrupt pending and no transfer running.
    CdcRegisters.Ifstat = 0xFF;
    CdcRegisters.Stat[0] = 0x80;
    CdcRegisters.RegisterAddress = 0;
    CdcRegisters.DmaAddress = 0;
    CdcRegisters.ReadTracking = 0;
    // The chosen destination survives a reset, while the transfer status bits above it are
    // dropped.
    CdcRegisters.Mode &= 7;
}

void CdcWriteRegister(uint32_t address, uint8_t value) {
    switch (address & 0xFF) {
    // Only the destination is writable here. The top two bits are status and are kept.
    case 0x04: CdcRegisters.Mode = static_cast<uint8_t>((CdcRegisters.Mode & 0xC0) | (value & 7)); break;
    case 0x05: CdcRegisters.RegisterAddress = value & 0x0F; break;
    case 0x07: {
        const uint8_t reg = CdcRegisters.RegisterAddress;
        W()[reg] = value;
        switch (reg) {
        case kCdcIfctrl:
            // Clearing the output enable bit cancels a running transfer at once, without the end
            // interrupt that EndTransfer can raise.
            if (!(value & 0x02)) {
                SetPair(kCdcDbcl, 0);
                CdcRegisters.Ifstat |= kCdcIfstatNoTransfer;
            }
            break;
        // The write itself is the trigger and its value does not matter. It is ignored while
        // output is disabled.
        case kCdcDttrg:
            if (W()[kCdcIfctrl] & 0x02) {
                CdcRegisters.Ifstat &= static_cast<uint8_t>(~kCdcIfstatNoTransfer);
                CdcRegisters.Mode &= static_cast<uint8_t>(~kCdcModeEdt);
            }
            break;
        // Setting the bit acknowledges the end interrupt, again whatever the value written.
        case kCdcDtack: CdcRegisters.Ifstat |= kCdcIfstatEndIrq; break;
        // The reset puts the register address at 0, so the step below leaves it there.
        case kCdcReset: CdcReset(); break;
        default: break;
        }
        StepAddress();
        break;
    }
    case 0x0A:
        CdcRegisters.DmaAddress = static_cast<uint16_t>((CdcRegisters.DmaAddress & 0x00FF) | (value << 8));
        break;
    case 0x0B:
        CdcRegisters.DmaAddress = static_cast<uint16_t>((CdcRegisters.DmaAddress & 0xFF00) | value);
        break;
    default: break;
    }
}

// The index selects different registers for reading than for writing: 4 to 7 give the sector
// header, 8 and 9 the block pointer, 10 and 11 the write address, and 12 to 15 the decoder status.
uint8_t CdcReadRegister(uint32_t address) {
    switch (address & 0xFF) {
    case 0x04: return CdcRegisters.Mode;
    case 0x05: return CdcRegisters.RegisterAddress;
    case 0x0A: return static_cast<uint8_t>(CdcRegisters.DmaAddress >> 8);
    case 0x0B: return static_cast<uint8_t>(CdcRegisters.DmaAddress);
    case 0x07: break;
    default: return 0;
    }
    const uint8_t reg = CdcRegisters.RegisterAddress;
    uint8_t value = 0;
    uint32_t tracked = 0;
    switch (reg) {
    case 0: value = W()[0]; break;
    case 1:
        value = CdcRegisters.Ifstat;
        tracked = 0x0002;
        break;
    case 2:
    case 3: value = W()[reg]; break;
    case 4:
    case 5:
    case 6:
    case 7:
        value = CdcRegisters.Head[reg - 4];
        tracked = 0x0010u << (reg - 4);
        break;
    case 8:
    case 9:
        value = W()[kCdcPtl + (reg - 8)];
        tracked = 0x0100u << (reg - 8);
        break;
    case 10:
    case 11: value = W()[kCdcWal + (reg - 10)]; break;
    case 12:
    case 13:
    case 14:
        value = CdcRegisters.Stat[reg - 12];
        tracked = 0x1000u << (reg - 12);
        break;
    // Only register 15 gets here. Reading it acknowledges the decoder interrupt. Once the tracked
    // registers have all been read too, the status becomes 0x80 for later reads until another
    // sector is decoded; this read still returns the old value.
    default: {
        value = CdcRegisters.Stat[3];
        CdcRegisters.Ifstat |= kCdcIfstatDecoderIrq;
        if ((W()[kCdcCtrl0] & 0x80) && (W()[kCdcIfctrl] & 0x20) &&
            (CdcRegisters.ReadTracking & kStatusAllRead) == kStatusAllRead)
            CdcRegisters.Stat[3] = 0x80;
        break;
    }
    }
    CdcRegisters.ReadTracking |= tracked;
    StepAddress();
    return value;
}

void CdcDecodeSector() {
    if (!(W()[kCdcCtrl0] & 0x80)) return;
    if (W()[kCdcCtrl0] & 0x04) {
        const uint32_t wa = Pair(kCdcWal) & kBufferMask;
        // The block pointer takes the start of this sector before the write address moves on, so
        // the program can find the data just stored.
        SetPair(kCdcPtl, wa);
        const bool data = (DiscMachineLinks.SubRegisters[kCddDataModeRegister] & 1) != 0;
        if (data) {
            StoreBuffer(wa, CdcRegisters.Head, 4);
            // A data sector fills 4 + 2048 bytes, but the write address moves by 2352 as for
            // audio, so the last 300 bytes keep older contents. From 0x3C00 it wraps to 0x0530.
            StoreBuffer(wa + 4, SectorBuffer, 2048);
            CddState.CddLba += 1;
        } else {
            StoreBuffer(wa, SectorBuffer, 2352);
        }
        SetPair(kCdcWal, (wa + 2352) & kBufferMask);
    }
    CdcRegisters.Stat[0] |= 0x80;
    CdcRegisters.Stat[2] = static_cast<uint8_t>(W()[kCdcCtrl1] & ((W()[kCdcCtrl0] & 0x10) ? 0x08 : 0x0C));
    CdcRegisters.Stat[3] = (W()[kCdcCtrl0] & 0x02) ? 0x20 : 0;
    // Tracking restarts with each interrupt, so the registers must be read anew for this sector.
    if (W()[kCdcIfctrl] & 0x20) {
        CdcRegisters.Ifstat &= static_cast<uint8_t>(~kCdcIfstatDecoderIrq);
        DiscMachineLinks.RequestInterrupt(5);
        CdcRegisters.ReadTracking = 0;
    }
}

void CdcDmaStep() {
    if (CdcRegisters.Ifstat & kCdcIfstatNoTransfer) return;
    uint8_t* memory = nullptr;
    uint32_t target = 0, limit = 0;
    const uint32_t dma = CdcRegisters.DmaAddress;
    switch (CdcRegisters.Mode & 7) {
    case 2:
    // For the host destinations no data moves here. The flag only says a word is ready, and
    // ReadHostData takes it.
    case 3: CdcRegisters.Mode |= kCdcModeDsr; return;
    case 4:
        memory = PcmRam ? PcmRam + (PcmControl.WaveBank & 0x0F) * 4096u : nullptr;
        limit = 4096;
        // The address counts units of 4 bytes here and of 8 bytes for the other memories, so
        // adding 0x40 or 0x20 moves on by 256 bytes. It moves by that much even when the last
        // block is shorter.
        target = (dma & 0x3FF) * 4;
        CdcRegisters.DmaAddress = static_cast<uint16_t>((dma + 0x40) & 0x3FF);
        break;
    case 5:
        memory = PrgRam;
        limit = kPrgRamBytes;
        target = (dma & 0xFFFF) * 8;
        CdcRegisters.DmaAddress = static_cast<uint16_t>((dma + 0x20) & 0xFFFF);
        break;
    case 7:
        if (GateArrayMainRegisters[3] & kScdMode1M) {
            // RET set: the first bank.
            const uint32_t bank = (GateArrayMainRegisters[3] & kScdRet) ? 0 : 1;
            memory = WordRam1M ? WordRam1M + bank * kWordRam1MBankBytes : nullptr;
            limit = kWordRam1MBankBytes;
            target = (dma & 0x3FFF) * 8;
            CdcRegisters.DmaAddress = static_cast<uint16_t>((dma + 0x20) & 0x3FFF);
        } else {
            memory = WordRam2M;
            limit = kWordRam2MBytes;
            target = (dma & 0x7FFF) * 8;
            CdcRegisters.DmaAddress = static_cast<uint16_t>((dma + 0x20) & 0x7FFF);
        }
        break;
    default: return;
    }
    const uint32_t n = Pair(kCdcDbcl) & 0xFFF;
    uint32_t moved = 256;
    // The counter is the byte count less one, so 0xFF or below means this block is the last. A
    // 2048-byte sector starts at 0x7FF and takes 8 calls.
    if (n <= 0xFF) {
        EndTransfer();
        moved = n + 1;
    }
    // With no destination memory nothing is copied, but the counter and source address still move
    // on.
    const uint32_t dac = Pair(kCdcDacl);
    // Bytes that would fall past the end of the destination memory are dropped.
    for (uint32_t i = 0; i < moved && memory; ++i)
        if (target + i < limit) memory[target + i] = CdcBuffer[(dac + i) & kBufferMask];
    // After the last block this is n - (n + 1), which leaves the counter at 0xFFF.
    SetPair(kCdcDbcl, (n - moved) & 0xFFF);
    SetPair(kCdcDacl, (dac + moved) & kBufferMask);
}

uint16_t CdcReadHostDataSub() {
    return ReadHostData(3);
}

uint16_t CdcReadHostDataMain() {
    return ReadHostData(2);
}
