// media/rom_load.h: choosing cartridge and disc images and putting a cartridge image into the storage of
// the machine the host has just powered up. The Genesis route is whole here; the Master System and Sega
// CD routes keep here the steps that need nothing of their machines, which those machines complete.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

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
// 1 when a file was chosen: LoadFilePath holds it; 0 when cancelled. The dialog's setting (LastGenesisROM,
// LastSMSROM, LastGGROM) takes the path only once the file has been accepted (RomKeepChosenPath): until the
// running game stops, it still names that game's state, patch and log files.
int RomOpenGenesisDialog();
int RomOpenSmsDialog(uint8_t model); // 0 Master System, 1 Game Gear
// The dialog's setting := LoadFilePath.
void RomKeepChosenPath(char* setting);

// The Sega CD image check after its chooser; the disc side completes the dialog with its CUE reader and
// its DiscSource.
enum class RomSegaCdImageKind : uint8_t {
    Refused = 0, // cannot be opened, or no "SEGA" at byte 0 or 16
    CueSheet = 1,
    Image2048 = 2, // "SEGA" at byte 0: 2048-byte sectors (DiscImageLayout 0)
    Image2352 = 3, // "SEGA" at byte 16: raw 2352-byte sectors (DiscImageLayout 2)
};
RomSegaCdImageKind RomClassifySegaCdImage(const char* path);
// The chooser: false when cancelled; otherwise LoadFilePath holds the chosen path and kind its class
// (LastSegaCDImage takes the path when the disc side accepts the file).
bool RomChooseSegaCdImage(RomSegaCdImageKind& kind);

// ---- loaders ----------------------------------------------------------------------------------------------
// Each load is two steps: the file at LoadFilePath is read whole and checked (its size, the ZIP member and
// its CRC, the layout) without touching any machine, so that a refused file leaves the running game as it
// was; only a file that passed is installed into the machine the host then powers up for it.
struct RomFileRecord {
    std::vector<uint8_t> Data; // the whole image as stored (an interleaved or copier header included)
    bool Interleaved = false;  // Genesis: the ".smd" layout (length mod 1024 = 512)
    SmsModel Model = SmsModel::MasterSystem; // Master System family: by extension or ZIP member
    uint32_t Skip = 0;                       // Master System family: the copier header's bytes
};

// Reads and checks a Genesis image; false, with its message box shown, for a refused file.
bool RomReadGenesis(RomFileRecord& file);
// The checked image into the Genesis just powered up: the window, battery RAM, region, name, title, patch
// list.
void RomInstallGenesis(const RomFileRecord& file);
// Both steps, on a Genesis already powered up.
void RomLoadGenesis();

// Reads and checks a Master System family image; false, with its message box shown, for a refused file.
bool RomReadSms(RomFileRecord& file);
// The steps that need nothing of the machine: the name, the model, the image repeated over the 4 MB
// window, the battery-RAM file loaded; country := the header's region by CountryOrder. The machine
// completes the load with its per-game table, the automatic country switch and the title.
void RomInstallSmsImage(const RomFileRecord& file, uint8_t& country);
// Both steps: true when the image was loaded (country then holds the detected Country); false, with the
// message box shown, when the file was refused.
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
