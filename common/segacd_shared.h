// common/segacd_shared.h: Sega CD records that the machine and the backup-RAM files both reach.
#pragma once
#include <cstdint>

// The RAM cartridge: 64 KB, seen by the main CPU at the odd addresses of 0x600000-0x61FFFF; its file is
// kept by media/battery_ram_files.h.
constexpr uint32_t kBramCartridgeBytes = 0x10000;
extern uint8_t BramCartridge[kBramCartridgeBytes];
// Its size index 0-3 (8, 16, 32, 64 KB); kBramNoSize until a cartridge file is loaded or a size chosen.
constexpr uint8_t kBramNoSize = 0xFF;
extern uint8_t BramCartridgeSize;
