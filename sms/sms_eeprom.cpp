// The 93C46 serial EEPROM of some cartridges: 64 words of 16 bits kept in BatteryRam, reached through
// three pins (CS, CLK, DI) and the data output DO in the cartridge-RAM window.
#include "common/shared_state.h"
#include "sms/sms_machine.h"

// Each pin write advances a serial state machine held in Eeprom93c46State. A start bit opens a
// command; rising clock edges then shift in two opcode bits, six address bits and, for writes,
// sixteen data bits, or shift a word out. A finished command waits in kDone until CS goes low.
// Changes to the words take effect at once, provided WriteEnable is set.
Eeprom93c46StateRecord Eeprom93c46State = {};

namespace {
enum : uint8_t { kIdle = 0, kOpcode = 1, kAddress = 2, kWriteData = 3, kReadData = 4, kDone = 5 };

void StoreWord(int index, uint16_t value) {
    BatteryRam[2 * index] = static_cast<uint8_t>(value);
    BatteryRam[2 * index + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t LoadWord(int index) {
    return static_cast<uint16_t>(BatteryRam[2 * index] | BatteryRam[2 * index + 1] << 8);
}

void StoreAll(uint16_t value) {
    for (int i = 0; i < 64; ++i)
        StoreWord(i, value);
}

void ShiftIn(Eeprom93c46StateRecord& e) {
    e.Shift = e.Shift << 1 | e.Di;
    --e.BitCount;
}

// Sends bit 31, so the caller must place the data at the top of Shift and set BitCount beforehand.
void OutputStep(Eeprom93c46StateRecord& e) {
    e.Do = (e.Shift >> 31) & 1;
    e.Shift <<= 1;
    if (--e.BitCount == 0) e.State = kDone;
}

void AddressComplete(Eeprom93c46StateRecord& e) {
    e.Address = e.Shift & 0x3F;
    switch (e.Opcode) {
    case 2: // READ: a leading 0, then the word from its top bit
        e.State = kReadData;
        // Bit 15 of the word lands on bit 30, below a 0 in bit 31. The first OutputStep sends that
        // 0 on the edge that completed the address; sixteen more edges send the word.
        e.Shift = uint32_t{LoadWord(e.Address)} << 15;
        e.BitCount = 17;
        OutputStep(e);
        return;
    case 1: // WRITE
        e.State = kWriteData;
        e.BitCount = 16;
        return;
    case 3: // ERASE
        if (e.WriteEnable) StoreWord(e.Address, 0xFFFF);
        e.State = kDone;
        return;
    // Opcode 0 takes its command from the top two address bits: address 0x30 gives 3 and enables
    // writes.
    default:
        switch (e.Address >> 4) {
        case 3: // EWEN
            e.WriteEnable = true;
            e.State = kDone;
            return;
        case 0: // EWDS
            e.WriteEnable = false;
            e.State = kDone;
            return;
        case 2: // ERAL
            if (e.WriteEnable) StoreAll(0xFFFF);
            e.State = kDone;
            return;
        default: // WRAL
            e.State = kWriteData;
            e.BitCount = 16;
            return;
        }
    }
}
} // namespace

void Eeprom93c46WritePins(uint8_t v) {
    Eeprom93c46StateRecord& e = Eeprom93c46State;
    e.Di = v & 1;
    e.Clk = (v >> 1) & 1;
    e.Cs = (v >> 2) & 1;
    e.Do = 1;
    if (!e.Cs) {
        e.Do = 0;
        if (e.State == kDone) e.State = kIdle;
    }
    // The start bit takes this branch instead of the edge branch, so it is not shifted in as an
    // opcode bit.
    if (e.Cs && e.Clk && e.Di && e.State == kIdle) {
        e.State = kOpcode;
        e.BitCount = 2;
    } else if (e.Clk && !e.PreviousClk) {
        switch (e.State) {
        case kOpcode:
            ShiftIn(e);
            if (e.BitCount == 0) {
                // Shift is not cleared between phases, so the mask drops older bits.
                e.Opcode = e.Shift & 3;
                e.State = kAddress;
                e.BitCount = 6;
            }
            break;
        case kAddress:
            ShiftIn(e);
            if (e.BitCount == 0) AddressComplete(e);
            break;
        case kWriteData:
            ShiftIn(e);
            if (e.BitCount == 0) {
                if (e.WriteEnable) {
                    // Opcode 0 gets to this state through WRAL alone, so it is enough to tell the
                    // two writes apart.
                    if (e.Opcode == 0)
                        StoreAll(static_cast<uint16_t>(e.Shift));
                    else
                        StoreWord(e.Address, static_cast<uint16_t>(e.Shift));
                }
                e.State = kDone;
            }
            break;
        case kReadData: OutputStep(e); break;
        default: break;
        }
    }
    e.PreviousClk = e.Clk;
}

uint8_t Eeprom93c46ReadPins() {
    const Eeprom93c46StateRecord& e = Eeprom93c46State;
    return e.Cs ? static_cast<uint8_t>(4 | e.Clk << 1 | e.Do) : 3;
}

// Leaves the stored words in BatteryRam untouched, but they cannot be changed until the program
// enables writes again.
void Eeprom93c46Reset() {
    Eeprom93c46StateRecord& e = Eeprom93c46State;
    e.State = kIdle;
    e.WriteEnable = false;
    e.Cs = e.Clk = e.PreviousClk = e.Di = e.Do = 0;
}
