// Fuzz target: a real CD drive's replies. A pass-through device of our own answers every command with a
// status and reply bytes taken from the fuzzer's input (INQUIRY during the scan, TEST UNIT READY and READ
// TOC at the disc open, READ CD for the boot sector and the read-ahead), so the drive logic sees whatever
// a broken or hostile drive could send. As the real back end does, it takes one request at a time and
// completes it on a worker thread of its own, where the completion may send the next request; with bit 7
// of the first byte set it completes every command inside the call instead.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/disc_links.h"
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

// The device's answer to a request: its status, with the reply bytes in the buffer. 0 when it cannot
// be sent.
uint8_t Answer(CdScsiRequest* request) {
    if (replies.size == 0) return 2; // a drive that stops answering fails every command
    const uint8_t head = replies.Byte();
    if (head == 0xFF) return 0;
    if (request->Buffer && request->BufferLength) {
        const size_t wanted = std::min<size_t>(request->BufferLength, size_t{replies.Byte()} * 16u);
        const std::vector<uint8_t> bytes = replies.Take(wanted);
        if (!bytes.empty()) std::memcpy(request->Buffer, bytes.data(), bytes.size());
    }
    return (head & 7) == 7 ? 4 : 1;
}

bool SubmitAtOnce(CdScsiRequest* request) {
    const uint8_t status = Answer(request);
    if (status == 0) return false;
    request->Done(status);
    return true;
}

// The worker: one request queued at a time, answered and completed on the worker's thread.
std::mutex queueLock;
std::condition_variable queueSignal;
CdScsiRequest* queued = nullptr;
bool running = false;
std::thread worker;

void WorkerLoop() {
    std::unique_lock<std::mutex> lock(queueLock);
    while (true) {
        queueSignal.wait(lock, [] { return queued != nullptr || !running; });
        if (!running && !queued) return;
        CdScsiRequest* request = queued;
        queued = nullptr;
        const uint8_t status = Answer(request);
        lock.unlock();
        request->Done(status == 0 ? 2 : status); // may queue the next request of a chain
        lock.lock();
    }
}

int WorkerOpen() {
    {
        std::lock_guard<std::mutex> guard(queueLock);
        running = true;
        queued = nullptr;
    }
    worker = std::thread(WorkerLoop);
    return adapters;
}

void WorkerClose() {
    {
        std::lock_guard<std::mutex> guard(queueLock);
        running = false;
    }
    queueSignal.notify_all();
    if (worker.joinable()) worker.join();
}

bool WorkerSubmit(CdScsiRequest* request) {
    {
        std::lock_guard<std::mutex> guard(queueLock);
        if (!running || queued) return false;
        queued = request;
    }
    queueSignal.notify_one();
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
    const uint8_t first = replies.Byte();
    adapters = 1 + (first & 0x7F) % 3;
    static const uint32_t kAhead[] = {1, 2, 4, 8};
    CDReadAhead = kAhead[replies.Byte() & 3];
    if (first & 0x80)
        CdPassThrough = {[] { return adapters; }, [] {}, SubmitAtOnce};
    else
        CdPassThrough = {WorkerOpen, WorkerClose, WorkerSubmit};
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
