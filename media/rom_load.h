// media/rom_load.h: choosing cartridge and disc images and putting a cartridge image into the storage of
// the machine the host has just powered up. The Genesis route is whole here; the Master System and Sega
// CD routes keep here the steps that need nothing of their machines, which those machines complete.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/machine_types.h"

constexpr int kLoadFilePathSize = 260;
// The path chosen in the last cartridge or disc-image dialog; the loaders read it.
extern char LoadFilePath[kLoadFilePathSize];

// What the loaders ask of the host shell; the host fills the table at start-up. A null entry is skipped
// (tests, the headless runner).
struct RomLoadHostHooksRecord {
    // The machine switch: powers the kind up again for a country (power 0 keeps the game running).
    void (*SelectMachine)(MachineKind kind, uint8_t country, uint8_t rateIndex, int power);
    void (*CheckCountryMenu)(); // the country check marks after an automatic switch
    void (*UpdateTitle)();      // the window title after a load
};
extern RomLoadHostHooksRecord RomLoadHostHooks;

// ---- dialogs ----------------------------------------------------------------------------------------------
// 1 when a file was chosen: LoadFilePath and the dialog's setting hold it; 0 when cancelled.
int RomOpenGenesisDialog();
int RomOpenSmsDialog(uint8_t model); // 0 Master System, 1 Game Gear

// The Sega CD image check after its chooser; the disc side completes the dialog with its CUE reader and
// its DiscSource.
enum class RomSegaCdImageKind : uint8_t {
    Refused = 0, // cannot be opened, or no "SEGA" at byte 0 or 16
    CueSheet = 1,
    Image2048 = 2, // "SEGA" at byte 0: 2048-byte sectors (DiscImageLayout 0)
    Image2352 = 3, // "SEGA" at byte 16: raw 2352-byte sectors (DiscImageLayout 2)
};
RomSegaCdImageKind RomClassifySegaCdImage(const char* path);
// The chooser: false when cancelled; otherwise LoadFilePath and LastSegaCDImage hold the chosen path and
// kind its class.
bool RomChooseSegaCdImage(RomSegaCdImageKind& kind);

// ---- loaders ----------------------------------------------------------------------------------------------
void RomLoadGenesis();
// The Master System family's steps that need nothing of its machine: the name, the model, the image
// repeated over the 4 MB window, the battery-RAM file loaded and the region from the header by
// CountryOrder. True when the image was loaded (country then holds the detected Country); false, with a
// message box already shown where the file was unfit, when the load ends. The machine completes the load
// with its per-game table, the automatic country switch and the title.
bool RomLoadSmsImage(uint8_t& country);

// ---- steps ------------------------------------------------------------------------------------------------
// An interleaved image (its 512-byte header, then 16 KB blocks of odd bytes then even bytes) into
// RomImage, or LargeRomImage above 4 MB with its first 4 MB copied into RomImage; sets RomSize. False
// when LargeRomImage cannot be had.
bool RomDeinterleaveSmd(const uint8_t* data, uint32_t length);
// The header's region bytes (0x1F0-0x1F2) as the Country preferred by order (0-5).
uint8_t RomGenesisCountry(const uint8_t* regionBytes, uint8_t order);
// The Master System header's region nibble (byte 0x7FFF >> 4) as the Country preferred by order.
uint8_t RomSmsCountry(uint8_t regionNibble, uint8_t order);
// The header checksum of the cartridge window, fixed with AutoChecksums or reported.
void RomCheckChecksum();
// The sum the header checksum should hold, over the range the header's end address gives.
uint16_t RomComputeChecksum();
// Every byte of GameName below 0x20 or above 0x7F becomes a space.
void RomSanitizeGameName();
