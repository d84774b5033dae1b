/*
 * Loads a cartridge in two steps, read and check first, then install, where the region found in
 * the image can be overridden before the host is told.
 */
#include "media/sms_rom_load.h"

#include "common/media_settings.h"
#include "common/shared_state.h"
#include "media/rom_load.h"
#include "sms/sms_machine.h"

void RomInstallSms(const RomFileRecord& file) {
    uint8_t country = 0;
    RomInstallSmsImage(file, country);
    uint8_t forced = 0xFF;
    // 0xFF means the lookup forced nothing, so the image's own country stands.
    SmsLookUpGame(forced);
    if (forced != 0xFF) country = forced;
    if (CountryAutoDetect != 0 && RomLoadHostHooks.SelectMachine) {
        RomLoadHostHooks.SelectMachine(MachineKind::MasterSystem, country, CurrentWaveFormat, 0);
        if (RomLoadHostHooks.CheckCountryMenu) RomLoadHostHooks.CheckCountryMenu();
    }
    if (RomLoadHostHooks.UpdateTitle) RomLoadHostHooks.UpdateTitle();
}

void RomLoadSms() {
    RomSize = 0;
    RomFileRecord file;
    if (RomReadSms(file)) RomInstallSms(file);
}
