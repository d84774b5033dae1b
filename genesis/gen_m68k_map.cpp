// The main 68000's memory map: cartridge window and save memory, the Z80 area, the I/O area, the Z80
// bus and reset lines, the cartridge registers, the VDP and work RAM.
#include <cstring>

#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_bank_mapper.h"
#include "genesis/gen_cart_save.h"
#include "genesis/gen_machine.h"
#include "genesis/gen_pads.h"
#include "genesis/genesis_memory.h"
#include "genesis/vdp.h"
#include "sound/ym2612.h"

namespace {

// The 68000's place in its line for a YM2612 access: whole cycles to the line's end.
void SetYmAccessPosition() {
    int32_t sum = M68kMainCpu.Context.CycleCounter + M68kMainCpu.Context.CyclesAfterSlice;
    if (sum < 0) sum += 487 * 65536;
    AccessCyclesToLineEnd = sum >> 16;
}

bool IsVdpAddress(uint32_t a) {
    return (a & 0xE700E0) == 0xC00000;
}

uint8_t ReadZ80Area(uint32_t a) {
    const uint32_t offset = a & 0x7FFF;
    if (offset < 0x4000) return Z80Ram[offset & 0x1FFF];
    if (offset < 0x6000) {
        SetYmAccessPosition();
        return Ym2612ReadStatus();
    }
    return 0xFF;
}

void WriteZ80Area(uint32_t a, uint8_t v) {
    const uint32_t offset = a & 0x7FFF;
    if (offset < 0x4000) {
        Z80Ram[offset & 0x1FFF] = v;
    } else if (offset < 0x6000) {
        SetYmAccessPosition();
        Ym2612WritePort(static_cast<int>(offset & 3), v);
    } else if (offset < 0x6100) {
        Z80BankAddress = ((Z80BankAddress >> 1) & 0xFF8000) | (static_cast<uint32_t>(v & 1) << 23);
    }
}

} // namespace

uint8_t GenM68kRead8(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < 0x400000) {
        if ((a & 0xFF0000) == 0x200000) return CartReadSram(a & 0xFFFF);
        return RomImage[a];
    }
    if (a >= 0xE00000) return WorkRam[a & 0xFFFF];
    if (a < 0xA00000) return 0xFF;
    if (a < 0xA10000) return ReadZ80Area(a);
    if (a < 0xA10020) {
        const uint32_t index = a & 0x1E;
        if (index == 2) return IoReadPort1();
        if (index == 4) return IoReadPort2();
        return IoRegisters[index];
    }
    if (a < 0xC00000) {
        if (a == 0xA11100) return (Z80ResetLine & 1) ? static_cast<uint8_t>(Z80BusRequest ^ 0xFF) : 0xFF;
        if (a == 0xA11200) return static_cast<uint8_t>(Z80ResetLine ^ 0xFE);
        if (a == 0xA130F1 && SramControlStyle == 0) return SramControl;
        return 0xFF;
    }
    if (a < 0xE00000 && IsVdpAddress(a)) {
        const uint16_t w = VdpReadPort(a & 0x1E);
        return static_cast<uint8_t>((a & 1) ? w : w >> 8);
    }
    return 0xFF;
}

void GenM68kWrite8(uint32_t address, uint8_t value) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < 0x400000) {
        if ((a & 0xFF0000) == 0x200000) CartWriteSram(a & 0xFFFF, value);
        return;
    }
    if (a >= 0xE00000) {
        WorkRam[a & 0xFFFF] = value;
        return;
    }
    if (a < 0xA00000) return;
    if (a < 0xA10000) {
        WriteZ80Area(a, value);
        return;
    }
    if (a < 0xA10020) {
        const uint32_t index = a & 0x1E;
        if (index == 2)
            IoWritePort1(value);
        else if (index == 4)
            IoWritePort2(value);
        else
            IoRegisters[index] = value;
        return;
    }
    if (a < 0xC00000) {
        if (a == 0xA11100) {
            Z80BusRequest = value;
            GenUpdateZ80Bus();
        } else if (a == 0xA11200) {
            Z80ResetLine = value;
            GenUpdateZ80Bus();
        } else if (a == 0xA130F1 && SramControlStyle == 0) {
            SramControl = value;
        } else if (a == 0xA14101) {
            std::memcpy(RomImage, BootRomOverlay + (value & 1) * 2048, 2048);
        } else {
            CartWriteBankRegister(a, value);
        }
        return;
    }
    if (IsVdpAddress(a)) VdpWritePort(a & 0x1E, static_cast<uint16_t>(value * 0x101));
}

uint16_t GenM68kRead16(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a >= 0xC00000 && a < 0xE00000) return IsVdpAddress(a) ? VdpReadPort(a & 0x1E) : 0xFFFF;
    const uint8_t high = GenM68kRead8(a);
    return static_cast<uint16_t>((high << 8) | GenM68kRead8(a + 1));
}

void GenM68kWrite16(uint32_t address, uint16_t value) {
    const uint32_t a = address & 0xFFFFFF;
    if (a == 0x200000 && SramControlStyle == 1) {
        SramControl = static_cast<uint8_t>((value & 0xFF) ^ 1);
        return;
    }
    if (a >= 0xC00000 && a < 0xE00000) {
        if (IsVdpAddress(a)) VdpWritePort(a & 0x1E, value);
        return;
    }
    GenM68kWrite8(a, static_cast<uint8_t>(value >> 8));
    GenM68kWrite8(a + 1, static_cast<uint8_t>(value));
}

uint32_t GenM68kRead32(uint32_t address) {
    const uint32_t high = GenM68kRead16(address);
    return (high << 16) | GenM68kRead16(address + 2);
}

void GenM68kWrite32(uint32_t address, uint32_t value) {
    GenM68kWrite16(address, static_cast<uint16_t>(value >> 16));
    GenM68kWrite16(address + 2, static_cast<uint16_t>(value));
}

// Code runs from the cartridge window (the save window fetches ROM) or from work RAM; a program counter
// in the I/O, Z80 or VDP ranges fetches work RAM, as the hardware's open bus would give garbage there.
const uint8_t* GenM68kAddressToPointer(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < 0x400000) return RomImage + a;
    return WorkRam + (a & 0xFFFF);
}

// Pointers at or just past the end of a block (the guard bytes an instruction may straddle into) give
// the address that follows it, so a program running off work RAM continues at 0x000000.
uint32_t GenM68kPointerToAddress(const uint8_t* pointer) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t rom = reinterpret_cast<uintptr_t>(RomImage);
    if (p - rom < kRomWindowSize + M68kFetchGuardBytes) return static_cast<uint32_t>(p - rom);
    const uintptr_t ram = reinterpret_cast<uintptr_t>(WorkRam);
    return static_cast<uint32_t>(0xFF0000 + (p - ram));
}

// The pages that behave as plain memory in the map above. Cartridge writes, the save window, and
// everything between 0x400000 and 0xDFFFFF but code fetch keep going through the hooks.
void GenMapM68kPages() {
    M68kCpu& cpu = M68kMainCpu;
    M68kMapPages(cpu, 0x000000, 0x400000, RomImage, kRomWindowSize, M68kPageFetch);
    M68kMapPages(cpu, 0x000000, 0x200000, RomImage, 0x200000, M68kPageRead);
    M68kMapPages(cpu, 0x210000, 0x1F0000, RomImage + 0x210000, 0x1F0000, M68kPageRead);
    M68kMapPages(cpu, 0x400000, 0xA00000, WorkRam, kWorkRamSize, M68kPageFetch);
    M68kMapPages(cpu, 0xE00000, 0x200000, WorkRam, kWorkRamSize,
                 M68kPageRead | M68kPageWrite | M68kPageFetch);
}
