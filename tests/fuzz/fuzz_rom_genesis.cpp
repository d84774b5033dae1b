// Fuzz target: the Genesis cartridge loader on raw, interleaved (SMD) and ZIP images, with the
// battery-RAM and ".pat" files it reads beside them, then a few frames of the cartridge running. Images
// up to 6 MB (and an interleaved header) are read: above 4 MB the cartridge's bank registers page the
// image into the window. The first byte picks the file's kind, the country order and the checksum
// setting; with its bit 6 set the second byte gives a size above 4 MB (in 8 KB steps) and the file is the
// rest repeated to that size (an interleaved one's header once), so a small input reaches the bank
// mapper; else the rest is the file.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/media_settings.h"
#include "common/shared_state.h"
#include "genesis/gen_machine.h"
#include "media/battery_ram_files.h"
#include "media/patch_codes.h"
#include "media/rom_load.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (6u << 20) + 1024) return 0;
    static bool ready = false;
    if (!ready) {
        FuzzQuietHost();
        FuzzGenesisStart(FuzzGenesisCartridge());
        PatchInit();
        ready = true;
    }
    static const char* const kNames[] = {"game.bin", "game.smd", "game.zip", "game.md"};
    std::string path;
    if ((data[0] & 0x40) && size > 2) {
        // An interleaved image keeps its 512-byte header once, before the repeated blocks.
        const size_t header = (data[0] & 3) == 1 && size - 2 > 512 ? 512 : 0;
        std::vector<uint8_t> grown(header + (4u << 20) + (size_t{data[1]} + 1) * 0x2000);
        std::memcpy(grown.data(), data + 2, header);
        for (size_t at = header; at < grown.size(); at += size - 2 - header)
            std::memcpy(grown.data() + at, data + 2 + header, std::min(size - 2 - header, grown.size() - at));
        path = FuzzWriteFile(kNames[data[0] & 3], grown);
    } else {
        path = FuzzWriteFile(kNames[data[0] & 3], data + 1, size - 1);
    }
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
