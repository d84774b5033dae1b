// Fuzz target: a real CD drive's replies. A pass-through device of our own answers every command at
// once with a status and reply bytes taken from the fuzzer's input (INQUIRY during the scan, TEST UNIT
// READY and READ TOC at the disc open, READ CD for the boot sector and the read-ahead), so the drive
// logic sees whatever a broken or hostile drive could send.
#include <cstdlib>
#include <cstring>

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

FuzzInput replies{nullptr, 0};
int adapters = 1;

bool Submit(CdScsiRequest* request) {
    if (replies.size == 0) {
        request->Done(2); // a drive that stops answering fails every command
        return true;
    }
    const uint8_t head = replies.Byte();
    if (head == 0xFF) return false; // cannot be sent
    if (request->Buffer && request->BufferLength) {
        const size_t wanted = std::min<size_t>(request->BufferLength, size_t{replies.Byte()} * 16u);
        const std::vector<uint8_t> bytes = replies.Take(wanted);
        if (!bytes.empty()) std::memcpy(request->Buffer, bytes.data(), bytes.size());
    }
    request->Done((head & 7) == 7 ? 4 : 1);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x20000) return 0;
    static bool ready = false;
    if (!ready) {
        FuzzQuietHost();
        DiscLinksReset();
        AspiUnitReadyRetryMs = 0;
        AspiWaitIdleLimitMs = 50;
        ready = true;
    }
    replies = {data, size};
    adapters = 1 + replies.Byte() % 3;
    static const uint32_t kAhead[] = {1, 2, 4, 8};
    CDReadAhead = kAhead[replies.Byte() & 3];
    CdPassThrough = {[] { return adapters; }, [] {}, Submit};
    DiscCloseImage();
    AspiOpen();
    AspiScanDrives();
    std::snprintf(DefaultDrive, sizeof DefaultDrive, "%s", AspiDriveCount > 1 ? AspiDriveList[1] : "0:0:0");
    AspiSelectDrive();
    DiscSource = DiscSourceKind::Drive;
    DiscIdentifyPending = 1;
    BatteryRamFile = {};
    DiscOpen();
    CddState.CddReading = 1;
    for (int32_t lba : {0, 1, 2, 3, 40, 4, 5, -1, 200, 201})
        AspiFetchSector(lba);
    AspiReadSector(7);
    AspiWaitIdle();
    CddState.CddReading = 0;
    AspiClose();
    CdPassThrough = {nullptr, nullptr, nullptr};
    AspiOpen();
    return 0;
}
