// media/sms_rom_load.h: loading a Master System, Game Gear, SG-1000 or SC-3000 cartridge into the
// machine the host has just powered up.
#pragma once

struct RomFileRecord;

// Installs an image checked by RomReadSms: the image steps of the shared loader, then the per-game table
// (which may force a region), the automatic switch to the detected region and the window title.
void RomInstallSms(const RomFileRecord& file);
// Reads, checks and installs LoadFilePath. A refused file leaves RomSize 0 and the model as it was.
void RomLoadSms();
