// common/settings_shared.h: the settings that the machines and media read (Master System, Sega CD, the
// cartridge loaders, the save folders, the sound logs), kept here so that every library below the host
// sees them. Each is a plain variable named by its "Talo.ini" key; the host's configuration table reads
// and writes them and sets their defaults. The settings that already live in shared_state.h
// (CurrentCountry, CurrentWaveFormat, GenesisBIOS, LastGenesisROM, ...) stay there.
#pragma once
#include <cstdint>

// Every path setting holds 259 characters and its terminator.
constexpr int kSettingPathSize = 260;

// ---- Master System and Game Gear -------------------------------------------------------------------------
extern char SMSUSABIOS[kSettingPathSize];    // BIOS image for Country Usa, empty for none
extern char SMSJAPBIOS[kSettingPathSize];    // for Country Japan
extern char SMSEURBIOS[kSettingPathSize];    // for Country Europe
extern char GGBIOS[kSettingPathSize];        // Game Gear BIOS image
extern char SxMFiles[kSettingPathSize];      // folder of the ".ssm" and ".sgm" battery-RAM files
extern char SMSStateFiles[kSettingPathSize]; // folder of the Master System and Game Gear state files
extern uint8_t SMSSpriteLimitDisable;        // nonzero: no sprites-per-line limit
// The Master System's FM unit byte: bit 0 is the user's "YM2413Disable" setting; bits 1-3 are set by the
// hard reset and cleared by the game's accesses to ports 0xF0 and 0xF2. The FM unit is in use while
// bits 0-3 are all clear. The configuration file holds bit 0 only.
extern uint8_t SmsFmUnitState;
extern uint8_t SMSBIOSDisable;       // nonzero: cartridges start without a BIOS image
extern uint8_t TotallyPointlessMode; // nonzero: the border lines are drawn as blank black lines

// ---- Genesis
// -----------------------------------------------------------------------------------------------
extern char SRMFiles[kSettingPathSize];   // folder of the ".srm" battery-RAM files
extern char StateFiles[kSettingPathSize]; // folder of the Genesis state files
extern char PatchFiles[kSettingPathSize]; // folder of the ".pat" patch files
extern uint8_t AutoChecksums;             // nonzero: a wrong header checksum is fixed instead of reported

// ---- Sega CD
// -----------------------------------------------------------------------------------------------
extern char LastSegaCDImage[kSettingPathSize]; // last disc image or CUE sheet chosen
extern char SCDUSABIOS[kSettingPathSize];      // BIOS image for Country Usa
extern char SCDJAPBIOS[kSettingPathSize];      // for Country Japan
extern char SCDEURBIOS[kSettingPathSize];      // for Country Europe
constexpr int kCdDriveTextSize = 48;
extern char DefaultDrive[kCdDriveTextSize]; // the chosen CD drive, as its entry text in AspiDriveList
extern uint32_t CDReadAhead;                // sectors read ahead from a real drive: 1, 2, 4 or 8
extern char BRMFiles[kSettingPathSize];     // folder of the backup-RAM and RAM-cartridge files
extern uint8_t BRMPerGame;                  // 1: one backup-RAM file per disc title; 0: one per region
extern uint8_t LEDEnabled;                  // nonzero: the drive lights are drawn

// The CD drive list: entry 0 is the no-drive entry "X:X:X None", entries 1-15 the drives found by the
// drive scan; AspiDriveCount counts the entries in use (at least 1). The configuration checks
// DefaultDrive against it when the file is read.
constexpr int kCdDriveListEntries = 16;
extern char AspiDriveList[kCdDriveListEntries][kCdDriveTextSize];
extern uint32_t AspiDriveCount;

// ---- general
// ------------------------------------------------------------------------------------------------
extern char WAVFilesPath[kSettingPathSize]; // last WAV log path
extern char VGMFilesPath[kSettingPathSize]; // last VGM log path
extern uint8_t CountryAutoDetect; // nonzero: a loaded cartridge or disc switches to its detected region
extern uint8_t CountryOrder;      // region preference 0-5
