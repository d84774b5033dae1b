// common/media_settings.h: the settings the cartridge loaders and the battery-RAM files read. Each is a
// plain variable named by its "Talo.ini" key; the host's configuration table reads, writes and defaults
// them. The ones that already live in shared_state.h (CurrentCountry, CurrentWaveFormat, LastGenesisROM,
// LastSMSROM, LastGGROM) stay there.
#pragma once
#include <cstdint>

constexpr int kMediaPathSize = 260; // a path setting: 259 characters and the terminator

extern uint8_t CountryOrder;                 // region preference 0-5 (see RomChooseCountry)
extern uint8_t CountryAutoDetect;            // nonzero: a loaded cartridge switches the machine to its region
extern uint8_t AutoChecksums;                // nonzero: a wrong header checksum is fixed instead of reported
extern char SRMFiles[kMediaPathSize];        // folder of the Genesis ".srm" files
extern char PatchFiles[kMediaPathSize];      // folder of the ".pat" patch files
extern char SxMFiles[kMediaPathSize];        // folder of the ".ssm" and ".sgm" files
extern char BRMFiles[kMediaPathSize];        // folder of the Sega CD ".brm" files
extern char LastSegaCDImage[kMediaPathSize]; // last disc image or CUE sheet chosen
