// Fuzz target: the Master System family's cartridge loader on raw images (with and without the 512-byte
// header) and ZIP archives, named as each model's files, then a few frames of the machine running.
// The first byte picks the file's kind; the rest is the file.
#include <cstring>
#include <string>

#include "common/media_settings.h"
#include "common/shared_state.h"
#include "media/rom_load.h"
#include "sms/sms_machine.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (4u << 20) + 1024) return 0;
    static bool ready = false;
    if (!ready) {
        FuzzQuietHost();
        ready = true;
    }
    static const char* const kNames[] = {"game.sms", "game.gg",  "game.sg",  "game.sc",
                                         "game.zip", "game.zip", "game.txt", "game.sms"};
    const std::string path = FuzzWriteFile(kNames[data[0] & 7], data + 1, size - 1);
    CountryOrder = static_cast<uint8_t>((data[0] >> 3) % 6);
    std::snprintf(LoadFilePath, sizeof LoadFilePath, "%s", path.c_str());
    CurrentMachine = MachineKind::MasterSystem;
    if (!SmsInit(0, 2, false)) return 0; // the host powers the machine up before it loads
    uint8_t country = 0;
    if (RomLoadSmsImage(country)) {
        FuzzSmsStart(country);
        FuzzSmsRunFrames(3);
    }
    return 0;
}
