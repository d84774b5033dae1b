// Genesis power-up, resets and memories, and the installation of its hooks into the cores.
#include "genesis/gen_machine.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/host_services.h"
#include "common/regular_file.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_bank_mapper.h"
#include "genesis/gen_cart_save.h"
#include "genesis/gen_tables.h"
#include "genesis/vdp.h"
#include "sound/psg.h"
#include "sound/ym2612.h"
#include "z80/z80.h"

uint8_t* Z80Ram = nullptr;
uint8_t IoRegisters[32];
uint8_t BootRomOverlay[4096];

namespace {

struct CountryValues {
    int frameRate;
    uint8_t ioVersion;
};
constexpr CountryValues kCountries[3] = {{60, 0x80}, {60, 0x00}, {50, 0xC0}};

// Every block the cores fetch from carries the guard bytes an instruction may straddle into.
uint8_t* AllocateBlock(uint32_t size, uint32_t guard) {
    return new (std::nothrow) uint8_t[size + guard]();
}

void CopyLargeRomWindow() {
    if (!LargeRomImage) return;
    std::memcpy(RomImage, LargeRomImage, kRomWindowSize);
    for (int i = 0; i < 8; ++i)
        CartBankRegisters[i] = static_cast<uint8_t>(i);
}

void ResetBusLines() {
    Z80BusRequest = 0;
    Z80ResetLine = 0;
    Z80Running = 0;
    Z80BankAddress = 0;
    Z80Ram[0x2000] = 0xC3;
}

void ResetChips() {
    M68kReset(M68kMainCpu);
    VdpReset();
    Z80Reset();
    Ym2612Reset();
    PsgReset();
    CartEepromReset();
}

// Fills both halves of the overlay from the window and reads the boot ROM into half 0.
void LoadBootRomOverlay() {
    uint8_t* bootHalf = BootRomOverlay;
    uint8_t* cartHalf = BootRomOverlay + 2048;
    // A hard reset that comes while the boot ROM is still mapped finds the boot ROM in the window: the
    // cartridge's own first 2 KB are then the ones kept in the cartridge half.
    const bool bootRomMapped =
        std::memcmp(RomImage, bootHalf, 2048) == 0 && std::memcmp(bootHalf, cartHalf, 2048) != 0;
    if (!bootRomMapped) std::memcpy(cartHalf, RomImage, 2048);
    std::memcpy(bootHalf, cartHalf, 2048);
    if (GenesisBIOS[0] != '\0') {
        if (std::FILE* f = RegularFileOpen(GenesisBIOS)) {
            const size_t got = std::fread(bootHalf, 1, 2048, f);
            (void)got; // a shorter file leaves the cartridge's bytes in the rest
            std::fclose(f);
        }
    }
    std::memcpy(RomImage, bootHalf, 2048);
}

void ClearCpuBudget() {
    M68kMainCpu.Context.CycleCounter = 0;
    M68kMainCpu.Context.CyclesAfterSlice = 0;
}

} // namespace

void GenInstallHandlers() {
    M68kMainCpu.Handlers =
        M68kHandlerTable{GenM68kRead8,   GenM68kRead16,  GenM68kRead32,           GenM68kWrite8,
                         GenM68kWrite16, GenM68kWrite32, GenM68kAddressToPointer, GenM68kPointerToAddress};
    const M68kFetchRegion regions[2] = {{RomImage, kRomWindowSize}, {WorkRam, kWorkRamSize}};
    M68kSetFetchRegions(M68kMainCpu, regions, 2);
    GenMapM68kPages();
    Z80HandlerTable =
        Z80HandlerTableRecord{GenZ80Read8,  GenZ80Write8,  GenZ80Read16,           GenZ80Write16,
                              GenZ80PortIn, GenZ80PortOut, GenZ80PointerToAddress, GenZ80AddressToPointer};
}

int GenPowerUp(uint8_t country, uint8_t rateIndex, int power) {
    if (!RomImage) {
        RomImage = AllocateBlock(kRomWindowSize, M68kFetchGuardBytes);
        if (!RomImage) return 0;
        RomImage[0] = 0x60; // BRA.S to itself: with no cartridge the 68000 idles at address 0
        RomImage[1] = 0xFE;
    }
    if (!WorkRam && !(WorkRam = AllocateBlock(kWorkRamSize, M68kFetchGuardBytes))) return 0;
    if (!Z80Ram && !(Z80Ram = AllocateBlock(kZ80RamSize, 0))) return 0;
    if (!Vram && !(Vram = AllocateBlock(kVramSize, 0))) return 0;

    if (country < 3) {
        FrameRate = kCountries[country].frameRate;
        IoVersion = kCountries[country].ioVersion;
    }
    GenBuildTables();
    CurrentCountry = country;
    CurrentWaveFormat = rateIndex;
    AudioClose();
    AudioOpen();
    const int rate = SoundRateHz(rateIndex);
    const bool fifty = FrameRate == 50;
    Ym2612BuildTables(rate, fifty ? 7600000 : 7670442, FrameRate);
    PsgBuildTables(rate, fifty ? 3546666 : 3579540, FrameRate);
    if (power == 1) GenHardReset();
    return 1;
}

void GenHardReset() {
    GenInstallHandlers();
    ClearCpuBudget();
    std::memset(Vram, 0, kVramSize);
    std::memset(Cram, 0, kCramBytes);
    std::memset(Vsram, 0, kVsramBytes);
    std::memset(IoRegisters + 1, 0, sizeof IoRegisters - 1);
    std::memset(WorkRam, 0, kWorkRamSize);
    std::memset(Z80Ram, 0, kZ80RamSize);
    ResetBusLines();
    CopyLargeRomWindow();
    LoadBootRomOverlay();
    ResetChips();
}

void GenSoftReset() {
    GenInstallHandlers();
    ClearCpuBudget();
    ResetBusLines();
    CopyLargeRomWindow();
    ResetChips();
}

void GenFreeMemories() {
    delete[] RomImage;
    delete[] WorkRam;
    delete[] Z80Ram;
    delete[] LargeRomImage;
    delete[] Vram;
    RomImage = WorkRam = Z80Ram = LargeRomImage = Vram = nullptr;
}
