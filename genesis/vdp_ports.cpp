// The VDP's programmer side: the port record, the register file and its derived render parameters, and
// the data and control ports.
#include <cstring>

#include "common/byte_order.h"
#include "common/picture.h"
#include "genesis/vdp.h"
#include "genesis/vdp_internal.h"
#include "sound/psg.h"

uint8_t* Vram = nullptr;
uint8_t Cram[kCramBytes * 2];
uint8_t Vsram[kVsramBytes];
uint8_t VdpRegisters[32];
// These select 40 cells (register 12) and an address step of 2 (register 15), with the display,
// the frame interrupt and DMA switched off in register 1.
const uint8_t VdpRegisterDefaults[24] = {0x04, 0x04, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0,
                                         0x81, 0,    0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0};
VdpPortStateRecord VdpPortState;
VdpDeferredWriteRecord VdpDeferredWrite;
VdpRenderParamsRecord VdpRenderParams;

namespace {

VdpRenderParamsRecord& P = VdpRenderParams;
VdpPortStateRecord& S = VdpPortState;

// Each mask keeps the colour in bits 0-3 and puts the palette in bits 4-5 and priority in bit 6.
// Priority 1 with palette 2 is index 6: 0xF5 AND 0x6F gives 0x65.
constexpr uint8_t kAttributeMasks[8] = {0x0F, 0x1F, 0x2F, 0x3F, 0x4F, 0x5F, 0x6F, 0x7F};

// Either bit is enough. Reading the register instead of CellsPerLine lets registers 3 and 5 be
// derived correctly before register 12 has been applied.
bool Is40Cells() {
    return (VdpRegisters[12] & 0x81) != 0;
}

// The wider mode ignores one more address bit: register 3 at 0x3E gives 0xF000 with 40 cells and
// 0xF800 with 32.
void DeriveWindowBase() {
    P.WindowBase = (VdpRegisters[3] & (Is40Cells() ? 0x3C : 0x3E)) * 0x400u;
}
void DeriveSpriteTableBase() {
    P.SpriteTableBase = (VdpRegisters[5] & (Is40Cells() ? 0x7E : 0x7F)) * 0x200u;
}

// Needs CellsPerLine to be current. With 40 cells, 0x8A gives columns 20 to 39 and 0x0A gives 0 to
// 19; 0 gives an empty window. The edge is not clamped and can reach 62, beyond the line.
void DeriveWindowColumns() {
    const uint8_t r = VdpRegisters[17];
    const int edge = 2 * (r & 0x1F);
    if (r & 0x80) {
        P.WindowLeft = edge;
        P.WindowRight = P.CellsPerLine;
    } else {
        P.WindowLeft = 0;
        P.WindowRight = edge;
    }
}

void DerivePlaneSize() {
    uint8_t r = VdpRegisters[16];
    if (r == 0x31) r = 0x11; // 64 x 128 is taken as 64 x 64
    const unsigned width = r & 3;
    // Planes 128 cells wide are held to 256 lines whatever the height bits say. For comparison,
    // 0x11 gives 64 columns and a height mask of 0x1FF.
    const unsigned height = (width == 3) ? 0 : (r >> 4) & 3;
    static constexpr int kColumns[4] = {32, 64, 32, 128};
    static constexpr int kRowCells[4] = {32, 64, 0, 128};
    P.PlaneColumns = kColumns[width];
    P.PlaneRowCells = kRowCells[width];
    P.PlaneHeightMask = 0x0FF + 0x100 * height;
}

// Disabling withdraws only the CPU request and leaves the status bit, so a later enable can still
// raise the interrupt. Raising it clears clearBits, which stops the same event from being
// requested again.
void RaiseOrWithdraw(bool enabled, uint16_t pending, uint16_t clearBits, uint8_t request) {
    uint8_t& requests = M68kMainCpu.Context.PendingInterrupts;
    if (!enabled) {
        requests &= static_cast<uint8_t>(~request);
    } else if (S.Status & pending) {
        S.Status &= static_cast<uint16_t>(~clearBits);
        requests |= request;
    }
}

void WriteControl(uint16_t value) {
    // This test comes first, so a second command word is accepted even if it looks like a register
    // write.
    if (!(S.CommandPending & 1)) {
        if ((value & 0xC000) == 0x8000) {
            const unsigned n = (value >> 8) & 0x1F;
            const uint8_t v = static_cast<uint8_t>(value);
            // An unchanged value has no side effects. VdpRefreshState calls VdpWriteRegister
            // directly to get round this.
            if (VdpRegisters[n] != v) {
                VdpRegisters[n] = v;
                VdpWriteRegister(n, v);
            }
            S.AccessCode = 0;
            S.Address = 0;
        } else {
            S.CommandWords = (S.CommandWords & 0xFFFF) | (static_cast<uint32_t>(value) << 16);
            S.CommandPending = 1;
        }
        return;
    }
    S.CommandWords = (S.CommandWords & 0xFFFF0000) | value;
    S.CommandPending = 0;
    // Address and AccessCode must be ready before VdpStartDma, which may move words at once.
    VdpDecodeCommand();
    if (S.AccessCode & kVdpAccessDma) {
        S.AccessCode &= static_cast<uint8_t>(~kVdpAccessDma);
        VdpStartDma();
    }
}

// A data-port access first completes a half-written command with the previous second word.
void FinishPendingCommand() {
    if (S.CommandPending & 1) {
        S.CommandPending = 0;
        VdpDecodeCommand();
    }
}

} // namespace

void VdpDeriveWindowRows() {
    const uint8_t r = VdpRegisters[18];
    const int edge = 8 * (r & 0x1F);
    if (r & 0x80) {
        P.WindowTop = edge;
        P.WindowBottom = P.DisplayHeight;
    } else {
        P.WindowTop = 0;
        P.WindowBottom = edge;
    }
}

void VdpDecodeCommand() {
    const uint32_t w = S.CommandWords;
    // The code and address are scattered over both words: 0x6000 then 0x0083 gives code 0x21, a
    // VRAM write with DMA, and address 0xE000. The DMA bit survives only if register 1 bit 4 is
    // set.
    S.AccessCode = static_cast<uint8_t>((w >> 30) | ((w & 0xF0) >> 2));
    S.Address = ((w >> 16) & 0x3FFF) | ((w & 3) << 14);
    if (!(VdpRegisters[1] & 0x10)) S.AccessCode &= static_cast<uint8_t>(~kVdpAccessDma);
}

bool VdpWriteData(uint16_t value) {
    S.Status &= static_cast<uint16_t>(~(kVdpStatusFifoFull | kVdpStatusFifoEmpty));
    const uint32_t step = VdpRegisters[15];
    switch (S.AccessCode & 0x0F) {
    case kVdpVramWrite: {
        const uint32_t a = S.Address & 0xFFFF;
        Vram[a] = static_cast<uint8_t>(value >> 8);
        // An odd address swaps the two bytes: 0x1234 written to address 5 puts 0x12 at 5 and 0x34
        // at 4.
        Vram[a ^ 1] = static_cast<uint8_t>(value);
        S.Address += step;
        // VdpRunDma stops on false: address 0xFFFE with step 2 becomes 0x10000. Port writes ignore
        // the result and wrap through the mask.
        return S.Address <= 0xFFFF;
    }
    case kVdpCramWrite: {
        const uint32_t a = S.Address & 0x7E;
        WriteBe16(&Cram[a], value);
        // The conversion reads the word back from CRAM, so it must follow the store.
        VdpConvertColour(a);
        S.Address += step;
        return (S.Address & 0x7E) == S.Address;
    }
    case kVdpVsramWrite: {
        const uint32_t a = S.Address & 0x7E;
        // Words past the used part are dropped, but the address still advances.
        if (a < kVsramUsedBytes) WriteBe16(&Vsram[a], value);
        S.Address += step;
        return (S.Address & 0x7E) == S.Address;
    }
    // Other codes discard the value and leave the address alone, yet report true, so a transfer
    // keeps consuming its source.
    default: return true;
    }
}

uint16_t VdpReadData() {
    uint16_t result;
    switch (S.AccessCode & 0x0F) {
    case kVdpVramRead: result = ReadBe16(&Vram[S.Address & 0xFFFE]); break;
    case kVdpVsramRead: {
        // Words 40-63 are not part of the VSRAM that the chip exposes: they read as 0.
        const uint32_t a = S.Address & 0x7E;
        result = a < kVsramUsedBytes ? ReadBe16(&Vsram[a]) : 0;
        break;
    }
    case kVdpCramRead: result = ReadBe16(&Cram[S.Address & 0x7E]); break;
    // Returns early, so an access code that is not a read does not advance the address.
    default: return 0;
    }
    S.Address += VdpRegisters[15];
    return result;
}

uint16_t VdpReadPort(uint32_t offset) {
    offset &= 0x1E;
    if (offset < 4) {
        FinishPendingCommand();
        return VdpReadData();
    }
    if (offset < 8) {
        // Brings the blanking bits up to date before the snapshot. The caller gets the collision
        // and overflow bits as they were before this read clears them, and a half-written command
        // is abandoned.
        VdpUpdateCounters();
        const uint16_t status = S.Status;
        S.Status = static_cast<uint16_t>((S.Status & ~(kVdpStatusCollision | kVdpStatusOverflow)) |
                                         kVdpStatusFifoEmpty);
        S.CommandPending = 0;
        return status;
    }
    if (offset < 0x10) {
        VdpUpdateCounters();
        uint8_t v = S.VCounter;
        // Rotates the counter left by one, moving its top bit to bit 0: 0x81 reads as 0x03.
        if (VdpInterlaceMode2 & 1) v = static_cast<uint8_t>((v << 1) | (v >> 7));
        return static_cast<uint16_t>((v << 8) | S.HCounter);
    }
    return 0xFFFF;
}

void VdpWritePort(uint32_t offset, uint16_t value) {
    offset &= 0x1E;
    // Writes to every port, the PSG included, wait here; EndTransfer replays the one that is kept.
    if (S.DmaWordsLeft != 0) {
        VdpDeferredWrite.Pending = 1;
        VdpDeferredWrite.Data = value;
        VdpDeferredWrite.Offset = offset;
        return;
    }
    if (offset < 4) {
        FinishPendingCommand();
        if (S.FillPending & 1) {
            S.FillPending = 0;
            VdpFillVram(value);
        } else {
            VdpWriteData(value);
        }
    } else if (offset < 8) {
        WriteControl(value);
    } else if (offset >= 0x10) {
        PsgWrite(static_cast<uint8_t>(value));
    }
}

void VdpWriteRegister(unsigned n, uint8_t v) {
    switch (n & 0x1F) {
    case 0:
        RaiseOrWithdraw(v & 0x10, kVdpStatusLineIntPending,
                        kVdpStatusLineIntPending | kVdpStatusFrameIntPending, kLevel4Request);
        break;
    case 1:
        RaiseOrWithdraw(v & 0x20, kVdpStatusFrameIntPending,
                        kVdpStatusFrameIntPending | kVdpStatusFrameIntOccurred | kVdpStatusLineIntPending,
                        kLevel6Request);
        break;
    case 2: P.PlaneABase = (v & 0x38) * 0x400u; break;
    case 3: DeriveWindowBase(); break;
    case 4: P.PlaneBBase = (v & 0x07) * 0x2000u; break;
    case 5: DeriveSpriteTableBase(); break;
    case 7: {
        const uint32_t a = 2u * (v & 0x3F);
        // The inverted copy can never equal the entry, so VdpConvertColour is forced to convert it
        // and refresh the backdrop even though CRAM has not changed.
        WriteBe16(&Cram[kCramBytes + a], static_cast<uint16_t>(~ReadBe16(&Cram[a])));
        VdpConvertColour(a);
        break;
    }
    case 12:
        // The width must be stored before DeriveWindowColumns uses it. The window and sprite table
        // bases follow because their masks depend on the width.
        P.CellsPerLine = Is40Cells() ? 40 : 32;
        P.WindowRowCells = Is40Cells() ? 64 : 32;
        DeriveWindowBase();
        DeriveWindowColumns();
        DeriveSpriteTableBase();
        break;
    case 13: P.HScrollBase = (v & 0x3F) * 0x400u; break;
    case 16: DerivePlaneSize(); break;
    case 17: DeriveWindowColumns(); break;
    case 18: VdpDeriveWindowRows(); break;
    default: break;
    }
}

// Clears the whole port record, the 50 Hz status bit included, but leaves VRAM, CRAM, VSRAM and
// the spare registers as they were.
void VdpReset() {
    S = VdpPortStateRecord{};
    VdpDeferredWrite.Pending = 0;
    P.HScrollBase = 0;
    std::memcpy(VdpRegisters, VdpRegisterDefaults, sizeof VdpRegisterDefaults);
    VdpRefreshState();
}

void VdpRefreshState() {
    // Outside the active display, VdpConvertColour stores into the colour table; with a display
    // line set, it could write to the palette-change records that are cleared below.
    S.DisplayLine = 0xFF;
    std::memcpy(P.AttributeMasks, kAttributeMasks, sizeof kAttributeMasks);
    for (unsigned n = 0; n < 24; ++n)
        VdpWriteRegister(n, VdpRegisters[n]);
    for (uint32_t a = 0; a < kCramBytes; a += 2) {
        WriteBe16(&Cram[kCramBytes + a], static_cast<uint16_t>(~ReadBe16(&Cram[a])));
        VdpConvertColour(a);
    }
    std::memset(LinePaletteChanges, 0, sizeof LinePaletteChanges);
    // Comes last because it latches the sprite table base just derived, and recomputes the window
    // rows that register 18 set using the previous display height.
    VdpLatchFrame();
}
