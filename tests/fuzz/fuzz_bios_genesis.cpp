// Fuzz target: the Genesis boot ROM file (GenesisBIOS) read at a hard reset into the overlay over the
// cartridge's first 2 KB, then frames of the boot ROM running and of the cartridge it may hand over to.
// The first byte picks the console's country (its version register); the rest is the file.
#include <cstdio>
#include <string>

#include "common/shared_state.h"
#include "genesis/gen_machine.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x10000) return 0;
    static bool ready = false;
    if (!ready) {
        FuzzQuietHost();
        ready = true;
    }
    static const uint8_t kVersions[3] = {0x80, 0x00, 0xC0}; // USA, Japan, Europe
    const std::string path = FuzzWriteFile("boot.bin", data + 1, size - 1);
    std::snprintf(GenesisBIOS, sizeof GenesisBIOS, "%s", path.c_str());
    FuzzGenesisStart(FuzzGenesisCartridge());
    IoVersion = kVersions[data[0] % 3];
    FuzzGenesisRunFrames(4);
    GenesisBIOS[0] = '\0';
    return 0;
}
