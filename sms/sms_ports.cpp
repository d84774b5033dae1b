// The Z80's ports on the Master System family: VDP and counters, PSG, pads with the reset button and
// region detection, memory control, the FM unit, and the Game Gear's own ports.
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "sms/sms_fm_unit.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "sound/psg.h"

namespace {
// Decodes the low byte of a Z80 port address and passes the access on to the VDP, PSG or FM unit,
// or builds a pad byte on the spot. Ports common to the models are tried first; a Game Gear then
// uses its own low ports and does not reach the FM unit or PortDd. Levels written to port 0x3F and
// the reset button wait in SmsMachineState until PortDd reads them.
bool IsGameGear() {
    return SmsCurrentModel == SmsModel::GameGear;
}

// Pad 1 directions and buttons 1 and 2 in bits 0-5, active low.
uint8_t Pad1Bits() {
    // Bit 6 moves to bit 4 and bit 4 to bit 5, so 0xBF, with bit 6 low, gives 0x2F.
    const uint8_t p = PadButtons[0];
    return static_cast<uint8_t>((p & 0x0F) | ((p >> 2) & 0x10) | ((p << 1) & 0x20));
}

uint8_t PortDc() {
    const uint8_t p2 = PadButtons[2];
    if (IsGameGear()) return Pad1Bits() | 0xC0;
    return static_cast<uint8_t>(Pad1Bits() | ((p2 << 6) & 0xC0));
}

uint8_t PortDd() {
    const uint8_t p2 = PadButtons[2];
    const uint8_t value = static_cast<uint8_t>(((p2 >> 2) & 0x03) | ((p2 >> 4) & 0x04) | ((p2 >> 1) & 0x08) |
                                               SmsMachineState.SmsResetButton | 0x20 |
                                               (SmsMachineState.SmsPort3FLevels & 0xC0));
    // Back to the released level once read, so a press is seen by a single read.
    SmsMachineState.SmsResetButton = 0x10;
    return value;
}

uint8_t GgPort0() {
    uint8_t value = PadButtons[0] & 0x80;
    if (CurrentCountry != static_cast<uint8_t>(Country::Japan)) value |= 0x40;
    if (CurrentCountry == static_cast<uint8_t>(Country::Europe)) value |= 0x20;
    return value;
}
} // namespace

uint8_t SmsPortIn(uint16_t portAddress) {
    const uint8_t port = static_cast<uint8_t>(portAddress);
    switch (port) {
    case 0xBD:
    case 0xBF: return SmsVdpReadStatus();
    case 0xBE: return SmsVdpReadData();
    // The counters are worked out on demand, so the update has to precede the read.
    case 0x7E: SmsVdpUpdateCounters(); return SmsVdpRegisters.VCounter;
    case 0x7F: SmsVdpUpdateCounters(); return SmsVdpRegisters.HCounter;
    case 0xC0:
    case 0xDC: return PortDc();
    default: break;
    }
    if (IsGameGear()) {
        if (port == 0x00) return GgPort0();
        if (port <= 0x06) return SmsMachineState.SmsGgPorts[port];
        if (port == 0xFF) return 0x3F;
        return 0xFF;
    }
    if (port == 0xC1 || port == 0xDD) return PortDd();
    if (port == 0xF2 && !(SmsFmUnitState & 1)) {
        SmsFmUnitState &= ~0x04;
        return SmsMachineState.SmsFmDetectLatch;
    }
    return 0xFF;
}

void SmsPortOut(uint16_t portAddress, uint8_t value) {
    const uint8_t port = static_cast<uint8_t>(portAddress);
    switch (port) {
    case 0x3E: SmsWriteMemoryControl(value); return;
    case 0x7E:
    case 0x7F: PsgWrite(value); return;
    case 0xBD:
    case 0xBF: SmsVdpWriteControl(value); return;
    case 0xBE: SmsVdpWriteData(value); return;
    default: break;
    }
    if (IsGameGear()) {
        if (port == 0x06) {
            // The hook takes no arguments and finds the value in the mailbox, so that is filled
            // first.
            VgmLogMailbox.GameGearStereo = value;
            if (VgmLogHooks.GgStereoWrite) VgmLogHooks.GgStereoWrite();
            GameGearStereo = value;
        }
        if (port >= 0x01 && port <= 0x06) SmsMachineState.SmsGgPorts[port] = value;
        return;
    }
    switch (port) {
    case 0x3F: {
        // Bits 7 and 5 become bits 7 and 6 of port 0xDD. 0xA0 gives 0xC0, which Japan inverts to
        // 0x00; software can tell the regions apart by this.
        uint8_t levels = static_cast<uint8_t>((value & 0x80) | ((value & 0x20) << 1));
        if (CurrentCountry == static_cast<uint8_t>(Country::Japan)) levels ^= 0xC0;
        SmsMachineState.SmsPort3FLevels = levels;
        return;
    }
    case 0xF2:
        SmsMachineState.SmsFmDetectLatch = value;
        SmsFmUnitState &= ~0x02;
        return;
    case 0xF0:
        SmsFmUnitState &= ~0x08;
        SmsFmSelectRegister(value);
        return;
    case 0xF1:
        // Data passes only with bits 0-3 all clear: writing 0xF2 clears bit 1, reading it bit 2,
        // and writing 0xF0 bit 3. Nothing in these ports clears bit 0.
        if (!(SmsFmUnitState & 0x0F)) SmsFmWriteData(value);
        return;
    default: return;
    }
}
