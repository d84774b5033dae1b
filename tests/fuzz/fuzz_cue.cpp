// Fuzz target: CUE sheets naming the track files beside them (a 2048-byte data image, a raw 2352-byte
// image and an audio file), opened as a disc and read sector by sector.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/disc_links.h"
#include "common/settings_shared.h"
#include "common/disc_shared.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "segacd/cd_drive.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"
#include "tests/fuzz/support.h"

namespace {

void WriteTrackFiles() {
    std::vector<uint8_t> data(2048 * 20, 0x11), raw(2352 * 20, 0x22), audio(2352 * 30, 0x33);
    std::memcpy(data.data() + 0x100, "SEGADISCSYSTEM", 14);
    std::memcpy(data.data() + 0x105, "M", 1);
    std::memcpy(raw.data() + 16 + 0x100, "SEGA", 4);
    FuzzWriteFile("data.iso", data);
    FuzzWriteFile("data.bin", raw);
    FuzzWriteFile("audio.wav", audio);
    FuzzWriteFile("empty.bin", nullptr, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    static bool ready = false;
    if (!ready) {
        FuzzQuietHost();
        WriteTrackFiles();
        DiscLinksReset();
        CdPassThrough = {nullptr, nullptr, nullptr};
        AspiOpen();
        ready = true;
    }
    DiscCloseImage();
    const std::string path = FuzzWriteFile("disc.cue", data, size);
    std::snprintf(LastSegaCDImage, sizeof LastSegaCDImage, "%s", path.c_str());
    BatteryRamFile = {};
    if (!CueLoad()) return 0;
    if (CueTrackCount == 0 || CueTrackCount > kCueTrackRecords) std::abort();
    DiscSource = DiscSourceKind::Cue;
    DiscIdentifyPending = 1;
    DiscOpen();
    // Every track's first sectors, a sector past the lead-out and one before the disc.
    for (uint32_t t = 1; t <= CueTrackCount; ++t) {
        CddState.CddTrack = static_cast<int32_t>(t);
        for (int32_t lba : {CueTrackTable[t - 1].StartLba, CueTrackTable[t - 1].StartLba + 1, CueLeadOut, -5})
            CueReadSector(lba);
    }
    DiscCloseImage();
    return 0;
}
