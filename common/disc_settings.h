// common/disc_settings.h: the settings the Sega CD disc side reads (kept in "Talo.ini" by the host's
// configuration file).
#pragma once
#include <cstdint>

extern char LastSegaCDImage[260]; // the last image or CUE sheet chosen
extern char DefaultDrive[48];     // the chosen CD drive as its drive-list text; "X:X:X None" for none
extern uint32_t CDReadAhead;      // sectors a read-ahead burst asks for at most: 1, 2, 4 or 8
extern char BRMFiles[260];        // folder of the backup-RAM and RAM-cartridge files
extern uint8_t BRMPerGame;        // 1: one backup-RAM file per disc title; 0: one per console region
extern uint8_t CountryAutoDetect; // nonzero: a disc switches the machine to its region
