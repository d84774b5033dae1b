// tests/segacd/drive_fake_support.h: a fake SCSI pass-through with CD-ROM drives in memory, installed into
// CdPassThrough. Synchronous commands complete inside Submit; READ CD completes by a manual pump, at once,
// or on a worker thread of its own, as the test chooses.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct FakeDevice {
    uint8_t type = 5; // peripheral device type: 5 CD-ROM, 4 write-once, others not drives
    std::string vendor = "TALO", product = "FAKE CDROM", revision = "1.0";
    std::vector<uint8_t> toc;        // the READ TOC reply
    int notReadyTries = 0;           // TEST UNIT READY fails this many times first (-1: never ready)
    std::map<int32_t, int> failures; // READ CD of a sector fails this many times (-1: always)
    std::vector<uint8_t> boot;       // sector 0's bytes when set, else generated contents
};

enum class FakeCompletion { Manual, Immediate, Thread };

class FakeDrive {
  public:
    explicit FakeDrive(FakeCompletion mode);
    ~FakeDrive(); // uninstalls and stops its thread
    void Add(uint8_t adapter, uint8_t target, FakeDevice device);
    FakeDevice& Device(uint8_t adapter, uint8_t target);
    // Completes the outstanding READ CD (Manual mode); false when none is out.
    bool Pump();
    // Completes every READ CD until none is out (a chain continues from its completions).
    int PumpAll();
    // READ CD requests sent so far, by sector.
    std::vector<int32_t> Reads();
    int TestUnitReadyCount() const { return unitReadyCount_; }
    int adapters = 1;

  private:
    friend struct FakeDriveAccess;
    FakeCompletion mode_;
    std::map<int, FakeDevice> devices_;
    std::mutex lock_;
    std::vector<int32_t> reads_;
    int unitReadyCount_ = 0;
};

// A READ TOC reply: tracks as (control byte, minute, second, frame), then the lead-out.
std::vector<uint8_t> TocReply(uint8_t first, uint8_t last, const std::vector<std::vector<uint8_t>>& tracks,
                              std::vector<uint8_t> leadOut);
