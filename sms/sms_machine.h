// sms/sms_machine.h: the Master System family (Master System, Game Gear, SG-1000, SC-3000) as the host,
// the loader and the state file see it: its memories and machine registers, power-up and resets, the
// per-game table, the Z80's memory map and ports, and the frame loop.
#pragma once
#include <cstdint>

#include "common/machine_types.h"

// ---- memories ------------------------------------------------------------------------------------------
// RomImage holds the cartridge window (4 MB, the image repeated) followed by the 512 KB BIOS area.
constexpr uint32_t kSmsBiosOffset = 4u * 1024 * 1024;
constexpr uint32_t kSmsBiosSize = 512u * 1024;
constexpr uint32_t kSmsRomImageSize = kSmsBiosOffset + kSmsBiosSize;
// Every fetchable block ends in guard bytes, so no fetch can leave host memory.
constexpr uint32_t kSmsGuardBytes = 16;
constexpr uint32_t kSmsMemorySize = 0x10000;
constexpr uint32_t kSmsVramSize = 0x4000;
extern uint8_t* SmsMemoryImage; // the Z80's view of memory; 0xC000-0xDFFF the work RAM
extern uint8_t* SmsVdpVram;

// ---- machine registers -----------------------------------------------------------------------------------
struct SmsMachineStateRecord {
    uint8_t SmsPauseLatch;          // the pause NMI was raised for the current press of Start
    int32_t SmsActiveLines;         // 192, 224 or 240
    const uint8_t* SmsBorderSource; // next pixel row of the Game Gear border picture
    uint8_t SmsFirstFrameState;     // bit 0 the next frame starts late; bit 1 the game has a late start
    uint8_t SmsMemoryControl;       // port 0x3E: bit 3 BIOS disabled, bit 6 cartridge disabled
    uint8_t SmsMapperControl;       // 0xFFFC: bit 3 cartridge RAM in slot 2, bit 2 its upper 16 KB
    uint8_t SmsBankRegisters[3];    // 16 KB banks of slots 0, 1, 2
    uint8_t SmsPort3FLevels;        // bits 6-7 as set through port 0x3F
    uint8_t SmsResetButton;         // 0x10 released, 0 pressed
    uint8_t SmsGgPorts[7];          // Game Gear ports 0-6; 6 is the stereo register
    uint8_t SmsFmDetectLatch;       // last value written to port 0xF2
};
extern SmsMachineStateRecord SmsMachineState;

struct SmsGameSwitchesRecord {
    bool NoSlot2Register;
    bool NameTableMask;
    bool SerialEeprom;
    bool FlatMemoryMap;
};
extern SmsGameSwitchesRecord SmsGameSwitches;

// ---- per-game table
// ----------------------------------------------------------------------------------------
namespace SmsGameFlag {
constexpr uint32_t CountryMask = 0x03; // the Country to force; 3 keeps the detected one
constexpr uint32_t NoSlot2Register = 0x04;
constexpr uint32_t NameTableMask = 0x08;
constexpr uint32_t LateFirstFrame = 0x10;
constexpr uint32_t SerialEeprom = 0x20;
constexpr uint32_t FlatMemoryMap = 0x40;
} // namespace SmsGameFlag
constexpr int kSmsGameTableRows = 32;
extern const uint32_t SmsGameTable[kSmsGameTableRows][2]; // {CRC-32 of the image, flags}

// ---- power-up and resets
// ----------------------------------------------------------------------------------- Power-up; false only
// when a memory block cannot be allocated.
bool SmsInit(uint8_t country, uint8_t soundRate, bool hard);
void SmsHardReset();
void SmsSoftReset();
// The per-game switches of the image in RomImage (RomSize bytes); stores a forced Country in country.
void SmsLookUpGame(uint8_t& country);
// Frees the machine's memories and the border picture (the host's machine stop).
void SmsFreeMemories();

// ---- memory map
// --------------------------------------------------------------------------------------------
uint8_t SmsReadByte(uint16_t address);
uint16_t SmsReadWord(uint16_t address);
void SmsWriteByte(uint16_t address, uint8_t value);
void SmsWriteWord(uint16_t address, uint16_t value);
const uint8_t* SmsAddressToPointer(uint16_t address);
uint16_t SmsPointerToAddress(const uint8_t* pointer);
uint8_t SmsFlatReadByte(uint16_t address);
uint16_t SmsFlatReadWord(uint16_t address);
void SmsFlatWriteByte(uint16_t address, uint8_t value);
void SmsFlatWriteWord(uint16_t address, uint16_t value);
const uint8_t* SmsFlatAddressToPointer(uint16_t address);
uint16_t SmsFlatPointerToAddress(const uint8_t* pointer);
void SmsWriteMemoryControl(uint8_t value); // port 0x3E
void SmsRebuildMemoryImage();              // after a state load, banked map only
void SmsInstallHandlers();                 // the banked or the flat hook set, by the game's switch

// ---- ports
// ---------------------------------------------------------------------------------------------------
uint8_t SmsPortIn(uint16_t port);
void SmsPortOut(uint16_t port, uint8_t value);

// ---- frame
// -----------------------------------------------------------------------------------------------------
extern uint8_t SmsNextLineInterrupt;
void SmsRunFrame();
void SmsWriteBorderLines();

// ---- serial EEPROM 93C46
// ---------------------------------------------------------------------------------------
struct Eeprom93c46StateRecord {
    uint8_t State; // 0 idle, 1 opcode, 2 address, 3 write data, 4 read data, 5 done
    uint8_t BitCount;
    bool WriteEnable;
    uint8_t Opcode;
    uint8_t Cs, Clk, Di, PreviousClk, Do;
    uint8_t Address;
    uint32_t Shift;
};
extern Eeprom93c46StateRecord Eeprom93c46State;
void Eeprom93c46WritePins(uint8_t value);
uint8_t Eeprom93c46ReadPins();
void Eeprom93c46Reset();

// ---- Game Gear border picture
// -----------------------------------------------------------------------------------
constexpr uint32_t kGgBorderSize = 77056;
constexpr uint32_t kGgBorderPixels = 0x100;
extern uint8_t* GgBorderPicture; // the loaded member (std::malloc block), colours converted; null while none
void GgBorderLoad();
