// The main 68000's memory map: cartridge window and save memory, the Z80 area, the I/O area, the Z80
// bus and reset lines, the cartridge registers, the VDP and work RAM.
#include <cstring>

#include "common/byte_order.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_bank_mapper.h"
#include "genesis/gen_bus.h"
#include "genesis/gen_cart_save.h"
#include "genesis/gen_machine.h"
#include "genesis/genesis_memory.h"

namespace {

// The cartridge machine's own ranges of the Genesis bus.
struct CartridgeBus {
    // The cartridge window with its save window, decided first.
    static constexpr uint32_t kFastEnd = 0x400000;
    static uint8_t ReadFast(uint32_t a) {
        if ((a & 0xFF0000) == 0x200000) return CartReadSram(a & 0xFFFF);
        return RomImage[a];
    }
    static void WriteFast(uint32_t a, uint8_t v) {
        if ((a & 0xFF0000) == 0x200000) CartWriteSram(a & 0xFFFF, v);
    }
    static uint8_t ReadLow(uint32_t) { return 0xFF; }
    static void WriteLow(uint32_t, uint8_t) {}
    // A program may rewrite the version byte, and the following frames take their line count from it.
    static constexpr bool kVersionWritable = true;
    // With the save control as a word at 0x200000, 0xA130F1 is one of the mapper's registers.
    static uint8_t ReadHigh(uint32_t a) {
        if (a == 0xA130F1 && SramControlStyle == 0) return SramControl;
        return 0xFF;
    }
    static void WriteHigh(uint32_t a, uint8_t v) {
        if (a == 0xA130F1 && SramControlStyle == 0)
            SramControl = v;
        else if (a == 0xA14101)
            std::memcpy(RomImage, BootRomOverlay + (v & 1) * 2048, 2048);
        else
            CartWriteBankRegister(a, v);
    }
    static bool ReadWord(uint32_t, uint16_t&) { return false; }
    // Cartridges of the second save style switch their save memory with a word written at 0x200000.
    static bool WriteWord(uint32_t a, uint16_t v) {
        if (a != 0x200000 || SramControlStyle != 1) return false;
        SramControl = static_cast<uint8_t>((v & 0xFF) ^ 1);
        return true;
    }
};

} // namespace

uint8_t GenM68kRead8(uint32_t address) {
    return GenBus::Read8<CartridgeBus>(address);
}

void GenM68kWrite8(uint32_t address, uint8_t value) {
    GenBus::Write8<CartridgeBus>(address, value);
}

uint16_t GenM68kRead16(uint32_t address) {
    return GenBus::Read16<CartridgeBus>(address);
}

void GenM68kWrite16(uint32_t address, uint16_t value) {
    GenBus::Write16<CartridgeBus>(address, value);
}

uint32_t GenM68kRead32(uint32_t address) {
    return ReadBe32Via(GenM68kRead16, address);
}

void GenM68kWrite32(uint32_t address, uint32_t value) {
    WriteBe32Via(GenM68kWrite16, address, value);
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
