// Fuzz target: battery-RAM files (".srm" of a Genesis cartridge, ".ssm" of a Master System cartridge,
// the Sega CD's internal ".brm" and its RAM-cartridge file) read into the running machine's memories,
// then saved back. The first byte picks the owner; the rest is the file.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/media_settings.h"
#include "common/shared_state.h"
#include "media/battery_ram_files.h"
#include "media/rom_load.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x30000) return 0;
    static bool ready = false;
    if (!ready) {
        FuzzQuietHost();
        FuzzGenesisStart(FuzzGenesisCartridge());
        ready = true;
    }
    const uint8_t kind = data[0] % 4;
    SramInit();
    std::string path;
    switch (kind) {
    case 0:
        path = FuzzWriteFile("game.srm", data + 1, size - 1);
        SramSetUpGenesis((FuzzFolder() + "/game.bin").c_str());
        break;
    case 1:
        path = FuzzWriteFile("game.ssm", data + 1, size - 1);
        SramNameFile(static_cast<uint8_t>(MachineKind::MasterSystem), SxMFiles, "game.sms", ".ssm");
        break;
    default: {
        // The internal backup RAM, then (kind 3) a RAM cartridge of the same bytes chosen by the user.
        path = FuzzWriteFile("disc.brm", data + 1, size - 1);
        BatteryRamFile.Owner = MachineKind::SegaCd;
        std::snprintf(BatteryRamFile.Path, sizeof BatteryRamFile.Path, "%s", path.c_str());
        if (kind == 3) {
            FuzzChosenPath = FuzzWriteFile("cart.brm", data + 1, size - 1);
            SramLoadRamCart();
            FuzzChosenPath.clear();
        }
        break;
    }
    }
    SramLoad();
    if (BramCartridgeSize != kBramNoSize && BramCartridgeSize > 3) std::abort();
    SramSave();
    return 0;
}
