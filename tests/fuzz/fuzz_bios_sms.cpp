// Fuzz target: the Master System and Game Gear BIOS files (SMSUSABIOS, SMSJAPBIOS, SMSEURBIOS, GGBIOS)
// read at a hard reset into the BIOS area, then frames of the BIOS running and of our cartridge it may
// start. The first byte picks the model (bit 0) and the country (the rest, modulo 3); the rest is the
// file.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "sms/sms_machine.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kSmsBiosSize + 1024) return 0;
    static std::vector<uint8_t> cartridge;
    if (cartridge.empty()) {
        FuzzQuietHost();
        cartridge = FuzzSmsCartridge();
        SMSBIOSDisable = 0;
    }
    const bool gameGear = data[0] & 1;
    const auto country = static_cast<uint8_t>((data[0] >> 1) % 3);
    const std::string path = FuzzWriteFile("bios.sms", data + 1, size - 1);
    char* const kPaths[3] = {SMSUSABIOS, SMSJAPBIOS, SMSEURBIOS};
    char* setting = gameGear ? GGBIOS : kPaths[country];
    std::snprintf(setting, kSettingPathSize, "%s", path.c_str());
    SmsCurrentModel = gameGear ? SmsModel::GameGear : SmsModel::MasterSystem;
    CurrentMachine = MachineKind::MasterSystem;
    if (!SmsInit(country, 2, false)) std::abort();
    std::memset(RomImage, 0, kRomWindowSize);
    std::memcpy(RomImage, cartridge.data(), cartridge.size());
    RomSize = static_cast<uint32_t>(cartridge.size());
    FuzzSmsStart(country);
    FuzzSmsRunFrames(4);
    setting[0] = '\0';
    return 0;
}
