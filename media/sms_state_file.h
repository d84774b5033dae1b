// media/sms_state_file.h: the Master System and Game Gear save state in the "TSMS" layout (little-endian
// numbers): the Z80's registers, the VDP's registers, port state, palette and VRAM, the PSG and FM unit
// registers, the mapper and port registers, a RAM block and the used part of the cartridge RAM.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The fixed part before the RAM block's head, and a file with the 8 KB RAM block and no cartridge RAM.
constexpr size_t kSmsStateFixedSize = 0x40B9;
constexpr size_t kSmsStateSmallFileSize = 24767;
constexpr size_t kSmsStateFlatFileSize = 49343;

// The file image of the running machine; empty when the machine has no memories.
std::vector<uint8_t> StateEncodeSms();
// Restores the machine from a file image. The whole image is checked first (header, every block's
// length, the RAM block inside the 64 KB image): a bad image gives false and changes nothing. Loaded
// addresses and codes are masked to what the chips hold.
bool StateDecodeSms(const uint8_t* data, size_t size);

// Writes the state to path through a temporary file that replaces path only once complete.
bool StateSaveSmsFile(const char* path);
// Loads the state file at path; false, with the machine unchanged, when it cannot be read or is bad.
bool StateLoadSmsFile(const char* path);

// The slot file of the loaded image: folder, '/', the image's file name without folder and extension,
// then ".ss<slot>" on the Master System or ".sg<slot>" on the Game Gear. False when it does not fit.
bool StateSmsSlotFileName(const char* folder, const char* imagePath, int slot, char* out, size_t outSize);
