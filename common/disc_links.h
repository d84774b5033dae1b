// common/disc_links.h: what the disc side (drive, data controller, disc open) needs of the rest of the
// Sega CD machine and of the host. The machine's power-up and the host fill these tables; until then the
// defaults keep the disc side runnable on its own (tests): a private register block, no interrupts, no
// destination memories (a DMA to a missing memory moves nothing), and host steps that do nothing.
#pragma once
#include <cstdint>

#include "common/machine_types.h"

constexpr uint32_t kScdPrgRamSize = 512 * 1024;
constexpr uint32_t kScdWordRam2MSize = 256 * 1024;
constexpr uint32_t kScdWordRam1MBankSize = 128 * 1024;
constexpr uint32_t kScdPcmRamSize = 64 * 1024;
constexpr uint32_t kScdSubRegisterCount = 0x200;

struct DiscMachineLinksRecord {
    // The gate array's sub-CPU registers: entry i is FF8000 + i (the drive's FF8036-FF804B, the lights in
    // entry 0). kScdSubRegisterCount entries.
    uint8_t* SubRegisters;
    // Requests a sub-CPU interrupt level (the gate array drops it unless its mask allows it).
    void (*RequestInterrupt)(int level);
    uint8_t* PrgRam;               // kScdPrgRamSize bytes
    uint8_t* WordRam2M;            // kScdWordRam2MSize bytes
    uint8_t* WordRam1M;            // two banks of kScdWordRam1MBankSize bytes, bank 0 first
    uint8_t* PcmRam;               // kScdPcmRamSize bytes, 16 banks of 4 KB
    uint8_t (*PcmBank)();          // the PCM chip's wave-RAM bank register (low 4 bits count)
    uint8_t (*MemoryModeA12003)(); // the main CPU's memory-mode register: bit 2 1M mode, bit 0 RET
};
extern DiscMachineLinksRecord DiscMachineLinks;

// The host steps the boot-sector identification takes.
struct DiscHostLinksRecord {
    void (*SanitizeGameName)(); // GameName bytes below 0x20 or above 0x7F become spaces
    // Powers the Sega CD up again for a country (its BIOS read, a hard reset), then renews the country
    // menu's marks.
    void (*SelectMachineForCountry)(uint8_t country);
    void (*BramFormat)(int argument); // formats the internal backup RAM
    void (*SramLoad)();               // loads BatteryRamFile and the RAM-cartridge file
    void (*UpdateTitle)();            // renews the window title
};
extern DiscHostLinksRecord DiscHostLinks;

// Restores both tables to their defaults.
void DiscLinksReset();
