// genesis/genesis_memory.h: the Genesis machine's memory blocks, allocated zero-filled by its power-up
// and freed by the host when the machine stops (null in between).
#pragma once
#include <cstdint>

// The 4 MB cartridge window 0x000000-0x3FFFFF (the 128 KB BIOS on the Sega CD).
constexpr uint32_t kRomImageSize = 0x400000;
extern uint8_t* RomImage;
// 64 KB of 68000 work RAM, 0xE00000-0xFFFFFF.
constexpr uint32_t kWorkRamSize = 0x10000;
extern uint8_t* WorkRam;
