// The Master System / Game Gear VDP's programming side: control and data ports, registers and the table
// bases they set, status and interrupt line, V and H counters, power-on state and lookup tables.
#include <cstring>

#include "common/picture.h"
#include "common/shared_state.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "z80/z80.h"

// Turns the Z80's port accesses into VDP state. Two control bytes choose a register, or an address
// and access type in SmsVdpPortState; the data port then steps through VRAM or palette memory from
// there. Register values become table addresses and interrupt line changes as they are written, so
// line drawing finds ready values in SmsVdpLineState. Since SmsVdpWriteRegister ignores an
// unchanged value, code that needs its effects again first makes the stored byte differ. The V and
// H counters are derived from the frame position when asked for.
SmsVdpMode SmsVdpCurrentMode = SmsVdpMode::Mode4;
SmsVdpRegistersRecord SmsVdpRegisters = {{}, 0, 0, 0, 0xFF};
SmsVdpPortStateRecord SmsVdpPortState = {};
uint8_t SmsVdpCram[kSmsCramBytes];
uint8_t SmsVdpCramShadow[kSmsCramBytes];
SmsVdpLineStateRecord SmsVdpLineState = {};
uint8_t SmsTileExpandTable[256][8];
uint8_t SmsTileExpandMirrorTable[256][8];
uint8_t SmsPriorityTable[65536];
uint8_t SmsHCounterTable[228];

namespace {
bool IsGameGear() {
    return SmsCurrentModel == SmsModel::GameGear;
}
uint32_t PaletteMask() {
    return IsGameGear() ? 0x3F : 0x1F;
}

void SetIrq(bool on) {
    if (on)
        Z80Context.InterruptLines |= Z80IrqLine;
    else
        Z80Context.InterruptLines &= static_cast<uint8_t>(~Z80IrqLine);
}

// A pending latch ends with a data-port access: the first byte becomes the address's low bits.
void FinishLatch() {
    SmsVdpPortStateRecord& p = SmsVdpPortState;
    if (!p.Latch) return;
    // After 0x80 alone, an address of 0x1234 becomes 0x1280; its high bits and the access type
    // stay as they were.
    p.Address = (p.Address & ~0xFFu) | p.FirstByte;
    if (p.AccessCode == SmsVdpAccess::PaletteWrite) p.Address &= PaletteMask();
    p.Latch = false;
}
} // namespace

void SmsVdpWriteControl(uint8_t v) {
    SmsVdpPortStateRecord& p = SmsVdpPortState;
    if (!p.Latch) {
        p.FirstByte = v;
        p.Latch = true;
        return;
    }
    p.Latch = false;
    // The top two bits choose the action: first byte 0x00 then 0x78 sets VRAM address 0x3800 for
    // writing, and 0xE0 then 0x81 puts 0xE0 in register 1.
    switch (v >> 6) {
    case 0:
        p.AccessCode = SmsVdpAccess::VramRead;
        p.Address = static_cast<uint32_t>((v & 0x3F) << 8 | p.FirstByte);
        // The byte is fetched ahead, so the first data read returns this one and the address
        // already points to the next.
        p.ReadBuffer = SmsVdpVram[p.Address];
        p.Address = (p.Address + 1) & 0x3FFF;
        return;
    case 2: {
        const int r = v & 0x3F;
        // Register numbers from 16 up have no place in Registers and are taken as a VRAM write
        // address.
        if (r < 16) {
            SmsVdpWriteRegister(r, p.FirstByte);
            SmsVdpRegisters.Registers[r] = p.FirstByte;
            return;
        }
        [[fallthrough]];
    }
    case 1:
        p.AccessCode = SmsVdpAccess::VramWrite;
        p.Address = static_cast<uint32_t>((v & 0x3F) << 8 | p.FirstByte);
        return;
    default:
        p.AccessCode = SmsVdpAccess::PaletteWrite;
        p.Address = p.FirstByte & PaletteMask();
        return;
    }
}

void SmsVdpWriteData(uint8_t v) {
    SmsVdpPortStateRecord& p = SmsVdpPortState;
    FinishLatch();
    switch (p.AccessCode) {
    case SmsVdpAccess::PaletteWrite:
        p.Address &= PaletteMask();
        SmsVdpCram[p.Address] = v;
        // A Game Gear colour takes two bytes and is converted when the odd one arrives; a lone
        // even byte converts nothing.
        if (!IsGameGear())
            SmsVdpConvertColour(static_cast<int>(p.Address));
        else if (p.Address & 1)
            SmsVdpConvertGgColour(static_cast<int>(p.Address - 1));
        p.Address = (p.Address + 1) & PaletteMask();
        return;
    case SmsVdpAccess::VramRead:
    case SmsVdpAccess::VramWrite:
        p.Address &= 0x3FFF;
        SmsVdpVram[p.Address] = v;
        SmsVdpNoteVramWrite(p.Address, v);
        p.Address = (p.Address + 1) & 0x3FFF;
        return;
    default: return;
    }
}

uint8_t SmsVdpReadData() {
    SmsVdpPortStateRecord& p = SmsVdpPortState;
    FinishLatch();
    if (p.AccessCode == SmsVdpAccess::VramRead || p.AccessCode == SmsVdpAccess::VramWrite) {
        // Returns the byte fetched last time and fetches the next, so reads run one behind the
        // address.
        const uint8_t result = p.ReadBuffer;
        p.Address &= 0x3FFF;
        p.ReadBuffer = SmsVdpVram[p.Address];
        p.Address = (p.Address + 1) & 0x3FFF;
        return result;
    }
    if (p.AccessCode == SmsVdpAccess::PaletteWrite) {
        // A palette read returns what the read buffer holds; only the address moves on.
        p.Address = (p.Address + 1) & PaletteMask();
    }
    return p.ReadBuffer;
}

uint8_t SmsVdpReadStatus() {
    // Bits 0 and 1 track pending interrupts internally and are hidden from the Z80. The read also
    // clears every flag and drops the latch, so the next control byte counts as a first one.
    const uint8_t result = SmsVdpRegisters.Status & 0xFC;
    SmsVdpRegisters.Status = 0;
    SetIrq(false);
    SmsVdpPortState.Latch = false;
    return result;
}

void SmsVdpWriteRegister(int r, uint8_t v) {
    if (v == SmsVdpRegisters.Registers[r]) return;
    if (SmsVdpCurrentMode != SmsVdpMode::Mode4) {
        TmsWriteRegister(r, v);
        return;
    }
    const uint8_t status = SmsVdpRegisters.Status;
    switch (r) {
    case 0:
        // Enabling an interrupt that is already pending raises the line at once. Disabling it
        // lowers the line only when the other source has nothing pending.
        if (v & 0x10) {
            if (status & 0x02) SetIrq(true);
        } else if (!(status & 0x01)) {
            SetIrq(false);
        }
        break;
    case 1:
        if (v & 0x20) {
            if (status & 0x01) SetIrq(true);
        } else if (!(status & 0x02)) {
            SetIrq(false);
        }
        break;
    case 2:
        // With 192 lines, 0xFF gives 0x3800; the taller modes keep two address bits and add 0x700,
        // giving 0x3700. A change of height therefore needs register 2 applied again.
        SmsVdpLineState.NameTable =
            SmsMachineState.SmsActiveLines == 192 ? (v & 0x0Eu) << 10 : ((v & 0x0Cu) << 10) + 0x700;
        break;
    case 5: SmsVdpLineState.SpriteTable = (v & 0x7Eu) << 7; break;
    case 6: SmsVdpLineState.SpritePatterns = (v & 0x04u) << 11; break;
    default: break;
    }
}

void SmsVdpReapplyRegister(int r) {
    uint8_t& reg = SmsVdpRegisters.Registers[r];
    const uint8_t value = reg;
    // The complement differs from the value in every bit, so the early return in
    // SmsVdpWriteRegister cannot trigger.
    reg = static_cast<uint8_t>(~value);
    SmsVdpWriteRegister(r, value);
    reg = value;
}

void SmsVdpUpdateCounters() {
    SmsVdpRegistersRecord& v = SmsVdpRegisters;
    v.ActiveLine = 0xFF;
    int n = Z80Context.CycleBudget + Z80Context.CyclesAfterSlice;
    if (n < 0) n = 0;
    if (n > 227) n = 227;
    v.HCounter = SmsHCounterTable[n];
    const int line = FrameLine;
    const bool pal = FrameLineCount == 313;
    // Per height and line count: the lines that count up from one past the display, then the ranges
    // that jump back, the last range being the active display.
    struct Range {
        int first;
        int offset;
    };
    Range ranges[4];
    int count;
    const int active = SmsMachineState.SmsActiveLines;
    if (active == 240) {
        ranges[0] = {0, 0xF0}, ranges[1] = {16, -16}, ranges[2] = {27, -73}, ranges[3] = {73, -73};
        count = 4;
    } else if (active == 224) {
        if (pal) {
            ranges[0] = {0, 0xE0}, ranges[1] = {32, -32}, ranges[2] = {35, -89}, ranges[3] = {89, -89};
            count = 4;
        } else {
            ranges[0] = {0, 0xE0}, ranges[1] = {11, -38}, ranges[2] = {38, -38};
            count = 3;
        }
    } else if (pal) {
        ranges[0] = {0, 0xC0}, ranges[1] = {51, -121}, ranges[2] = {121, -121};
        count = 3;
    } else {
        ranges[0] = {0, 0xC0}, ranges[1] = {27, -70}, ranges[2] = {70, -70};
        count = 3;
    }
    int i = count - 1;
    while (i > 0 && line < ranges[i].first)
        --i;
    v.VCounter = static_cast<uint8_t>(line + ranges[i].offset);
    if (i == count - 1) v.ActiveLine = static_cast<uint8_t>(line + ranges[i].offset);
}

void SmsVdpLatchVScroll() {
    SmsVdpLineState.LatchedVScroll = SmsVdpRegisters.Registers[9];
}

void SmsVdpReset() {
    static constexpr uint8_t kPowerOn[11] = {0x06, 0x80, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFB, 0x00, 0x00, 0x00, 0xFF};
    for (int r = 0; r < 11; ++r) {
        SmsVdpRegisters.Registers[r] = static_cast<uint8_t>(~kPowerOn[r]);
        SmsVdpWriteRegister(r, kPowerOn[r]);
        SmsVdpRegisters.Registers[r] = kPowerOn[r];
    }
    for (int bank = 0; bank < kColourBanks; ++bank) {
        const int entries = bank == 0 ? 32 : kColourBankEntries;
        std::memset(ColourTable + bank * kColourBankEntries, 0, entries * sizeof(uint32_t));
    }
    std::memset(SmsVdpCram, 0, sizeof SmsVdpCram);
    std::memset(SmsVdpCramShadow, 0, sizeof SmsVdpCramShadow);
    std::memset(LinePaletteChanges, 0, sizeof LinePaletteChanges);
}

void SmsVdpRefresh() {
    SmsVdpRegisters.ActiveLine = 0xFF;
    for (int r = 0; r < 8; ++r)
        SmsVdpReapplyRegister(r);
    if (IsGameGear()) {
        for (int o = 0; o < kSmsCramBytes; o += 2) {
            // The shadow is made to differ from every palette byte, so a conversion that compares
            // the two cannot skip the colour.
            SmsVdpCramShadow[o] = static_cast<uint8_t>(~SmsVdpCram[o]);
            SmsVdpCramShadow[o + 1] = static_cast<uint8_t>(~SmsVdpCram[o + 1]);
            SmsVdpConvertGgColour(o);
        }
    } else {
        for (int i = 0; i < 32; ++i) {
            SmsVdpCramShadow[i] = static_cast<uint8_t>(~SmsVdpCram[i]);
            SmsVdpConvertColour(i);
        }
    }
}

// The count falls by about three for every four entries, in three runs: entries 0-176 go from 132
// to 0, 177-208 from 255 to 232, and 209-227 from 147 to 133, where entry 0 carries on.
void SmsBuildHCounterTable() {
    float x = 132.9f;
    int phase = 0;
    for (int i = 0; i < 228; ++i) {
        SmsHCounterTable[i] = static_cast<uint8_t>(static_cast<int>(x));
        x -= 0.75438595f;
        if (phase == 0 && x < 0) {
            x = 255.99f;
            phase = 1;
        } else if (phase == 1 && x < 232) {
            x = 147.5f;
            phase = 2;
        }
    }
}

uint8_t SmsPriorityLineMask = 0x1F, SmsPrioritySpriteMark = 0xD0;

// Background 0x45, with priority and a colour, becomes 0xC5 under either pair of masks. Over
// background 0x05, sprite colour 3 gives 0xD3 with mode 4's mark and 0xC3 with the TMS one. Bit 7
// tells SmsMergeSpritePixel that the pixel is taken. The masks are stored because
// SmsMergeSpriteWord computes the same result without the table.
void SmsBuildPriorityTable(uint8_t lineMask, uint8_t spriteMark) {
    SmsPriorityLineMask = lineMask;
    SmsPrioritySpriteMark = spriteMark;
    for (int sprite = 0; sprite < 256; ++sprite) {
        for (int line = 0; line < 256; ++line) {
            uint8_t result;
            if ((line & 0x0F) && (line & 0x40))
                result = static_cast<uint8_t>((line & lineMask) | 0xC0);
            else if (sprite & 0x0F)
                result = static_cast<uint8_t>((sprite & 0x0F) | spriteMark);
            else
                result = static_cast<uint8_t>(line & lineMask);
            SmsPriorityTable[sprite << 8 | line] = result;
        }
    }
}

void SmsVdpBuildTables() {
    for (int b = 0; b < 256; ++b) {
        for (int k = 0; k < 8; ++k) {
            // Leftmost pixel first: 0x80 sets element 0 here and element 7 in the mirrored table.
            SmsTileExpandTable[b][k] = static_cast<uint8_t>((b >> (7 - k)) & 1);
            SmsTileExpandMirrorTable[b][k] = static_cast<uint8_t>((b >> k) & 1);
        }
    }
    SmsBuildPriorityTable(0x1F, 0xD0);
    SmsBuildHCounterTable();
}
