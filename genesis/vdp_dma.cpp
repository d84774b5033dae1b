// The VDP's DMA: 68000-to-VDP transfers that steal the main 68000's cycles slice by slice, VRAM fill and
// VRAM copy.
#include "common/byte_order.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_tables.h"
#include "genesis/genesis_memory.h"
#include "genesis/vdp.h"
#include "genesis/vdp_internal.h"

VdpScdDmaSourcesRecord VdpScdDmaSources;

// clang-format off
const uint8_t VdpDmaCostTables[4][kVdpDmaCostEntries + 1] = {
    // 40 cells, display disabled or vertical blanking
    {2, 2, 3, 2, 2, 3, 2, 3,  2, 2, 3, 2, 2, 3, 2, 3,  2, 2, 3, 2, 2, 3, 2, 3,  2, 2, 3, 2, 2, 3, 2, 3,  0xFF},
    // 40 cells, active display
    {27, 27, 27, 27, 27, 27, 27, 27,  27, 27, 27, 27, 27, 27, 27, 27,
     27, 28, 27, 27, 27, 27, 27, 27,  27, 27, 27, 27, 27, 27, 27, 27,  0xFF},
    // 32 cells, display disabled or vertical blanking
    {2, 3, 3, 3, 3, 3, 3, 3,  3, 3, 3, 3, 2, 3, 3, 3,  3, 3, 3, 3, 3, 3, 3, 3,  2, 3, 3, 3, 3, 3, 3, 3,  0xFF},
    // 32 cells, active display
    {30, 30, 31, 30, 31, 30, 31, 30,  30, 31, 30, 31, 30, 31, 30, 31,
     30, 30, 31, 30, 31, 30, 31, 30,  30, 31, 30, 31, 30, 31, 30, 31,  0xFF},
};
// clang-format on

namespace {

VdpPortStateRecord& S = VdpPortState;

constexpr uint32_t kWindowMask = 0x1FFFE; // a transfer's source stays within its 128 KB window

// Where the words of a transfer come from: a block of host memory, or the Sega CD's cell-image view.
struct DmaSourceReader {
    // A successful open sets either memory or cellRead. Next tests memory first, so a source read
    // through cellRead must leave memory null.
    const uint8_t* memory = nullptr;
    uint16_t (*cellRead)(uint32_t offset) = nullptr;
    uint32_t offset = 0;
    uint32_t mask = kWindowMask;

    uint16_t Next() {
        const uint16_t word = memory ? ReadBe16(memory + offset) : cellRead(offset);
        // The offset wraps inside the window instead of running on: after 0x1FFFE, the default
        // mask leads back to 0.
        offset = (offset + 2) & mask;
        return word;
    }
};

// Splits the address into a 128 KB block and an offset: 0x3A000 gives block 0x20000 and offset
// 0x1A000. On false, VdpRunDma drops the transfer.
bool OpenGenesisSource(uint32_t source, DmaSourceReader& reader) {
    if (source < kRomImageSize && RomImage) {
        reader.memory = RomImage + (source & ~0x1FFFFu);
        reader.offset = source & kWindowMask;
        return true;
    }
    if (source >= 0xE00000 && WorkRam) {
        reader.memory = WorkRam;
        // The narrower mask folds the mirrors onto the one 64 KB block, so 0xFFC000 starts at
        // offset 0xC000 and the transfer wraps at 64 KB.
        reader.mask = kWorkRamSize - 2;
        reader.offset = source & reader.mask;
        return true;
    }
    return false;
}

bool OpenScdSource(uint32_t source, DmaSourceReader& reader) {
    if (source < 0x20000) {
        reader.memory = RomImage;
        reader.offset = source & kWindowMask;
        return RomImage != nullptr;
    }
    if (source >= 0x200000 && source < 0x240000) {
        // Word RAM is read one word behind the programmed source.
        const VdpScdDmaSourcesRecord& scd = VdpScdDmaSources;
        // Source 0x200000 therefore starts at offset 0x1FFFE, the end of its window, and continues
        // from offset 0.
        reader.offset = (source - 2) & kWindowMask;
        const uint8_t mode = scd.MemoryMode ? *scd.MemoryMode : 0;
        if (mode & 0x04) {
            if (source >= 0x220000) {
                reader.cellRead = scd.CellReadWord;
                return reader.cellRead != nullptr;
            }
            if (!scd.WordRam1M) return false;
            reader.memory = scd.WordRam1M + (mode & 1) * 0x20000u;
            return true;
        }
        if (!scd.WordRam2M) return false;
        reader.memory = scd.WordRam2M + (source & 0x20000);
        return true;
    }
    if (source >= 0xE00000) return OpenGenesisSource(source, reader);
    return false;
}

bool OpenSource(uint32_t source, DmaSourceReader& reader) {
    switch (CurrentMachine) {
    case MachineKind::Genesis: return OpenGenesisSource(source, reader);
    case MachineKind::SegaCd: return OpenScdSource(source, reader);
    default: return false;
    }
}

// Sampled once per VdpRunDma call, so a transfer that runs into or out of blanking changes speed
// only at its next call. The status bit is used as it stands; the counters are not refreshed here.
const uint8_t* CostTable() {
    const bool active = (VdpRegisters[1] & 0x40) && !(S.Status & kVdpStatusVBlank);
    const bool h40 = VdpRenderParams.CellsPerLine == 40;
    if (h40) return VdpDmaCostTables[active ? kDmaCostH40Active : kDmaCostH40Blank];
    return VdpDmaCostTables[active ? kDmaCostH32Active : kDmaCostH32Blank];
}

void EndTransfer() {
    // This must be zero before the replay, because VdpWritePort defers every write while words are
    // left.
    S.DmaWordsLeft = 0;
    if (VdpDeferredWrite.Pending) {
        // The flag drops before the replay: a replayed command that starts and finishes a transfer of
        // its own must not find this write still waiting and run it a second time.
        VdpDeferredWrite.Pending = 0;
        VdpWritePort(VdpDeferredWrite.Offset, static_cast<uint16_t>(VdpDeferredWrite.Data));
    }
    M68kMainCpu.Context.PendingInterrupts &= static_cast<uint8_t>(~kBusHold);
}

// Here the length counts bytes. They move one at a time, so overlapping ranges repeat data: with
// step 1 and a destination one past the source, the first byte spreads over the whole range. The
// copy finishes within the call and charges no 68000 cycles.
void CopyVram() {
    const uint32_t length = VdpDmaLength();
    S.DmaSource = VdpRegisters[22] * 256u + VdpRegisters[21];
    S.DmaWordsLeft = length;
    const uint32_t step = VdpRegisters[15];
    for (uint32_t i = 0; i < length; ++i) {
        Vram[S.Address & 0xFFFF] = Vram[S.DmaSource & 0xFFFF];
        S.Address += step;
        S.DmaSource += 1;
    }
    S.DmaWordsLeft = 0;
}

} // namespace

uint32_t VdpDmaLength() {
    const uint32_t length = VdpRegisters[20] * 256u + VdpRegisters[19];
    return length ? length : 0x10000;
}

void VdpStartDma() {
    const uint8_t kind = VdpRegisters[23];
    if (!(kind & 0x80)) {
        // Registers 23, 22 and 21 holding 0x7F, 0x80 and 0 give source 0xFF0000.
        const uint32_t source = (kind & 0x7F) * 0x20000u + VdpRegisters[22] * 0x200u + VdpRegisters[21] * 2u;
        if (source >= 0x400000 && source < 0xE00000) return;
        S.DmaSource = source;
        S.DmaWordsLeft = VdpDmaLength();
        VdpRunDma();
    } else if (!(kind & 0x40)) {
        S.FillPending = 1;
    } else {
        CopyVram();
    }
}

// The high byte goes to the neighbour of each address: with step 1 from address 0 it lands on 1,
// 0, 3, 2, replacing the low byte first stored at 0.
void VdpFillVram(uint16_t value) {
    const uint32_t count = VdpDmaLength() + 1;
    const uint32_t step = VdpRegisters[15];
    Vram[S.Address & 0xFFFF] = static_cast<uint8_t>(value);
    for (uint32_t i = 0; i < count; ++i) {
        Vram[(S.Address ^ 1) & 0xFFFF] = static_cast<uint8_t>(value >> 8);
        S.Address += step;
    }
}

void VdpRunDma() {
    if (S.DmaWordsLeft == 0) return;
    M68kContext& cpu = M68kMainCpu.Context;
    cpu.PendingInterrupts |= kBusHold;

    DmaSourceReader reader;
    if (!OpenSource(S.DmaSource, reader)) {
        EndTransfer();
        return;
    }
    const uint8_t* costs = CostTable();
    // The table position follows the source's word address, so a transfer split over several calls
    // resumes at the entry it had reached.
    int entry = static_cast<int>((S.DmaSource >> 1) & 31);
    const int vramShift = (S.AccessCode & 0x0F) == kVdpVramWrite ? 1 : 0;

    // The first word of every call moves before any cost is charged.
    uint32_t left = S.DmaWordsLeft;
    for (;;) {
        // A false result means the destination address has left its memory; EndTransfer then
        // discards the words still to come.
        if (!VdpWriteData(reader.Next())) break;
        if (--left == 0) break;
        if (costs[entry] == kVdpDmaCostEnd) entry -= kVdpDmaCostEntries;
        const int32_t cost = costs[entry++] << vramShift;
        // The counter keeps whole cycles above bit 15. A VRAM word at an entry of 27 costs 54
        // cycles, subtracted as 54 x 65536.
        cpu.CycleCounter -= cost * 65536;
        if (cpu.CycleCounter < 0) {
            const uint32_t done = S.DmaWordsLeft - left;
            S.DmaWordsLeft = left;
            // Only the low 17 bits advance, matching the reader's wrap: 0x3FFFE after two words
            // becomes 0x20002, not 0x40002.
            S.DmaSource = (S.DmaSource & 0xFFFE0001) | ((S.DmaSource + 2 * done) & 0x1FFFF);
            // The overrun is dropped here, not carried into the next slice.
            cpu.CycleCounter = -1;
            return;
        }
    }
    EndTransfer();
}

// Each pass grants about a line of cycles. The loop makes progress because a VdpRunDma call with
// words left either moves at least one or drops the transfer.
void VdpFinishDma() {
    M68kContext& cpu = M68kMainCpu.Context;
    while (VdpPortState.DmaWordsLeft != 0) {
        cpu.CycleCounter += (kLineCycles - 1) * 65536;
        VdpRunDma();
    }
    cpu.CycleCounter = -1;
}
