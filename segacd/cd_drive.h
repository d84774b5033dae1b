// segacd/cd_drive.h: real CD-ROM drives as a disc source. The drive logic here (scan, selection, the
// synchronous commands, the one-sector read and the 32-slot read-ahead with its chained reads) talks to
// the drive through a SCSI pass-through table that a platform back end fills (SG_IO on Linux) or a test
// fills with a fake device. Completion routines may run on the back end's own thread: every field they
// share with the main thread is atomic.
#pragma once
#include <atomic>
#include <cstdint>

// One SCSI command. The back end owns the request from Submit until it calls the completion routine.
struct CdScsiRequest {
    uint8_t Adapter, Target, Lun;
    uint8_t Cdb[12];
    uint8_t CdbLength;
    uint8_t* Buffer; // data from the drive, BufferLength bytes (null for none)
    uint32_t BufferLength;
    // Completion: status 1 = completed without error, any other value an error. May run on another
    // thread; it may submit the next request before it returns.
    void (*Done)(uint8_t status);
};

struct CdPassThroughHooks {
    // Number of host adapters, 0 when the service has no drive at all (a normal case), -1 when there is
    // no pass-through service.
    int (*Open)();
    void (*Close)();
    // Sends the request; false when it cannot be sent (Done is then never called). Every command ends,
    // with an error when the drive does not answer within the back end's time limit.
    bool (*Submit)(CdScsiRequest* request);
};
extern CdPassThroughHooks CdPassThrough; // empty (no drives) until a back end installs itself

// The Linux SG_IO back end (host/platform/platform_cdrom_sgio.cpp).
void PlatformCdromInstall();

// The drive list (AspiDriveList, AspiDriveCount) and the settings DefaultDrive and CDReadAhead are in
// common/settings_shared.h.
struct AspiSelectedDriveRecord {
    uint8_t Adapter, Target, Lun; // all 0xFF when no drive is chosen
};
extern AspiSelectedDriveRecord AspiSelectedDrive;

constexpr int kReadAheadSlots = 32;
constexpr int kReadAheadSlotSize = 2560;
alignas(256) extern uint8_t ReadAheadCache[kReadAheadSlots][kReadAheadSlotSize];
// -1 empty; a sector number: the slot holds it; the sector with bit 31 set: being read into the slot.
extern std::atomic<int32_t> ReadAheadSlotTags[kReadAheadSlots];
constexpr int32_t kSlotEmpty = -1;
constexpr uint32_t kSlotPendingBit = 0x80000000u;
extern std::atomic<int32_t> AspiNextLba;
extern std::atomic<uint32_t> AspiPendingCount;
extern std::atomic<uint32_t> AspiFailures;
// 0 idle, 1 a request is out, 2 a completion routine is running. Non-zero: the request block belongs to
// the outstanding request and its completion routine.
extern std::atomic<uint8_t> AspiBusy;
// How long AspiWaitIdle waits for an outstanding request, in milliseconds (10 seconds).
extern uint32_t AspiWaitIdleLimitMs;
// How long DiscOpen waits between TEST UNIT READY tries, in milliseconds (one second).
extern uint32_t AspiUnitReadyRetryMs;

// 1 when the pass-through service is usable (with or without drives). Empties the read-ahead slots either
// way.
int AspiOpen();
void AspiClose();
void AspiScanDrives();
void AspiSelectDrive();
// Synchronous commands: send and return; AspiWaitCommand waits for the end and returns 1 when the command
// completed without error.
void AspiTestUnitReady();
void AspiInquiry(uint8_t* buffer, uint32_t length, uint8_t adapter, uint8_t target, uint8_t lun);
void AspiReadToc(uint8_t* buffer, uint32_t length);
int AspiWaitCommand();
// One sector into SectorBuffer, completed by its own routine (retried a bounded number of times).
void AspiReadSector(int32_t lba);
// 1 when the last one-sector read delivered its sector.
extern std::atomic<uint8_t> AspiReadSectorOk;
void AspiStartReadAhead(int32_t first, uint32_t count);
void AspiFetchSector(int32_t lba);
// Waits while a request is out, at most AspiWaitIdleLimitMs; true when idle.
bool AspiWaitIdle();
// Marks every read-ahead slot empty (a late completion of a request still out then stores nothing).
void AspiEmptySlots();
// The drive-source part of the disc open: builds DiscToc from the drive and sets DiscStatus; true when the
// table was built.
bool AspiOpenDisc();
// Reads the boot sector (LBA 0) into SectorBuffer and waits for it; true only when the read completed.
bool AspiReadBootSector();
