// common/sms_settings.h: the host settings that the Master System family reads (BIOS files, sprite
// limit, render mode, the FM unit switch) and the folder of its state files. Defined in sms_settings.cpp;
// the configuration file reads and writes them.
#pragma once
#include <cstdint>

extern uint8_t SMSBIOSDisable; // bit 0: start every cartridge without a BIOS
extern char SMSUSABIOS[260];   // Master System BIOS files by country; empty for none
extern char SMSJAPBIOS[260];
extern char SMSEURBIOS[260];
extern char GGBIOS[260];              // the Game Gear BIOS file; empty for none
extern uint8_t SMSSpriteLimitDisable; // bit 0: draw every sprite of a line
extern uint8_t TotallyPointlessMode;  // bit 0: the Master System's border lines are black
extern uint8_t CurrentRenderMode;     // a RenderMode
extern char SMSStateFiles[260];       // folder of the Master System and Game Gear state files
// The FM unit's switches: bit 0 is the setting YM2413Disable (the configuration stores its whole byte
// here); bits 1-3 are set by the hard reset and cleared by the game's accesses to ports 0xF0 and 0xF2.
// The FM unit is in use while bits 0-3 are all clear.
extern uint8_t SmsFmUnitState;
// The host's window-title update (the title names the VDP mode); null while no host is installed.
extern void (*SmsUpdateTitleHook)();
