/*
 * Builds each controller port's answer from its PadButtons bytes and the TH level last written to
 * it. Writes store the byte and count falling TH edges; reads use that count to choose the
 * ordinary answer or the 6-button cycle. Reads in that cycle also change state, so repeating one
 * can give a different value.
 */
#include "genesis/gen_pads.h"

#include "common/shared_state.h"

IoSixButtonStateRecord IoSixButtonState = {{3, 3}, {0, 0}};

namespace {

constexpr uint8_t kTh = 0x40;
enum PadType : uint8_t { kNoPad = 0, kThreeButton = 1, kSixButton = 2 };

struct PortWiring {
    const uint8_t& type;
    uint8_t& data; // the data register byte in the I/O area
    int index;     // 0 or 1: the port's counter, flag and pair of PadButtons bytes
};

const PortWiring kPorts[2] = {{Joystick1Type, IoRegisters[2], 0}, {Joystick2Type, IoRegisters[4], 1}};

uint8_t ReadPort(const PortWiring& port) {
    const uint8_t type = port.type;
    // An empty port returns TH as written over six ones: 0x40 reads as 0x7F, 0x00 as 0x3F.
    if (type != kThreeButton && type != kSixButton) return static_cast<uint8_t>((port.data & kTh) | 0x3F);

    const uint8_t main = PadButtons[port.index * 2];
    const uint8_t extra = PadButtons[port.index * 2 + 1];
    const bool thHigh = (port.data & kTh) != 0;
    // TH-low reads carry bits 6-7 in bits 4-5, so 0xC0 becomes 0x30.
    const uint8_t aStart = static_cast<uint8_t>((main & 0xC0) >> 2);
    uint8_t& counter = IoSixButtonState.Counter[port.index];

    if (type == kThreeButton || counter != 0) {
        if (thHigh) return static_cast<uint8_t>((main & 0x3F) | kTh);
        return static_cast<uint8_t>((main & 0x03) | aStart);
    }
    // The extended cycle of a 6-button pad.
    if (thHigh) return static_cast<uint8_t>((main & 0x30) | (extra & 0x0F) | kTh);
    uint8_t& secondRead = IoSixButtonState.SecondRead[port.index];
    if (!secondRead) {
        secondRead = 1;
        return aStart;
    }
    secondRead = 0;
    // Eight more falling edges must pass before the cycle recurs, unless a reset restores 3.
    counter = 8;
    return static_cast<uint8_t>(aStart | 0x0F);
}

void WritePort(const PortWiring& port, uint8_t value) {
    const uint8_t old = port.data;
    port.data = value;
    uint8_t& counter = IoSixButtonState.Counter[port.index];
    const bool thFell = (old & kTh) && !(value & kTh);
    // The count waits at 0 for the second TH-low read; decrementing further would wrap it to 255.
    if (port.type == kSixButton && counter != 0 && thFell) --counter;
}

} // namespace

uint8_t IoReadPort1() {
    return ReadPort(kPorts[0]);
}
uint8_t IoReadPort2() {
    return ReadPort(kPorts[1]);
}
void IoWritePort1(uint8_t value) {
    WritePort(kPorts[0], value);
}
void IoWritePort2(uint8_t value) {
    WritePort(kPorts[1], value);
}

void IoResetSixButtonState() {
    IoSixButtonState = {{3, 3}, {0, 0}};
}
