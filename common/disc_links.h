// common/disc_links.h: what the disc side (drive, data controller, disc open) needs of the rest of the
// Sega CD machine and of the host. DiscInstall (segacd/disc.h) points them at the machine; until then the
// defaults keep the disc side runnable on its own (tests): a private register block, no interrupts, the
// picture of common/disc_shared.h, and host steps that do nothing.
#pragma once
#include <cstdint>

#include "common/machine_types.h"

constexpr uint32_t kDiscSubRegisterCount = 0x200;

struct DiscMachineLinksRecord {
    // The gate array's sub-CPU registers: entry i is FF8000 + i (the drive lights in entry 0, the drive's
    // packets in FF8036-FF804B). kDiscSubRegisterCount entries.
    uint8_t* SubRegisters;
    // Requests a sub-CPU interrupt level (the gate array drops it unless its mask allows it).
    void (*RequestInterrupt)(int level);
    const uint8_t* TrayPicture; // the open-tray picture, 96 x 35 bytes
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
