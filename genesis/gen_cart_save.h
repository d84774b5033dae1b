// genesis/gen_cart_save.h: the cartridge save memory in the window 0x200000-0x20FFFF: battery-backed
// RAM, or a two-wire serial EEPROM whose contents live in BatteryRam at their word address.
#pragma once
#include <cstdint>

// Bit 0 maps the save memory over the ROM on cartridges above 2 MB. Survives resets and cartridge loads.
extern uint8_t SramControl;
// 0: SramControl is the register at 0xA130F1; 1: a word write to 0x200000 sets it to the low byte XOR 1.
extern uint8_t SramControlStyle;

struct CartEepromStateRecord {
    uint32_t AddressMask;   // device size - 1
    uint8_t Wiring;         // 0: SDA bit 0 and SCL bit 1 at odd offsets; 1: SDA odd, SCL even offsets
    uint8_t AddressingMode; // 0: 7-bit address with R/W; 1: device byte + one address byte; 2: + two
    uint8_t PageSize;       // bytes per write page (4, 16, 32 or 64)
    uint8_t State;          // 0 idle .. 14, see the transfer steps in gen_cart_save.cpp
    uint8_t ShiftRegister;
    uint8_t BitCount; // bits left in the current byte
    uint8_t Scl;
    uint8_t Sda; // as last written by the 68000
    uint8_t PreviousScl;
    uint8_t PreviousSda;
    uint8_t DataOut;      // the bit the EEPROM drives while it sends
    uint8_t Present;      // bit 0: the cartridge has an EEPROM
    uint32_t WordAddress; // the device address of the next byte
};
extern CartEepromStateRecord CartEepromState;

// The window access from the 68000 map; offset 0-0xFFFF.
uint8_t CartReadSram(uint32_t offset);
void CartWriteSram(uint32_t offset, uint8_t value);
// The EEPROM's side of the window.
uint8_t CartEepromRead(uint32_t offset);
void CartEepromWrite(uint32_t offset, uint8_t value);
// Transfer state to idle; the last step of both resets.
void CartEepromReset();

// The cartridges known to carry a serial EEPROM, keyed by the CRC-32 of the whole ROM image.
struct SramEepromGameRow {
    uint32_t Crc;
    uint8_t Wiring;
    uint8_t AddressingMode;
    uint8_t PageSize;
    uint8_t ControlStyle; // becomes SramControlStyle
    uint32_t Size;        // bytes
};
constexpr int kSramEepromGameCount = 53;
extern const SramEepromGameRow SramEepromGameTable[kSramEepromGameCount];

// The row of a ROM's CRC-32, or null.
const SramEepromGameRow* SramEepromGameFind(uint32_t crc);
// The CRC-32 of the loaded image: its first RomSize bytes, of LargeRomImage above 4 MB, else of RomImage.
uint32_t CartImageCrc32();
// The save memory's set-up at a cartridge load, for the image's CRC-32: a table game gets its EEPROM,
// its control style and a save range of the whole device; any other game a RAM with an empty range.
void CartSetUpSaveMemory(uint32_t crc);
