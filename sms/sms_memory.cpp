// The Z80's memory on the Master System family. The Z80 reads and fetches from one 64 KB image; the
// mapper copies the selected 16 KB banks of the cartridge or the BIOS into it.
#include <cstring>

#include "common/byte_order.h"
#include "common/shared_state.h"
#include "sms/sms_machine.h"
#include "z80/z80.h"

namespace {
// Keeps SmsMemoryImage in step with the mapper, so ROM reads and instruction fetches need no bank
// arithmetic. SmsWriteByte and SmsWriteMemoryControl change the bank and control registers and
// copy the affected slots at that moment; DeclarePages then tells the Z80 core which pages it can
// reach without the hooks. Cartridge RAM lives twice, in BatteryRam and as a copy in slot 2. A
// change of handlers, of the memory control's enable bits or of mapper bit 3 has to be followed by
// DeclarePages, otherwise the core goes on using old pages.
constexpr uint32_t kBank = 0x4000;

bool BiosEnabled() {
    return !(SmsMachineState.SmsMemoryControl & 0x08);
}
bool CartridgeDisabled() {
    return SmsMachineState.SmsMemoryControl & 0x40;
}

// The end only grows here, and reads raise it as well as writes; it holds the highest offset
// touched, not one past it.
void RaiseBatteryEnd(uint32_t offset) {
    if (BatteryRamRange.End < offset) BatteryRamRange.End = offset;
}

// Bit 2 of the mapper control picks the second 16 KB: 0x8123 gives 0x0123 with the bit clear and
// 0x4123 with it set.
uint32_t CartRamOffset(uint16_t address) {
    return (address & 0x3FFFu) + ((SmsMachineState.SmsMapperControl & 0x04) ? 0x4000u : 0u);
}

// Copies bank into slot; slot 0 keeps its first 1 KB.
void CopyBank(int slot, uint8_t bank) {
    const uint8_t* source =
        CartridgeDisabled() ? RomImage + kSmsBiosOffset + (bank & 0x1Fu) * kBank : RomImage + bank * kBank;
    // The first 1 KB stays put so that code and vectors there survive a bank switch;
    // SmsRebuildMemoryImage fills it separately.
    const uint32_t skip = slot == 0 ? 0x400 : 0;
    std::memcpy(SmsMemoryImage + slot * kBank + skip, source + skip, kBank - skip);
}

void CopyCartRamIntoSlot2() {
    const uint32_t offset = (SmsMachineState.SmsMapperControl & 0x04) ? 0x4000 : 0;
    std::memcpy(SmsMemoryImage + 0x8000, BatteryRam + offset, kBank);
}

uint16_t Fold(uint16_t address) {
    return address >= 0xE000 ? static_cast<uint16_t>(address - 0x2000) : address;
}

// DeclarePages must not bypass hooks that someone else has put in the table, so all six memory
// hooks have to match. The port hooks do not matter to pages and are left out.
bool OwnHooksInstalled() {
    const Z80HandlerTableRecord& h = Z80HandlerTable;
    if (SmsGameSwitches.FlatMemoryMap)
        return h.read8 == SmsFlatReadByte && h.write8 == SmsFlatWriteByte && h.read16 == SmsFlatReadWord &&
               h.write16 == SmsFlatWriteWord && h.PointerToAddress == SmsFlatPointerToAddress &&
               h.AddressToPointer == SmsFlatAddressToPointer;
    return h.read8 == SmsReadByte && h.write8 == SmsWriteByte && h.read16 == SmsReadWord &&
           h.write16 == SmsWriteWord && h.PointerToAddress == SmsPointerToAddress &&
           h.AddressToPointer == SmsAddressToPointer;
}

// Declares to the Z80 core the pages that the hooks would only read, store or ignore, from the memory
// and mapper controls as they stand: the work RAM and its mirror, the image of the BIOS and of the
// cartridge's banks, and the ROM pages whose writes are dropped. The mapper registers at the top, the
// slot 2 bank register, the cartridge RAM and a disabled cartridge stay with the hooks.
void DeclarePages() {
    if (!OwnHooksInstalled()) return;
    Z80ClearPages();
    if (!SmsMemoryImage) return;
    const bool flat = SmsGameSwitches.FlatMemoryMap;
    const bool slot2Ram = SmsMachineState.SmsMapperControl & 0x08;
    for (int n = 0; n < Z80PageCount; ++n) {
        const uint16_t address = static_cast<uint16_t>(n * Z80AddressPage);
        uint8_t* image = SmsMemoryImage + (flat ? address : Fold(address));
        bool readable = true, fetchable = true;
        uint8_t* write = Z80WriteSink;
        if (flat) {
            if (address >= 0x8000) write = image;
        } else {
            // Cartridge RAM in slot 2 is not read directly because SmsReadByte may have to ask the
            // EEPROM or raise the battery range.
            readable = address >= 0xC000 || BiosEnabled() ||
                       (!CartridgeDisabled() && !(address >= 0x8000 && slot2Ram));
            fetchable = address < 0xE000; // the mirror fetches through the hooks, which fold its addresses
            if (address >= 0xFC00 || address == 0x8000 || (address >= 0x8000 && slot2Ram))
                write = nullptr;
            else if (address >= 0xC000)
                write = image;
        }
        Z80MemoryPages.Read[n] = readable ? image : nullptr;
        Z80MemoryPages.Write[n] = write;
        Z80MemoryPages.Fetch[n] = fetchable ? image : nullptr;
    }
}
} // namespace

uint8_t SmsReadByte(uint16_t address) {
    const uint8_t control = SmsMachineState.SmsMemoryControl;
    if (address >= 0xC000) return SmsMemoryImage[Fold(address)];
    if (BiosEnabled()) return SmsMemoryImage[address];
    if (control & 0x40) return 0xFF;
    if (address >= 0x8000 && (SmsMachineState.SmsMapperControl & 0x08)) {
        if (SmsGameSwitches.SerialEeprom) return Eeprom93c46ReadPins();
        const uint32_t offset = CartRamOffset(address);
        RaiseBatteryEnd(offset);
        return BatteryRam[offset];
    }
    return SmsMemoryImage[address];
}

uint16_t SmsReadWord(uint16_t address) {
    return ReadLe16Via(SmsReadByte, address);
}

void SmsWriteByte(uint16_t address, uint8_t value) {
    SmsMachineStateRecord& m = SmsMachineState;
    if (address >= 0xFFFC) {
        if (address == 0xFFFC) {
            const uint8_t old = m.SmsMapperControl;
            m.SmsMapperControl = value;
            // Bit 3 maps cartridge RAM and bit 2 selects its half. 0x08 to 0x0C copies the other
            // half in, 0x0C to 0x04 brings the ROM bank back, and 0x00 to 0x04 copies nothing.
            if ((old ^ value) & 0x0C) {
                if (value & 0x08)
                    CopyCartRamIntoSlot2();
                else if (old & 0x08)
                    std::memcpy(SmsMemoryImage + 0x8000, RomImage + m.SmsBankRegisters[2] * kBank, kBank);
            }
            if ((old ^ value) & 0x08) DeclarePages();
        } else {
            const int slot = address - 0xFFFD;
            if (value != m.SmsBankRegisters[slot]) {
                m.SmsBankRegisters[slot] = value;
                CopyBank(slot, value);
            }
        }
        // The registers sit on top of work RAM, so the value is also stored there: 0xFFFF lands at
        // 0xDFFF and reads back from both addresses.
        SmsMemoryImage[address - 0x2000] = value;
        return;
    }
    // While cartridge RAM is mapped, 0x8000 is an ordinary RAM byte, so it acts as a bank register
    // only with bit 3 clear.
    if (address == 0x8000 && !SmsGameSwitches.NoSlot2Register && !(m.SmsMapperControl & 0x08) &&
        !CartridgeDisabled()) {
        if (value != m.SmsBankRegisters[2]) {
            m.SmsBankRegisters[2] = value;
            std::memcpy(SmsMemoryImage + 0x8000, RomImage + value * kBank, kBank);
        }
        return;
    }
    address = Fold(address);
    if (address >= 0xC000) {
        SmsMemoryImage[address] = value;
    } else if (address >= 0x8000 && (m.SmsMapperControl & 0x08)) {
        if (SmsGameSwitches.SerialEeprom) {
            Eeprom93c46WritePins(value);
        } else {
            const uint32_t offset = CartRamOffset(address);
            // The image copy serves fetches and BatteryRam serves SmsReadByte, so both have to be
            // written.
            SmsMemoryImage[address] = value;
            BatteryRam[offset] = value;
            RaiseBatteryEnd(offset);
        }
    }
}

void SmsWriteWord(uint16_t address, uint16_t value) {
    WriteLe16Via(SmsWriteByte, address, value);
}

const uint8_t* SmsAddressToPointer(uint16_t address) {
    return SmsMemoryImage + Fold(address);
}

// An address in the mirror comes back folded: 0xE123 gives a pointer to 0xC123 and returns as
// 0xC123. A pointer that has run past 0xDFFF likewise returns as 0xC000.
uint16_t SmsPointerToAddress(const uint8_t* pointer) {
    return Fold(static_cast<uint16_t>((pointer - SmsMemoryImage) & 0xFFFF));
}

uint8_t SmsFlatReadByte(uint16_t address) {
    return SmsMemoryImage[address];
}

uint16_t SmsFlatReadWord(uint16_t address) {
    return ReadLe16Via(SmsFlatReadByte, address);
}

void SmsFlatWriteByte(uint16_t address, uint8_t value) {
    if (address >= 0x8000) SmsMemoryImage[address] = value;
}

void SmsFlatWriteWord(uint16_t address, uint16_t value) {
    WriteLe16Via(SmsFlatWriteByte, address, value);
}

const uint8_t* SmsFlatAddressToPointer(uint16_t address) {
    return SmsMemoryImage + address;
}

uint16_t SmsFlatPointerToAddress(const uint8_t* pointer) {
    return static_cast<uint16_t>((pointer - SmsMemoryImage) & 0xFFFF);
}

void SmsWriteMemoryControl(uint8_t value) {
    SmsMachineStateRecord& m = SmsMachineState;
    const uint8_t old = m.SmsMemoryControl;
    m.SmsMemoryControl = value;
    // A source is chosen only when an enable bit goes from off to on, both bits being active low.
    // 0x40 to 0x08 switches from BIOS to cartridge and loads the ROM's first 48 KB with banks 0, 1
    // and 2.
    const uint8_t* source = nullptr;
    if (!(value & 0x08)) {
        if (old & 0x08) source = RomImage + kSmsBiosOffset;
    } else if (!(value & 0x40)) {
        if (old & 0x40) source = RomImage;
    }
    if ((old ^ value) & 0x48) DeclarePages();
    if (!source) return;
    std::memcpy(SmsMemoryImage, source, 0xC000);
    m.SmsBankRegisters[0] = 0;
    m.SmsBankRegisters[1] = 1;
    m.SmsBankRegisters[2] = 2;
}

// Makes the image match the registers as they stand, for when these were set without going through
// the write hooks. Cartridge RAM goes in after the banks because CopyBank has just put ROM in slot
// 2.
void SmsRebuildMemoryImage() {
    for (int slot = 0; slot < 3; ++slot)
        CopyBank(slot, SmsMachineState.SmsBankRegisters[slot]);
    std::memcpy(SmsMemoryImage, CartridgeDisabled() ? RomImage + kSmsBiosOffset : RomImage, 0x400);
    if (!CartridgeDisabled() && (SmsMachineState.SmsMapperControl & 0x08)) CopyCartRamIntoSlot2();
    DeclarePages();
}

void SmsInstallHandlers() {
    if (SmsGameSwitches.FlatMemoryMap) {
        Z80HandlerTable = {
            SmsFlatReadByte, SmsFlatWriteByte, SmsFlatReadWord,         SmsFlatWriteWord,
            SmsPortIn,       SmsPortOut,       SmsFlatPointerToAddress, SmsFlatAddressToPointer};
    } else {
        Z80HandlerTable = {SmsReadByte, SmsWriteByte, SmsReadWord,         SmsWriteWord,
                           SmsPortIn,   SmsPortOut,   SmsPointerToAddress, SmsAddressToPointer};
    }
    // The table has to be filled first, since DeclarePages does nothing unless it finds these
    // hooks there.
    DeclarePages();
}
