// The main 68000's map in CD mode: the BIOS, the PRG-RAM window, Word RAM in either layout, the RAM
// cartridge, the gate array, and the Genesis areas (Z80, I/O, bus lines, VDP, work RAM).
#include "common/segacd_shared.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_cart_save.h"
#include "genesis/gen_machine.h"
#include "genesis/gen_pads.h"
#include "genesis/vdp.h"
#include "segacd/scd_machine.h"
#include "sound/ym2612.h"

namespace {

bool OneMegLayout() {
    return GateArrayMainRegisters[3] & kScdMode1M;
}

void SetYmAccessPosition() {
    int32_t sum = M68kMainCpu.Context.CycleCounter + M68kMainCpu.Context.CyclesAfterSlice;
    if (sum < 0) sum += 487 * 65536;
    AccessCyclesToLineEnd = sum >> 16;
}

bool IsVdpAddress(uint32_t a) {
    return (a & 0xE700E0) == 0xC00000;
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

uint8_t ReadLow(uint32_t a) {
    if (a < 0x40000) return ScdPrgRamWindow()[a & 0x1FFFF];
    if (a < 0x200000) return 0xFF;
    if (a < 0x240000) return ReadWordRam(a);
    if (a == 0x400001) return BramCartridgeSize;
    if (a >= 0x600000 && a < 0x620000) return (a & 1) ? BramCartridge[(a & 0x1FFFF) >> 1] : 0xFF;
    return 0xFF;
}

uint8_t ReadZ80Area(uint32_t a) {
    const uint32_t b = a & 0x7FFF;
    if (b < 0x4000) return Z80Ram[a & 0x1FFF];
    if (b < 0x6000) {
        SetYmAccessPosition();
        return Ym2612ReadStatus();
    }
    return 0xFF;
}

void WriteZ80Area(uint32_t a, uint8_t v) {
    const uint32_t b = a & 0x7FFF;
    if (b < 0x4000) {
        Z80Ram[a & 0x1FFF] = v;
    } else if (b < 0x6000) {
        SetYmAccessPosition();
        Ym2612WritePort(static_cast<int>(a & 3), v);
    } else if (b < 0x6100) {
        Z80BankAddress = ((Z80BankAddress >> 1) & 0xFF8000) | (static_cast<uint32_t>(v & 1) << 23);
    }
}

uint8_t ReadHigh(uint32_t a) {
    if (a < 0xA10000) return ReadZ80Area(a);
    if (a < 0xA10020) {
        const uint32_t p = a & 0x1E;
        if (p == 2) return IoReadPort1();
        if (p == 4) return IoReadPort2();
        return IoRegisters[p];
    }
    if (a >= 0xA12000 && a < 0xA13000) return GateArrayMainRead(a & 0x1FF);
    if (a == 0xA11100) return (Z80ResetLine & 1) ? static_cast<uint8_t>(Z80BusRequest ^ 0xFF) : 0xFF;
    if (a == 0xA11200) return static_cast<uint8_t>(Z80ResetLine ^ 0xFE);
    if (a == 0xA130F1) return SramControl;
    return 0xFF;
}

void WriteHigh(uint32_t a, uint8_t v) {
    if (a < 0xA10000) return WriteZ80Area(a, v);
    if (a < 0xA10020) {
        const uint32_t p = a & 0x1E;
        if (p == 2)
            IoWritePort1(v);
        else if (p == 4)
            IoWritePort2(v);
        else if (p != 0) // the version byte is read-only: it sets the frame's line count
            IoRegisters[p] = v;
        return;
    }
    if (a >= 0xA12000 && a < 0xA13000) return GateArrayMainWrite(a & 0x1FF, v);
    if (a == 0xA11100) {
        Z80BusRequest = v;
        GenUpdateZ80Bus();
    } else if (a == 0xA11200) {
        Z80ResetLine = v;
        GenUpdateZ80Bus();
    } else if (a == 0xA130F1) {
        SramControl = v;
    }
}

} // namespace

uint8_t* ScdPrgRamWindow() {
    return PrgRam + (GateArrayMainRegisters[3] >> 6) * 0x20000u;
}

uint8_t ScdMainReadByte(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < 0x20000) return RomImage[a];
    if (a >= 0xE00000) return WorkRam[a & 0xFFFF];
    if (a < 0xA00000) return ReadLow(a);
    if (a < 0xC00000) return ReadHigh(a);
    if (IsVdpAddress(a)) {
        const uint16_t w = VdpReadPort(a & 0x1E);
        return static_cast<uint8_t>((a & 1) ? w : w >> 8);
    }
    return 0xFF;
}

void ScdMainWriteByte(uint32_t address, uint8_t value) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < 0x20000) return;
    if (a >= 0xE00000) {
        WorkRam[a & 0xFFFF] = value;
    } else if (a < 0x40000) {
        ScdPrgRamWindow()[a & 0x1FFFF] = value;
    } else if (a >= 0x200000 && a < 0x240000) {
        WriteWordRam(a, value);
    } else if (a >= 0x600000 && a < 0x620000) {
        if (a & 1) BramCartridge[(a & 0x1FFFF) >> 1] = value;
    } else if (a >= 0xA00000 && a < 0xC00000) {
        WriteHigh(a, value);
    } else if (a >= 0xC00000 && IsVdpAddress(a)) {
        VdpWritePort(a & 0x1E, static_cast<uint16_t>(value * 0x101));
    }
}

uint16_t ScdMainReadWord(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a == 0xA12008) return ScdDiscHooks.CdcReadHostDataMain ? ScdDiscHooks.CdcReadHostDataMain() : 0;
    if (a >= 0xC00000 && a < 0xE00000) return IsVdpAddress(a) ? VdpReadPort(a & 0x1E) : 0xFFFF;
    const uint8_t high = ScdMainReadByte(a);
    return static_cast<uint16_t>((high << 8) | ScdMainReadByte(a + 1));
}

void ScdMainWriteWord(uint32_t address, uint16_t value) {
    const uint32_t a = address & 0xFFFFFF;
    if (a >= 0xC00000 && a < 0xE00000) {
        if (IsVdpAddress(a)) VdpWritePort(a & 0x1E, value);
        return;
    }
    ScdMainWriteByte(a, static_cast<uint8_t>(value >> 8));
    ScdMainWriteByte(a + 1, static_cast<uint8_t>(value));
}

uint32_t ScdMainReadLong(uint32_t address) {
    const uint32_t high = ScdMainReadWord(address);
    return (high << 16) | ScdMainReadWord(address + 2);
}

void ScdMainWriteLong(uint32_t address, uint32_t value) {
    ScdMainWriteWord(address, static_cast<uint16_t>(value >> 16));
    ScdMainWriteWord(address + 2, static_cast<uint16_t>(value));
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
