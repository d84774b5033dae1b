#include "disc_fixture_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "common/disc_links.h"
#include "common/disc_shared.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "segacd/cd_drive.h"
#include "segacd/cdc.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"

TempFolder::TempFolder() {
    char pattern[] = "/tmp/talo_disc_XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

uint8_t SectorByte(int32_t n, uint32_t i) {
    return static_cast<uint8_t>((static_cast<uint32_t>(n) * 7 + i * 13 + (static_cast<uint32_t>(n) >> 8)) &
                                0xFF);
}

void WriteSectors(const std::string& path, uint32_t sectorSize, int32_t sectorCount,
                  const std::vector<int32_t>& written, bool rawDataLayout) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::vector<uint8_t> sector(sectorSize);
    for (int32_t n : written) {
        const uint32_t skip = (sectorSize == 2352 && rawDataLayout) ? 16 : 0;
        for (uint32_t i = 0; i < sectorSize; ++i)
            sector[i] = i < skip ? 0xEE : SectorByte(n, i - skip);
        fseeko(f, static_cast<off_t>(n) * sectorSize, SEEK_SET);
        std::fwrite(sector.data(), 1, sector.size(), f);
    }
    std::fclose(f);
    if (truncate(path.c_str(), static_cast<off_t>(sectorCount) * sectorSize) != 0)
        throw std::runtime_error("truncate");
}

void WriteBootSector(const std::string& path, uint32_t sectorSize, char system, uint8_t region,
                     const std::string& title) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) throw std::runtime_error("cannot open " + path);
    uint8_t boot[2048] = {};
    std::memcpy(boot, "SEGADISCSYSTEM  ", 16);
    std::memcpy(boot + 0x100, "SEGA", 4);
    boot[0x104] = 'S';
    boot[0x105] = static_cast<uint8_t>(system);
    boot[0x20B] = region;
    std::memset(boot + 0x150, ' ', 48);
    std::memcpy(boot + 0x150, title.data(), title.size() < 48 ? title.size() : 48);
    std::fseek(f, sectorSize == 2352 ? 16 : 0, SEEK_SET);
    std::fwrite(boot, 1, sizeof boot, f);
    std::fclose(f);
}

void WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void ResetDiscSide() {
    DiscCloseImage();
    DiscTocFree();
    DiscLinksReset();
    CdPassThrough = {nullptr, nullptr, nullptr};
    AspiOpen();
    AspiSelectedDrive = {0xFF, 0xFF, 0xFF};
    std::memset(DiscMachineLinks.SubRegisters, 0, kDiscSubRegisterCount);
    CueTrackCount = 0;
    CueLeadOut = 0;
    DiscSource = DiscSourceKind::Drive;
    DiscImageLayout = 0;
    DiscIdentifyPending = 0;
    CurrentCountry = 0;
    CountryAutoDetect = 0;
    BRMPerGame = 1;
    std::strcpy(BRMFiles, "/brm");
    std::strcpy(DefaultDrive, "X:X:X None");
    CDReadAhead = 4;
    std::memset(GameName, ' ', 48);
    GameName[48] = 0;
    BatteryRamFile = {};
    CddReset();
    CdcReset();
    CdcRegisters.Mode = 0;
    std::memset(CdcBuffer, 0, sizeof CdcBuffer);
    CddaFill = 0;
    CddaStep = 1;
    CddState.CddStartDelay = 0;
    SectorReady = 0;
}
