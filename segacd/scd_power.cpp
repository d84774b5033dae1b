// Sega CD power-up and hard reset: the memories, the BIOS of the country with the Japan patch, the
// rate-dependent tables, and the power-on state of both 68000s and every unit.
#include <cstdio>
#include <cstring>
#include <new>

#include "archive/zip_reader.h"
#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/regular_file.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_machine.h"
#include "genesis/gen_tables.h"
#include "genesis/vdp.h"
#include "segacd/disc.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"
#include "sound/psg.h"
#include "sound/ym2612.h"
#include "z80/z80.h"

uint8_t* PrgRam = nullptr;
uint8_t* WordRam2M = nullptr;
uint8_t* WordRam1M = nullptr;
uint8_t* PcmRam = nullptr;
uint8_t ScdTrayPictureLoaded = 0;
ScdDiscHooksRecord ScdDiscHooks{};

namespace {

struct CountryValues {
    int frameRate;
    uint8_t ioVersion;
    const char* biosPath;
    const char* missingText;
};
const CountryValues kCountries[3] = {
    {60, 0x80, SCDUSABIOS, "Please configure USA BIOS in Options > Configuration, page Sega CD"},
    {60, 0x00, SCDJAPBIOS, "Please configure JAP BIOS in Options > Configuration, page Sega CD"},
    {50, 0xC0, SCDEURBIOS, "Please configure EUR BIOS in Options > Configuration, page Sega CD"},
};

// Blocks that code is fetched from carry the guard bytes an instruction may straddle into.
bool Allocate(uint8_t*& block, uint32_t size, uint32_t guard) {
    if (!block) block = new (std::nothrow) uint8_t[size + guard]();
    return block != nullptr;
}

void LoadBios(const CountryValues& c) {
    if (std::FILE* f = RegularFileOpen(c.biosPath)) {
        const size_t got = std::fread(RomImage, 1, kScdBiosBytes, f);
        (void)got; // a shorter file leaves the rest of the image as it was
        std::fclose(f);
        return;
    }
    HostMessageBox("BIOS Not Found", c.missingText);
    RomImage[0] = 0x60; // BRA.S to itself
    RomImage[1] = 0xFE;
}

// The Japanese BIOS waits for its first interrupt in a STOP instead of its polling subroutine.
void PatchJapanBios() {
    static const uint8_t kStop[4] = {0x4E, 0x72, 0x20, 0x00};
    static const uint8_t kFirst[4] = {0x61, 0x00, 0x1F, 0x10};
    static const uint8_t kSecond[4] = {0x61, 0x00, 0x1F, 0xBC};
    if (std::memcmp(RomImage + 0x1FEC, kFirst, 4) == 0)
        std::memcpy(RomImage + 0x1FEC, kStop, 4);
    else if (std::memcmp(RomImage + 0x1FDA, kSecond, 4) == 0)
        std::memcpy(RomImage + 0x1FDA, kStop, 4);
}

void LoadTrayPicture() {
    if (ScdTrayPictureLoaded) return;
    // Without the member the tray simply shows nothing; the machine still starts.
    if (ZipExtractInto("CDTray.raw", nullptr, CdTrayPicture, sizeof CdTrayPicture) > 0)
        ScdTrayPictureLoaded = 1;
}

bool AllocateMemories() {
    constexpr uint32_t g = M68kFetchGuardBytes;
    // RomImage keeps the Genesis window's size: the Genesis machine may run from it later.
    return Allocate(RomImage, kRomWindowSize, g) && Allocate(PrgRam, kPrgRamBytes, g) &&
           Allocate(WordRam1M, 2 * kWordRam1MBankBytes, g) && Allocate(WordRam2M, kWordRam2MBytes, g) &&
           Allocate(PcmRam, kPcmRamBytes, 0) && Allocate(WorkRam, kWorkRamSize, g) &&
           Allocate(Z80Ram, kZ80RamSize, 0) && Allocate(Vram, kVramSize, 0);
}

} // namespace

void ScdSetTimerStep() {
    const double line = CurrentCountry == 2 ? 1000000.0 / 15650.0 : 1000000.0 / 15720.0;
    ScdTimerStep = static_cast<uint32_t>(line * (1.0 / 30.72) * 524288.0);
}

void ScdSetRateTables(uint32_t rate, uint32_t frameRate) {
    if (rate == 0 || frameRate == 0) return;
    PcmRateFactor = 0x7F5C0000u / rate;
    const uint32_t lines = frameRate == 60 ? 262 : 313;
    const uint32_t pairs = rate / frameRate;
    for (uint32_t l = 0; l < lines; ++l)
        PcmLineSamples[l] = l * pairs / lines;
    // Every entry past the frame's lines holds the frame's end.
    for (uint32_t l = lines; l < kPcmLineSampleEntries; ++l)
        PcmLineSamples[l] = pairs;
}

int ScdPowerUp(uint8_t country, uint8_t rateIndex, int power) {
    DiscInstall(); // the drive, the data controller and the disc open join the machine
    LoadTrayPicture();
    if (!AllocateMemories()) return 0;
    VdpScdDmaSources =
        VdpScdDmaSourcesRecord{WordRam1M, WordRam2M, &GateArrayMainRegisters[3], GateArrayCellReadWord};
    if (country > 2) country = 0;
    CurrentCountry = country;
    const CountryValues& c = kCountries[country];
    FrameRate = c.frameRate;
    IoVersion = c.ioVersion;
    if (power == 1) {
        LoadBios(c);
        if (country == 1) PatchJapanBios();
    }
    GenBuildTables();
    CurrentWaveFormat = rateIndex;
    if (ScdDiscHooks.CddaStep && rateIndex < 3) *ScdDiscHooks.CddaStep = static_cast<uint8_t>(4 >> rateIndex);
    AudioClose();
    AudioOpen();
    const auto rate = static_cast<uint32_t>(SoundRateHz(rateIndex));
    if (FrameRate == 50) {
        Ym2612BuildTables(rate, 7600000, 50);
        PsgBuildTables(rate, 3546666, 50);
    } else {
        Ym2612BuildTables(rate, 7670442, static_cast<uint32_t>(FrameRate));
        PsgBuildTables(rate, 3579540, static_cast<uint32_t>(FrameRate));
    }
    ScdSetTimerStep();
    ScdSetRateTables(rate, static_cast<uint32_t>(FrameRate));
    if (power != 0) ScdHardReset();
    return 1;
}

void ScdHardReset() {
    ScdInstallHandlers();
    M68kContext& sub = M68kSubCpu.Context;
    sub.CycleCounter = 0;
    sub.CyclesAfterSlice = 0;
    M68kReset(M68kSubCpu);
    M68kContext& main = M68kMainCpu.Context;
    main.CycleCounter = 0;
    main.CyclesAfterSlice = 0;

    std::memset(Vram, 0, kVramSize);
    std::memset(Cram, 0, kCramBytes);
    std::memset(Vsram, 0, kVsramBytes);
    std::memset(IoRegisters + 1, 0, sizeof IoRegisters - 1);
    std::memset(WorkRam, 0, kWorkRamSize);
    std::memset(Z80Ram, 0, kZ80RamSize);
    std::memset(PrgRam, 0, kPrgRamBytes);
    std::memset(WordRam1M, 0, 2 * kWordRam1MBankBytes);
    std::memset(WordRam2M, 0, kWordRam2MBytes);
    std::memset(PcmRam, 0, kPcmRamBytes);
    Z80BusRequest = 0;
    Z80ResetLine = 0;
    Z80Running = 0;
    Z80BankAddress = 0;
    PrgRam[0] = 0x60;
    PrgRam[1] = 0xFE;
    Z80Ram[0x2000] = 0xC3;

    M68kReset(M68kMainCpu);
    VdpReset();
    Z80Reset();
    Ym2612Reset();
    PsgReset();
    GateArrayReset();
    if (ScdDiscHooks.CddReset) ScdDiscHooks.CddReset();
    if (ScdDiscHooks.CdcReset) ScdDiscHooks.CdcReset();
    PcmReset();
    if (ScdDiscHooks.IdentifyPending) *ScdDiscHooks.IdentifyPending = 1;
    if (ScdDiscHooks.DiscResetReadAhead) ScdDiscHooks.DiscResetReadAhead();
    if (ScdDiscHooks.DiscOpen) ScdDiscHooks.DiscOpen();
}

void ScdFreeMemories() {
    // The Sega CD's own memories and the Genesis blocks it ran on; a large cartridge image is not the
    // machine's and stays.
    ScdUnmapPages();
    for (uint8_t** block : {&RomImage, &PrgRam, &WordRam1M, &WordRam2M, &PcmRam, &WorkRam, &Z80Ram, &Vram}) {
        delete[] * block;
        *block = nullptr;
    }
    ScdTrayPictureLoaded = 0;
    std::memset(CdTrayPicture, 0, sizeof CdTrayPicture);
    VdpScdDmaSources = VdpScdDmaSourcesRecord{};
}
