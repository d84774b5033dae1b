// genesis/genesis_memory.h: the Genesis machine's memory blocks, allocated zero-filled by its power-up
// and freed by the host when the machine stops (null in between). The cartridge window itself,
// RomImage, is a shared record (common/shared_state.h).
#pragma once
#include <cstdint>

#include "common/shared_state.h"

constexpr uint32_t kRomImageSize = kRomWindowSize;
// 64 KB of 68000 work RAM, 0xE00000-0xFFFFFF.
constexpr uint32_t kWorkRamSize = 0x10000;
extern uint8_t* WorkRam;

// Maps the main 68000's plain memory for the core's direct access: the cartridge window (read and
// fetch; the save window at 0x200000-0x20FFFF stays with the hooks), work RAM with its mirrors (read,
// write, fetch) and the ranges that fetch work RAM. Called after the hooks and fetch regions are set.
void GenMapM68kPages();
