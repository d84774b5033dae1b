// tests/fuzz/support.h: what the fuzz targets share: a private folder for the files they feed to
// the readers, quiet host dialogs, and the machines powered up once with a small cartridge of our own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The process's own folder (made on first use, removed at exit).
const std::string& FuzzFolder();
// Writes data to name in the folder and returns its path.
std::string FuzzWriteFile(const std::string& name, const uint8_t* data, size_t size);
std::string FuzzWriteFile(const std::string& name, const std::vector<uint8_t>& data);
std::vector<uint8_t> FuzzReadFile(const std::string& path);
// Message boxes and on-screen messages go nowhere; the open and save choosers answer with FuzzChosenPath
// (empty: cancelled). Every save folder points at the process's folder.
void FuzzQuietHost();
extern std::string FuzzChosenPath;

// A Genesis cartridge of our own: the reset vector points at a loop that reads the pads, writes the VDP
// and the work RAM, so a few frames exercise the machine. size is at least 0x400.
std::vector<uint8_t> FuzzGenesisCartridge(size_t size = 0x4000);
// Powers the Genesis up (once per process; later calls hard-reset it) with the cartridge in the window.
void FuzzGenesisStart(const std::vector<uint8_t>& cartridge);
void FuzzGenesisRunFrames(int frames);

// A Master System cartridge of our own (a Z80 loop that turns the display on and writes the VDP).
std::vector<uint8_t> FuzzSmsCartridge();
// Powers the Master System family up as the host does after a load of the image now in RomImage.
void FuzzSmsStart(uint8_t country);
void FuzzSmsRunFrames(int frames);

// A cursor over the fuzzer's bytes: numbers and slices taken from the front, zeros once they run out.
struct FuzzInput {
    const uint8_t* data;
    size_t size;
    uint8_t Byte();
    uint32_t Number(uint32_t below); // 0..below-1
    std::vector<uint8_t> Take(size_t count);
    std::vector<uint8_t> Rest();
};
