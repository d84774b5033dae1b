// Fuzz target: the Sega CD BIOS file of each country (SCDUSABIOS, SCDJAPBIOS, SCDEURBIOS) read at the
// power-up, with the Japan patch, then frames of the machine running it with a generated CUE disc in the
// drive (a data track with a boot sector and an audio track), as the machine tests' firmwares run. The
// first byte picks the country; the second the pads' buttons, a different press each frame; the rest is
// the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/disc_links.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "media/battery_ram_files.h"
#include "media/rom_load.h"
#include "media/rom_load_segacd.h"
#include "segacd/disc.h"
#include "segacd/scd_machine.h"
#include "tests/fuzz/support.h"
#include "tests/segacd/disc_files_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > kScdBiosBytes + 1024) return 0;
    static bool ready = false;
    if (!ready) {
        FuzzQuietHost();
        DiscInstall();
        DiscHostLinks.SanitizeGameName = RomSanitizeGameName;
        DiscHostLinks.BramFormat = [](int which) { BramFormat(static_cast<uint8_t>(which)); };
        DiscHostLinks.SramLoad = SramLoad;
        CountryAutoDetect = 0;
        DiscCloseImage();
        FuzzChosenPath = WriteCueDisc(FuzzFolder(), "FUZZ DISC");
        if (RomOpenSegaCdImageDialog() != 1) std::abort();
        FuzzChosenPath.clear();
        ready = true;
    }
    const auto country = static_cast<uint8_t>(data[0] % 3);
    char* const kPaths[3] = {SCDUSABIOS, SCDJAPBIOS, SCDEURBIOS};
    const std::string path = FuzzWriteFile("bios.bin", data + 2, size - 2);
    std::snprintf(kPaths[country], kSettingPathSize, "%s", path.c_str());
    CurrentMachine = MachineKind::SegaCd;
    if (ScdPowerUp(country, 2, 1) != 1) std::abort();
    for (int i = 0; i < 6; ++i) {
        PadButtons[0] = static_cast<uint8_t>(data[1] * (i + 1));
        SkipRender = i < 5;
        ScdRunFrame();
    }
    kPaths[country][0] = '\0';
    return 0;
}
