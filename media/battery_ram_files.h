// media/battery_ram_files.h: the consoles' battery-backed memories in files: the Genesis cartridge's SRAM
// or serial EEPROM (".srm"), the Master System and Game Gear cartridge RAM (".ssm", ".sgm"), the Sega CD
// internal backup RAM and its RAM cartridge (".brm"). BatteryRamFile (common/shared_state.h) names the
// running machine's file.
#pragma once
#include <cstdint>

#include "common/segacd_shared.h" // BramCartridge and BramCartridgeSize, which the Sega CD maps

constexpr uint32_t kBramInternalSize = 0x2000;
constexpr int kBramCartridgePathSize = 260;

extern char BramCartridgePath[kBramCartridgePathSize]; // empty: no RAM-cartridge file

// Start-up: no file named, no cartridge file, no size.
void SramInit();
// Names the Genesis file after the image at path (SRMFiles + name + ".srm"), starts the save memory
// cleared and sets up the serial EEPROM of a game in the table by the image's CRC-32.
void SramSetUpGenesis(const char* path);
// Names the file of owner; starts BatteryRam cleared with an empty range. False, with the path left
// empty and a message box shown, when the composed path does not fit.
bool SramNameFile(uint8_t owner, const char* folder, const char* imagePath, const char* extension);
// Loads the file BatteryRamFile names into the owner's memory. A missing or empty file changes nothing;
// a file that cannot be read whole changes nothing and shows a message box.
void SramLoad();
// Writes the owner's memory to its file through a temporary file; a failure shows a message box and
// keeps the old file.
void SramSave();
// Formats the internal backup RAM (0, 8 KB of BatteryRam) or the RAM cartridge (1, at its size).
void BramFormat(uint8_t which);

// The RAM-cartridge commands of the window.
int SramLoadRamCart();   // 1 loaded, 0 cancelled
void SramNewRamCart();   // the size chooser, then SramCreateRamCart
int SramCreateRamCart(); // 1 created, 0 cancelled
// The size chooser: the index 0-3 chosen (8, 16, 32, 64 KB; 8 KB offered first), or -1 for Cancel.
int SramRamCartSizeDialogProc();
