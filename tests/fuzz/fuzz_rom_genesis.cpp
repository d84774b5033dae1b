// Fuzz target: the Genesis cartridge loader on raw, interleaved (SMD) and ZIP images, with the
// battery-RAM and ".pat" files it reads beside them, then a few frames of the cartridge running.
// The first byte picks the file's kind; the rest is the file.
#include <cstring>
#include <string>

#include "common/media_settings.h"
#include "common/shared_state.h"
#include "genesis/gen_machine.h"
#include "media/battery_ram_files.h"
#include "media/patch_codes.h"
#include "media/rom_load.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (4u << 20) + 1024) return 0;
    static bool ready = false;
    if (!ready) {
        FuzzQuietHost();
        FuzzGenesisStart(FuzzGenesisCartridge());
        PatchInit();
        ready = true;
    }
    static const char* const kNames[] = {"game.bin", "game.smd", "game.zip", "game.md"};
    const std::string path = FuzzWriteFile(kNames[data[0] & 3], data + 1, size - 1);
    CountryOrder = static_cast<uint8_t>((data[0] >> 2) % 6);
    AutoChecksums = (data[0] >> 5) & 1;
    std::snprintf(LoadFilePath, sizeof LoadFilePath, "%s", path.c_str());
    RomSize = 0;
    RomLoadGenesis();
    if (RomSize != 0) {
        GenHardReset();
        FuzzGenesisRunFrames(3);
    }
    return 0;
}
