// tests/segacd/disc_fixture_support.h: disc images and CUE sheets made at test time in a private folder,
// and a clean disc side (sources, drive, data controller) for each test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A folder of its own, removed with everything in it when the object goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The byte a generated sector n holds at offset i (of its user data, or of the whole raw sector).
uint8_t SectorByte(int32_t n, uint32_t i);
// Writes a sparse file of sectorCount sectors of sectorSize bytes; the listed sectors are written with
// SectorByte contents (in a raw 2352-byte sector the user data starts at byte 16, as on a data track).
void WriteSectors(const std::string& path, uint32_t sectorSize, int32_t sectorCount,
                  const std::vector<int32_t>& written, bool rawDataLayout = true);
// Writes a boot sector into sector 0 of a file: "SEGADISCSYSTEM" at 0, "SEGA" at 0x100, the system letter at
// 0x105, the region byte at 0x20B and the 48-character title at 0x150 (offset 16 further in a raw sector).
void WriteBootSector(const std::string& path, uint32_t sectorSize, char system, uint8_t region,
                     const std::string& title);
void WriteText(const std::string& path, const std::string& text);

// Everything of the disc side back to power-on, the links at their defaults, the settings at their defaults.
void ResetDiscSide();
