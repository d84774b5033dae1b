/*
 * Answers the CD code's SCSI pass-through calls from devices held in memory. A FakeDrive installs
 * its functions in CdPassThrough for as long as it lives. Submit answers commands other than 0xBE
 * at once; a 0xBE read is answered at once too in Immediate mode, and otherwise waits in a
 * one-entry queue for Pump or the worker thread. queueLock guards that queue and the running flag,
 * while lock_ guards the devices and the read log.
 */
#include "drive_fake_support.h"

#include <condition_variable>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "disc_fixture_support.h"
#include "segacd/cd_drive.h"

struct FakeDriveAccess {
    static FakeDrive* active;
    static CdScsiRequest* queued;
    static std::mutex queueLock;
    static std::condition_variable signal;
    static std::thread worker;
    static bool running;

    static int Open() { return active->adapters; }
    static void Close() {}

    // Returns the status handed to Done: 1 for success, 4 for failure. lock_ is released on
    // return, before Done runs, so a callback may submit the next request.
    static uint8_t Execute(CdScsiRequest* r) {
        FakeDrive& f = *active;
        std::lock_guard<std::mutex> guard(f.lock_);
        const auto it = f.devices_.find(r->Adapter * 16 + r->Target);
        if (it == f.devices_.end() || r->Lun != 0) return 4;
        FakeDevice& d = it->second;
        switch (r->Cdb[0]) {
        case 0x00:
            ++f.unitReadyCount_;
            // A negative count never becomes ready; 2 fails twice and then succeeds.
            if (d.notReadyTries < 0) return 4;
            if (d.notReadyTries > 0) {
                --d.notReadyTries;
                return 4;
            }
            return 1;
        case 0x12: {
            uint8_t reply[128] = {};
            reply[0] = d.type;
            // Blanks bytes 8 to 35, the vendor, product and revision fields, so shorter names are
            // padded with spaces.
            std::memset(reply + 8, ' ', 28);
            std::memcpy(reply + 8, d.vendor.data(), std::min<size_t>(d.vendor.size(), 8));
            std::memcpy(reply + 16, d.product.data(), std::min<size_t>(d.product.size(), 16));
            std::memcpy(reply + 32, d.revision.data(), std::min<size_t>(d.revision.size(), 4));
            std::memcpy(r->Buffer, reply, std::min<uint32_t>(r->BufferLength, sizeof reply));
            return 1;
        }
        case 0x43:
            std::memcpy(r->Buffer, d.toc.data(), std::min<size_t>(r->BufferLength, d.toc.size()));
            return d.toc.empty() ? 4 : 1;
        case 0xBE: {
            const int32_t lba = Lba(r);
            auto fail = d.failures.find(lba);
            // A positive count fails that many reads of the sector and then lets them through; a
            // negative one fails for good.
            if (fail != d.failures.end() && fail->second != 0) {
                if (fail->second > 0) --fail->second;
                return 4;
            }
            for (uint32_t i = 0; i < r->BufferLength; ++i)
                r->Buffer[i] = (lba == 0 && i < d.boot.size()) ? d.boot[i] : SectorByte(lba, i);
            return 1;
        }
        default: return 4;
        }
    }

    static int32_t Lba(const CdScsiRequest* r) {
        // The sector number is big-endian: 00 01 86 9F is 99999.
        return static_cast<int32_t>((uint32_t{r->Cdb[2]} << 24) | (uint32_t{r->Cdb[3]} << 16) |
                                    (uint32_t{r->Cdb[4]} << 8) | r->Cdb[5]);
    }

    static bool Submit(CdScsiRequest* r) {
        // Logged on submission, so Reads gives the order of requests, including one the full queue
        // then refuses. The guard ends before Execute, which takes the same non-recursive lock.
        if (r->Cdb[0] == 0xBE) {
            std::lock_guard<std::mutex> guard(active->lock_);
            active->reads_.push_back(Lba(r));
        }
        if (r->Cdb[0] != 0xBE || active->mode_ == FakeCompletion::Immediate) {
            r->Done(Execute(r));
            return true;
        }
        {
            std::lock_guard<std::mutex> guard(queueLock);
            if (queued) return false;
            queued = r;
        }
        signal.notify_one();
        return true;
    }

    static CdScsiRequest* Take() {
        std::lock_guard<std::mutex> guard(queueLock);
        CdScsiRequest* r = queued;
        queued = nullptr;
        return r;
    }

    static void Loop() {
        std::unique_lock<std::mutex> lock(queueLock);
        while (true) {
            // The predicate also covers a request queued before the wait began. On a stop, a
            // request still queued is dropped without its Done.
            signal.wait(lock, [] { return queued || !running; });
            if (!running) return;
            CdScsiRequest* r = queued;
            queued = nullptr;
            // Unlocked while Done runs, because the callback may call Submit, which takes
            // queueLock.
            lock.unlock();
            r->Done(Execute(r));
            lock.lock();
        }
    }
};

FakeDrive* FakeDriveAccess::active = nullptr;
CdScsiRequest* FakeDriveAccess::queued = nullptr;
std::mutex FakeDriveAccess::queueLock;
std::condition_variable FakeDriveAccess::signal;
std::thread FakeDriveAccess::worker;
bool FakeDriveAccess::running = false;

FakeDrive::FakeDrive(FakeCompletion mode) : mode_(mode) {
    if (FakeDriveAccess::active) throw std::logic_error("one fake drive at a time");
    FakeDriveAccess::active = this;
    FakeDriveAccess::queued = nullptr;
    CdPassThrough = {FakeDriveAccess::Open, FakeDriveAccess::Close, FakeDriveAccess::Submit};
    if (mode == FakeCompletion::Thread) {
        // Set before the thread starts, or Loop could see false and return at once.
        FakeDriveAccess::running = true;
        FakeDriveAccess::worker = std::thread(FakeDriveAccess::Loop);
    }
}

FakeDrive::~FakeDrive() {
    if (mode_ == FakeCompletion::Thread) {
        {
            // Changing the flag under the lock keeps the worker from missing the wake-up between
            // its check and its sleep.
            std::lock_guard<std::mutex> guard(FakeDriveAccess::queueLock);
            FakeDriveAccess::running = false;
        }
        FakeDriveAccess::signal.notify_all();
        // The join comes before active is cleared, since the worker's Execute dereferences it.
        FakeDriveAccess::worker.join();
    }
    FakeDriveAccess::queued = nullptr;
    CdPassThrough = {nullptr, nullptr, nullptr};
    FakeDriveAccess::active = nullptr;
    AspiBusy = 0;
}

void FakeDrive::Add(uint8_t adapter, uint8_t target, FakeDevice device) {
    std::lock_guard<std::mutex> guard(lock_);
    devices_[adapter * 16 + target] = std::move(device);
}

FakeDevice& FakeDrive::Device(uint8_t adapter, uint8_t target) {
    // Throws std::out_of_range for a device that was not added.
    return devices_.at(adapter * 16 + target);
}

bool FakeDrive::Pump() {
    CdScsiRequest* r = FakeDriveAccess::Take();
    if (!r) return false;
    r->Done(FakeDriveAccess::Execute(r));
    return true;
}

int FakeDrive::PumpAll() {
    int n = 0;
    // A Done callback may queue another request, so this follows the chain until nothing is left.
    while (Pump())
        ++n;
    return n;
}

std::vector<int32_t> FakeDrive::Reads() {
    std::lock_guard<std::mutex> guard(lock_);
    return reads_;
}

// Each track, and the lead-out, is given as control, minute, second, frame; tracks are numbered
// upwards from first.
std::vector<uint8_t> TocReply(uint8_t first, uint8_t last, const std::vector<std::vector<uint8_t>>& tracks,
                              std::vector<uint8_t> leadOut) {
    std::vector<uint8_t> reply(4);
    reply[2] = first;
    reply[3] = last;
    auto add = [&](uint8_t control, uint8_t number, uint8_t m, uint8_t s, uint8_t f) {
        const uint8_t d[8] = {0, control, number, 0, 0, m, s, f};
        reply.insert(reply.end(), d, d + 8);
    };
    for (size_t i = 0; i < tracks.size(); ++i)
        add(tracks[i][0], static_cast<uint8_t>(first + i), tracks[i][1], tracks[i][2], tracks[i][3]);
    add(leadOut[0], 0xAA, leadOut[1], leadOut[2], leadOut[3]);
    // The length leaves out its own two bytes: two tracks and the lead-out make 4 + 3 * 8 = 28
    // bytes, stored as 26.
    const size_t length = reply.size() - 2;
    reply[0] = static_cast<uint8_t>(length >> 8);
    reply[1] = static_cast<uint8_t>(length);
    return reply;
}
