#include "genesis/gen_cart_save.h"

#include <algorithm>

#include "common/crc32.h"
#include "common/shared_state.h"

uint8_t SramControl = 0;
uint8_t SramControlStyle = 0;
CartEepromStateRecord CartEepromState = {};

namespace {

constexpr uint32_t kSramMappedRomSize = 0x200000; // larger cartridges show ROM until SramControl bit 0
constexpr uint32_t kSaveWindowStart = 0x200000;
constexpr uint32_t kWindowMask = 0xFFFF;

// Transfer states. A byte goes in over eight rising clock edges; each byte of the master's is followed by
// the EEPROM's acknowledge clock, each byte the EEPROM sends by the master's.
enum EepromState : uint8_t {
    kIdle = 0,
    kDeviceByte = 1,   // the first byte after a start condition
    kDeviceAckLow = 2, // falling edge of its last clock: the acknowledge begins
    kDeviceAck = 3,    // the acknowledge clock
    kAddressByte = 4,  // the (first) word address byte
    kAddressAckLow = 5,
    kAddressAck = 6,
    kAddressLowByte = 7, // the second word address byte (two-byte addressing)
    kWriteAckLow = 8,
    kWriteAck = 9,
    kWriteByte = 10, // a data byte into the page
    kReadAckLow = 11,
    kReadAck = 12,  // the EEPROM's acknowledge, later the master's after each byte sent
    kSendBits = 13, // the EEPROM drives data out, bit 7 first
    kSendLastBit = 14,
};

bool SaveMemoryMapped() {
    if (SramDisabled & 1) return false;
    return RomSize <= kSramMappedRomSize || (SramControl & 1);
}

// The BatteryRam cell of the word address: the device decodes only the address bits of its size (select
// bits above a small device alias into it), and never anything past BatteryRam.
uint8_t& EepromCell() {
    return BatteryRam[CartEepromState.WordAddress & CartEepromState.AddressMask & (kBatteryRamSize - 1)];
}

// The level of SDA as the 68000 reads it.
uint8_t EepromLineBit() {
    const CartEepromStateRecord& e = CartEepromState;
    switch (e.State) {
    case kSendBits:
    case kSendLastBit: return e.DataOut;
    case kDeviceAck:
    case kAddressAck:
    case kWriteAck:
    case kReadAck: return 0;
    default: return e.Sda;
    }
}

// Shifts SDA in; true when the byte is complete.
bool ShiftIn() {
    CartEepromStateRecord& e = CartEepromState;
    e.ShiftRegister = static_cast<uint8_t>((e.ShiftRegister << 1) | e.Sda);
    --e.BitCount;
    return e.BitCount == 0;
}

void SetLowAddressByte(uint8_t value) {
    CartEepromState.WordAddress = (CartEepromState.WordAddress & ~0xFFu) | value;
}

void SendNextBit() {
    CartEepromStateRecord& e = CartEepromState;
    e.DataOut = static_cast<uint8_t>(e.ShiftRegister >> 7);
    e.ShiftRegister = static_cast<uint8_t>(e.ShiftRegister << 1);
}

void OnRisingEdge() {
    CartEepromStateRecord& e = CartEepromState;
    switch (e.State) {
    case kDeviceByte:
        if (!ShiftIn()) return;
        if (e.AddressingMode == 0) {
            SetLowAddressByte(static_cast<uint8_t>(e.ShiftRegister >> 1));
            e.State = (e.ShiftRegister & 1) ? kReadAckLow : kWriteAckLow;
        } else if ((e.ShiftRegister >> 4) != 0xA) {
            e.State = kIdle; // not addressed to this device
        } else {
            // With one address byte the three select bits are the address's bits 8-10. With two, the
            // address bytes give the whole address and the select bits are the chip's pins: the device
            // byte of a read leaves the address set by the write before it.
            if (e.AddressingMode == 1) {
                const uint32_t select = (e.ShiftRegister & 0x0Fu) >> 1;
                e.WordAddress = (e.WordAddress & ~0xFF00u) | (select << 8);
            }
            e.State = (e.ShiftRegister & 1) ? kReadAckLow : kDeviceAckLow;
        }
        return;
    case kAddressByte:
        if (!ShiftIn()) return;
        SetLowAddressByte(e.ShiftRegister);
        e.State = e.AddressingMode == 2 ? kAddressAckLow : kWriteAckLow;
        return;
    case kAddressLowByte:
        if (!ShiftIn()) return;
        e.WordAddress = ((e.WordAddress & 0xFF) << 8) | e.ShiftRegister; // high byte, then low
        e.State = kWriteAckLow;
        return;
    case kWriteByte: {
        if (!ShiftIn()) return;
        EepromCell() = e.ShiftRegister;
        // The address advances within its page.
        const uint32_t pageMask = static_cast<uint8_t>(e.PageSize - 1);
        const uint32_t low = e.WordAddress & 0xFF;
        SetLowAddressByte(static_cast<uint8_t>((low & ~pageMask) | ((low + 1) & pageMask)));
        e.State = kWriteAckLow;
        return;
    }
    default: return;
    }
}

void OnFallingEdge() {
    CartEepromStateRecord& e = CartEepromState;
    switch (e.State) {
    case kDeviceAckLow: e.State = kDeviceAck; return;
    case kDeviceAck:
        e.State = kAddressByte;
        e.BitCount = 8;
        return;
    case kAddressAckLow: e.State = kAddressAck; return;
    case kAddressAck:
        e.State = kAddressLowByte;
        e.BitCount = 8;
        return;
    case kWriteAckLow: e.State = kWriteAck; return;
    case kWriteAck:
        e.State = kWriteByte;
        e.BitCount = 8;
        return;
    case kReadAckLow: e.State = kReadAck; return;
    case kReadAck:
        e.State = kSendBits;
        e.ShiftRegister = EepromCell();
        e.WordAddress = (e.WordAddress + 1) & e.AddressMask;
        SendNextBit();
        e.BitCount = 7;
        return;
    case kSendBits:
        SendNextBit();
        if (--e.BitCount == 0) e.State = kSendLastBit;
        return;
    case kSendLastBit: e.State = kReadAck; return;
    default: return;
    }
}

} // namespace

void CartEepromReset() {
    CartEepromStateRecord& e = CartEepromState;
    e.State = kIdle;
    e.WordAddress = 0;
    e.Scl = e.Sda = e.PreviousScl = e.PreviousSda = 0;
}

void CartEepromWrite(uint32_t offset, uint8_t value) {
    CartEepromStateRecord& e = CartEepromState;
    const bool odd = (offset & 1) != 0;
    switch (e.Wiring) {
    case 0:
        if (!odd) return;
        e.Sda = value & 1;
        e.Scl = (value >> 1) & 1;
        break;
    case 1:
        if (odd)
            e.Sda = value & 1;
        else
            e.Scl = value & 1;
        break;
    default: return;
    }

    if (e.Scl && e.PreviousScl) {
        // SDA moving while the clock stays high frames a transfer.
        if (e.PreviousSda && !e.Sda) {
            e.State = kDeviceByte;
            e.BitCount = 8;
        } else if (!e.PreviousSda && e.Sda) {
            e.State = kIdle;
        }
    } else if (e.Scl && !e.PreviousScl) {
        OnRisingEdge();
    } else if (!e.Scl && e.PreviousScl) {
        OnFallingEdge();
    }
    e.PreviousScl = e.Scl;
    e.PreviousSda = e.Sda;
}

uint8_t CartEepromRead(uint32_t offset) {
    const uint8_t line = EepromLineBit();
    switch (CartEepromState.Wiring) {
    case 0: return (offset & kWindowMask) == 1 ? static_cast<uint8_t>(line * 3) : 0;
    case 1: return (offset & kWindowMask) == 1 ? line : 1;
    default: return line;
    }
}

void CartWriteSram(uint32_t offset, uint8_t value) {
    if (!SaveMemoryMapped()) return;
    if (CartEepromState.Present & 1) {
        CartEepromWrite(offset, value);
        return;
    }
    offset &= kWindowMask;
    BatteryRamRange.End = std::max(BatteryRamRange.End, offset);
    BatteryRam[offset] = value;
}

uint8_t CartReadSram(uint32_t offset) {
    offset &= kWindowMask;
    if (!SaveMemoryMapped()) return RomImage[kSaveWindowStart + offset];
    if (CartEepromState.Present & 1) return CartEepromRead(offset);
    BatteryRamRange.End = std::max(BatteryRamRange.End, offset);
    return BatteryRam[offset];
}

// clang-format off
const SramEepromGameRow SramEepromGameTable[kSramEepromGameCount] = {
    // 128 bytes, wiring 0, 7-bit addressing, 4-byte pages, control register at 0xA130F1
    {0x808445EC, 0, 0, 4, 0, 128}, {0x68CE8F2C, 0, 0, 4, 0, 128}, {0x630F07C6, 0, 0, 4, 0, 128},
    {0x4FEF37C8, 0, 0, 4, 0, 128}, {0xD4D8FECD, 0, 0, 4, 0, 128}, {0x6A598FF0, 0, 0, 4, 0, 128},
    {0xDAFBBA95, 0, 0, 4, 0, 128}, {0x7EF8B162, 0, 0, 4, 0, 128}, {0xE7F13253, 0, 0, 4, 0, 128},
    {0x6E3621D5, 0, 0, 4, 0, 128}, {0x7B9B919B, 0, 0, 4, 0, 128}, {0xF8167468, 0, 0, 4, 0, 128},
    {0x5D243959, 0, 0, 4, 0, 128}, {0x66DB8C2F, 0, 0, 4, 0, 128}, {0xDCF6E8B2, 0, 0, 4, 0, 128},
    {0xA8D828A0, 0, 0, 4, 0, 128}, {0x54E059C8, 0, 0, 4, 0, 128}, {0x4325BFE2, 0, 0, 4, 0, 128},
    {0x85C956EF, 0, 0, 4, 0, 128}, {0x1479E9D6, 0, 0, 4, 0, 128}, {0xF8288DE1, 0, 0, 4, 0, 128},
    {0x45A50F96, 0, 0, 4, 0, 128}, {0xBF75D5F8, 0, 0, 4, 0, 128}, {0xE07C56F6, 0, 0, 4, 0, 128},
    {0xFFF72A7D, 0, 0, 4, 0, 128}, {0xF661ED3C, 0, 0, 4, 0, 128}, {0x1C2DFD3B, 0, 0, 4, 0, 128},
    {0x1592F5B0, 0, 0, 4, 0, 128}, {0xEE72AB30, 0, 0, 4, 0, 128}, {0x601C1174, 0, 0, 4, 0, 128},
    {0x0D901482, 0, 0, 4, 0, 128}, {0xE3F9E75F, 0, 0, 4, 0, 128}, {0xC185C819, 0, 0, 4, 0, 128},
    {0xC439E9E4, 0, 0, 4, 0, 128},
    // 256 bytes, wiring 0, device byte and one address byte
    {0x10FA248F, 0, 1, 4, 0, 256}, {0xEB8360E6, 0, 1, 4, 0, 256},
    // 256 bytes, wiring 1, switched by a word write to 0x200000
    {0x4385E366, 1, 1, 4, 1, 256}, {0x6B7994AA, 1, 1, 4, 1, 256}, {0xE9FFCB37, 1, 1, 4, 1, 256},
    {0x6E25EBF0, 1, 1, 4, 1, 256}, {0x9E1A328B, 1, 1, 4, 1, 256}, {0x0BC7018D, 1, 1, 4, 1, 256},
    {0x94542EAF, 1, 1, 4, 1, 256}, {0x3D8EAD7D, 1, 1, 4, 1, 256},
    // 2 KB, 16-byte pages
    {0xD5A37CAB, 1, 1, 16, 1, 2048}, {0x6AD741B5, 1, 1, 16, 1, 2048},
    // 8 KB, two address bytes, 32-byte pages
    {0x863E0950, 1, 2, 32, 1, 8192}, {0x907BE46D, 1, 2, 32, 1, 8192}, {0x0817145C, 1, 2, 32, 1, 8192},
    {0x1DB13821, 1, 2, 32, 1, 8192},
    // 8 KB, two address bytes, 64-byte pages
    {0x96A42431, 1, 2, 64, 1, 8192}, {0x90DAFF4C, 1, 2, 64, 1, 8192}, {0x3C6388D6, 1, 2, 64, 1, 8192},
};
// clang-format on

const SramEepromGameRow* SramEepromGameFind(uint32_t crc) {
    for (const SramEepromGameRow& row : SramEepromGameTable)
        if (row.Crc == crc) return &row;
    return nullptr;
}

uint32_t CartImageCrc32() {
    if (RomSize > kRomWindowSize && LargeRomImage) return Crc32(LargeRomImage, RomSize);
    if (!RomImage) return Crc32(nullptr, 0);
    return Crc32(RomImage, std::min(RomSize, kRomWindowSize));
}

void CartSetUpSaveMemory(uint32_t crc) {
    CartEepromStateRecord& e = CartEepromState;
    const SramEepromGameRow* row = SramEepromGameFind(crc);
    if (!row) {
        e.Present = 0;
        SramControlStyle = 0;
        BatteryRamRange = {0, 0};
        return;
    }
    e.Present = 1;
    e.Wiring = row->Wiring;
    e.AddressingMode = row->AddressingMode;
    e.PageSize = row->PageSize;
    e.AddressMask = row->Size - 1;
    SramControlStyle = row->ControlStyle;
    BatteryRamRange = {0, row->Size - 1};
}
