// Fuzz target: single disc images (".iso" of 2048-byte sectors, raw ".bin" of 2352-byte sectors): the
// chooser's check, the disc open with its boot-sector identification, then sector reads.
#include <cstring>
#include <string>

#include "common/disc_links.h"
#include "common/settings_shared.h"
#include "common/disc_shared.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "media/rom_load.h"
#include "segacd/cd_drive.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"
#include "tests/fuzz/support.h"

// The first input byte holds switches and the rest becomes the disc file: bit 0 picks the name,
// bit 1 the layout, bit 2 BRMPerGame. DiscOpen takes no arguments, so the globals are set before
// it. The image is closed at both ends, so no input starts on an earlier one's disc.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x40000) return 0;
    static bool ready = false;
    if (!ready) {
        FuzzQuietHost();
        DiscLinksReset();
        CdPassThrough = {nullptr, nullptr, nullptr};
        AspiOpen();
        ready = true;
    }
    DiscCloseImage();
    const std::string path = FuzzWriteFile((data[0] & 1) ? "disc.bin" : "disc.iso", data + 1, size - 1);
    std::snprintf(LastSegaCDImage, sizeof LastSegaCDImage, "%s", path.c_str());
    const RomSegaCdImageKind kind = RomClassifySegaCdImage(path.c_str());
    // Bit 1 gives layout 2 whatever the classifier found: a first byte of 0x02 opens "disc.iso"
    // with it.
    DiscImageLayout = kind == RomSegaCdImageKind::Image2352 || (data[0] & 2) ? 2 : 0;
    BRMPerGame = (data[0] >> 2) & 1;
    DiscSource = DiscSourceKind::Image;
    DiscIdentifyPending = 1;
    BatteryRamFile = {};
    DiscOpen();
    CddState.CddReading = 1;
    // Negative sectors and 0x7FFFFFFF, whose byte offset exceeds 32 bits.
    for (int32_t lba : {0, 1, 2, 50, 0x7FFFFFFF, -1, -150})
        ImageReadSector(lba);
    CddState.CddReading = 0;
    DiscCloseImage();
    return 0;
}
