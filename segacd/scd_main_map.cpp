// The main 68000's map in CD mode: the BIOS, the PRG-RAM window, Word RAM in either layout, the RAM
// cartridge, the gate array, and the Genesis areas (Z80, I/O, bus lines, VDP, work RAM).
#include "common/byte_order.h"
#include "common/segacd_shared.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_bus.h"
#include "genesis/gen_cart_save.h"
#include "genesis/gen_machine.h"
#include "segacd/scd_machine.h"

namespace {

bool OneMegLayout() {
    return GateArrayMainRegisters[3] & kScdMode1M;
}

uint8_t ReadWordRam(uint32_t a) {
    if (!OneMegLayout()) return WordRam2M[a & 0x3FFFF];
    if (a < 0x220000) return ScdMainBank()[a & 0x1FFFF];
    return GateArrayCellReadByte(a & 0x1FFFF);
}

void WriteWordRam(uint32_t a, uint8_t v) {
    if (!OneMegLayout())
        WordRam2M[a & 0x3FFFF] = v;
    else if (a < 0x220000)
        ScdMainBank()[a & 0x1FFFF] = v;
    else
        GateArrayCellWriteByte(a & 0x1FFFF, v);
}

bool IsGateArray(uint32_t a) {
    return a >= 0xA12000 && a < 0xA13000;
}

// The Sega CD's own ranges of the Genesis bus: no cartridge, but the BIOS, PRG-RAM, Word RAM, the RAM
// cartridge and the gate array.
struct SegaCdBus {
    // The BIOS, decided first.
    static constexpr uint32_t kFastEnd = 0x20000;
    static uint8_t ReadFast(uint32_t a) { return RomImage[a]; }
    static void WriteFast(uint32_t, uint8_t) {}
    static uint8_t ReadLow(uint32_t a) {
        if (a < 0x40000) return ScdPrgRamWindow()[a & 0x1FFFF];
        if (a < 0x200000) return 0xFF;
        if (a < 0x240000) return ReadWordRam(a);
        if (a == 0x400001) return BramCartridgeSize;
        if (a >= 0x600000 && a < 0x620000) return (a & 1) ? BramCartridge[(a & 0x1FFFF) >> 1] : 0xFF;
        return 0xFF;
    }
    static void WriteLow(uint32_t a, uint8_t v) {
        if (a < 0x40000)
            ScdPrgRamWindow()[a & 0x1FFFF] = v;
        else if (a >= 0x200000 && a < 0x240000)
            WriteWordRam(a, v);
        else if (a >= 0x600000 && a < 0x620000 && (a & 1))
            BramCartridge[(a & 0x1FFFF) >> 1] = v;
    }
    // The version byte is read-only here: the per-line tables are built for the country's line count at
    // power-up, and a frame of the other count would run past them.
    static constexpr bool kVersionWritable = false;
    // With no cartridge there is no mapper and no save style: 0xA130F1 is a plain byte.
    static uint8_t ReadHigh(uint32_t a) {
        if (IsGateArray(a)) return GateArrayMainRead(a & 0x1FF);
        if (a == 0xA130F1) return SramControl;
        return 0xFF;
    }
    static void WriteHigh(uint32_t a, uint8_t v) {
        if (IsGateArray(a))
            GateArrayMainWrite(a & 0x1FF, v);
        else if (a == 0xA130F1)
            SramControl = v;
    }
    // The data controller's host data port answers as a whole word.
    static bool ReadWord(uint32_t a, uint16_t& w) {
        if (a != 0xA12008) return false;
        w = ScdDiscHooks.CdcReadHostDataMain ? ScdDiscHooks.CdcReadHostDataMain() : 0;
        return true;
    }
    static bool WriteWord(uint32_t, uint16_t) { return false; }
};

} // namespace

uint8_t* ScdPrgRamWindow() {
    return PrgRam + (GateArrayMainRegisters[3] >> 6) * 0x20000u;
}

uint8_t ScdMainReadByte(uint32_t address) {
    return GenBus::Read8<SegaCdBus>(address);
}

void ScdMainWriteByte(uint32_t address, uint8_t value) {
    GenBus::Write8<SegaCdBus>(address, value);
}

uint16_t ScdMainReadWord(uint32_t address) {
    return GenBus::Read16<SegaCdBus>(address);
}

void ScdMainWriteWord(uint32_t address, uint16_t value) {
    GenBus::Write16<SegaCdBus>(address, value);
}

uint32_t ScdMainReadLong(uint32_t address) {
    return ReadBe32Via(ScdMainReadWord, address);
}

void ScdMainWriteLong(uint32_t address, uint32_t value) {
    WriteBe32Via(ScdMainWriteWord, address, value);
}

const uint8_t* ScdMainAddressToPointer(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < 0x20000) return RomImage + a;
    if (a < 0x40000) return ScdPrgRamWindow() + (a & 0x1FFFF);
    if (a < 0x240000) return OneMegLayout() ? ScdMainBank() + (a & 0x1FFFF) : WordRam2M + (a & 0x3FFFF);
    return WorkRam + (a & 0xFFFF);
}

// Pointers up to the end of a block's guard bytes map back into the block's window.
uint32_t ScdMainPointerToAddress(const uint8_t* pointer) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t bios = reinterpret_cast<uintptr_t>(RomImage);
    if (p - bios < kScdBiosBytes + M68kFetchGuardBytes) return static_cast<uint32_t>(p - bios);
    const uintptr_t prg = reinterpret_cast<uintptr_t>(PrgRam);
    if (p - prg < kPrgRamBytes + M68kFetchGuardBytes)
        return static_cast<uint32_t>(((p - prg) & 0x1FFFF) + 0x20000);
    if (OneMegLayout()) {
        const uintptr_t bank = reinterpret_cast<uintptr_t>(ScdMainBank());
        if (p - bank < kWordRam1MBankBytes + M68kFetchGuardBytes)
            return static_cast<uint32_t>(p - bank + 0x200000);
    } else {
        const uintptr_t w = reinterpret_cast<uintptr_t>(WordRam2M);
        if (p - w < kWordRam2MBytes + M68kFetchGuardBytes) return static_cast<uint32_t>(p - w + 0x200000);
    }
    return static_cast<uint32_t>(0xFF0000 + (p - reinterpret_cast<uintptr_t>(WorkRam)));
}
