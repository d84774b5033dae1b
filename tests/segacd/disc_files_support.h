// tests/segacd/disc_files_support.h: disc images and CUE sheets written at run time, shared by the disc
// tests and the Sega CD soak (tests/fuzz): generated sector contents, sparse track files, boot sectors,
// and a whole CUE disc with a data track and an audio track.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// The disc of the machine tests and the soak, written into folder: "data.bin", a raw data track of
// kCueDiscDataSectors SectorByte sectors with a Genesis boot sector (region 0x7A, the title given);
// "audio.bin", an audio track of kCueDiscAudioSectors sectors of a steady tone (left 0x2000, right
// -0x2000); and "disc.cue", the sheet naming both. Returns the sheet's path.
constexpr int32_t kCueDiscDataSectors = 300;
constexpr int32_t kCueDiscAudioSectors = 1000;
std::string WriteCueDisc(const std::string& folder, const std::string& title);
