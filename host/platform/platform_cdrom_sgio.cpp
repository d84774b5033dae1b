// Real CD-ROM drives on Linux: the drive logic's SCSI commands go to /dev/sr* through the SG_IO ioctl on
// one worker thread, which also runs every completion routine. Host adapter a, target t is /dev/sr(7a + t).
// Every command has a time limit, so a drive that does not answer completes its request with an error.
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "segacd/cd_drive.h"

namespace {

constexpr int kTargetsPerAdapter = 7;
constexpr int kMaxDevices = 10 * kTargetsPerAdapter;
constexpr unsigned kCommandTimeLimitMs = 10000;

std::mutex queueLock;
std::condition_variable queueSignal;
CdScsiRequest* queued = nullptr;
bool running = false;
std::thread worker;
int openFd = -1;
int openDevice = -1;

void DevicePath(int device, char* out, size_t size) {
    std::snprintf(out, size, "/dev/sr%d", device);
}

int DeviceFd(int device) {
    if (device == openDevice && openFd >= 0) return openFd;
    if (openFd >= 0) close(openFd);
    char path[32];
    DevicePath(device, path, sizeof path);
    openFd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    openDevice = openFd >= 0 ? device : -1;
    return openFd;
}

uint8_t Execute(const CdScsiRequest& request) {
    if (request.Lun != 0 || request.Target >= kTargetsPerAdapter) return 2;
    const int fd = DeviceFd(request.Adapter * kTargetsPerAdapter + request.Target);
    if (fd < 0) return 2;
    uint8_t sense[32] = {};
    uint8_t cdb[12];
    for (int i = 0; i < 12; ++i)
        cdb[i] = request.Cdb[i];
    sg_io_hdr_t io = {};
    io.interface_id = 'S';
    io.cmdp = cdb;
    io.cmd_len = request.CdbLength;
    io.dxfer_direction = request.Buffer && request.BufferLength ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
    io.dxferp = request.Buffer;
    io.dxfer_len = request.Buffer ? request.BufferLength : 0;
    io.sbp = sense;
    io.mx_sb_len = sizeof sense;
    io.timeout = kCommandTimeLimitMs;
    if (ioctl(fd, SG_IO, &io) < 0) return 2;
    if ((io.info & SG_INFO_OK_MASK) != SG_INFO_OK) return 4;
    return 1;
}

void WorkerLoop() {
    std::unique_lock<std::mutex> lock(queueLock);
    while (true) {
        queueSignal.wait(lock, [] { return queued != nullptr || !running; });
        if (!running && !queued) return;
        CdScsiRequest* request = queued;
        queued = nullptr;
        lock.unlock();
        const uint8_t status = Execute(*request);
        request->Done(status); // may queue the next request of a chain
        lock.lock();
    }
}

int SgOpen() {
    int highest = -1;
    for (int device = 0; device < kMaxDevices; ++device) {
        char path[32];
        DevicePath(device, path, sizeof path);
        struct stat st;
        if (stat(path, &st) == 0 && S_ISBLK(st.st_mode)) highest = device;
    }
    // No /dev/sr* at all is normal: the service is there, with no drive to list.
    if (highest < 0) return 0;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        running = true;
        queued = nullptr;
    }
    worker = std::thread(WorkerLoop);
    return highest / kTargetsPerAdapter + 1;
}

void SgClose() {
    {
        std::lock_guard<std::mutex> guard(queueLock);
        running = false;
    }
    queueSignal.notify_all();
    if (worker.joinable()) worker.join();
    if (openFd >= 0) close(openFd);
    openFd = -1;
    openDevice = -1;
}

bool SgSubmit(CdScsiRequest* request) {
    {
        std::lock_guard<std::mutex> guard(queueLock);
        if (!running || queued) return false;
        queued = request;
    }
    queueSignal.notify_one();
    return true;
}

} // namespace

void PlatformCdromInstall() {
    CdPassThrough = {SgOpen, SgClose, SgSubmit};
}
