/*
 * Writes disc images whose contents a test can recompute from sector number and offset alone.
 * WriteSectors creates the file and WriteBootSector then patches sector 0 of it; the order
 * matters, because WriteSectors empties the file when it opens it. WriteCueDisc runs both and adds
 * an audio track and the sheet.
 */
#include "disc_files_support.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

#include "common/byte_order.h"

// The n >> 8 term keeps sectors 256 apart different, as n * 7 alone repeats modulo 256: byte 0 is
// 0 in sector 0 and 1 in sector 256.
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
        // The raw head is filled with 0xEE, and the pattern counts from the user data on to the
        // sector's end.
        const uint32_t skip = (sectorSize == 2352 && rawDataLayout) ? 16 : 0;
        for (uint32_t i = 0; i < sectorSize; ++i)
            sector[i] = i < skip ? 0xEE : SectorByte(n, i - skip);
        fseeko(f, static_cast<off_t>(n) * sectorSize, SEEK_SET);
        std::fwrite(sector.data(), 1, sector.size(), f);
    }
    std::fclose(f);
    // Sectors passed over by the seeks read as zeros. This sets the full length even when the last
    // sector is not listed, after the close has flushed the data.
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
    // Spaces go in first, so a short title ends up padded; a longer one is cut at 48.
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

std::string WriteCueDisc(const std::string& folder, const std::string& title) {
    std::vector<int32_t> all;
    for (int32_t n = 0; n < kCueDiscDataSectors; ++n)
        all.push_back(n);
    WriteSectors(folder + "/data.bin", 2352, kCueDiscDataSectors, all);
    WriteBootSector(folder + "/data.bin", 2352, 'G', 0x7A, title);
    std::vector<uint8_t> audio(static_cast<size_t>(kCueDiscAudioSectors) * 2352);
    // One stereo sample takes 4 bytes, left then right, which makes 588 to a sector.
    for (size_t i = 0; i < audio.size(); i += 4) {
        WriteLe16(&audio[i], 0x2000);
        WriteLe16(&audio[i + 2], static_cast<uint16_t>(-0x2000));
    }
    std::FILE* f = std::fopen((folder + "/audio.bin").c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + folder + "/audio.bin");
    const size_t wrote = std::fwrite(audio.data(), 1, audio.size(), f);
    std::fclose(f);
    if (wrote != audio.size()) throw std::runtime_error("short write of " + folder + "/audio.bin");
    const std::string cue = folder + "/disc.cue";
    WriteText(cue, "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                   "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    return cue;
}
