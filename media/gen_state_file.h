// media/gen_state_file.h: the Genesis save state, a snapshot of the running machine in the fixed-offset
// "GST" layout (little-endian numbers): the 68000 and Z80 registers, the VDP's registers, port state and
// memories, the YM2612 and PSG registers, the Z80 bus state and RAM, and the 68000 work RAM.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Size of a file as written (version 5), and of the files of versions 1-4, whose older Z80 area is two
// bytes shorter.
constexpr size_t kGenStateFileSize = 140408;
constexpr size_t kGenStateOldFileSize = 140406;
constexpr uint8_t kGenStateVersion = 5;

// Builds the file image of the running machine into image (kGenStateFileSize bytes). Completes a DMA
// transfer under way and packs the 68000's condition codes into its status register first. False when
// the machine has not been powered up (no memories).
bool StateEncodeGenesis(uint8_t* image);
// Restores the machine from a file image of size bytes. The whole image is checked before anything is
// stored: a wrong header or an image too short for its version gives false and changes nothing. What the
// layout does not hold (pending interrupts, the Z80's IFF2, R and budget, the VDP's counters, the
// YM2612's operators, the cartridge's save memory) is left as it was, the YM2612's operators reset.
bool StateDecodeGenesis(const uint8_t* data, size_t size);

// Writes the state of the running machine to path. The image goes to a temporary file next to it that
// replaces path only once it is complete, so a failed save leaves any earlier file at path intact.
bool StateSaveGenesisFile(const char* path);
// Loads the state file at path; a file that cannot be read, is too short or has a wrong header gives
// false and leaves the machine as it was.
bool StateLoadGenesisFile(const char* path);

// The 16-byte PSG block that both state files hold (the periods, last data bytes and volumes of the three
// tones, the noise control and volume).
void StateEncodePsgBlock(uint8_t* block);
void StateDecodePsgBlock(const uint8_t* block);

// Writes a state image to path through a temporary file next to it that replaces path only once it is
// complete; a failed save leaves any earlier file at path intact.
bool StateSaveImage(const char* path, const uint8_t* data, size_t size);
// Reads up to maxSize bytes of the file at path into image (resized to what was read); false when the
// file cannot be opened or read.
bool StateReadImage(const char* path, size_t maxSize, std::vector<uint8_t>& image);

// True when all length bytes were written.
bool StateWriteBlock(const void* data, size_t length, std::FILE* file);
