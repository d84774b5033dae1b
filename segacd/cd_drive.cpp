// Real CD-ROM drives as a disc source: the drive list, the synchronous commands of the disc open, the
// one-sector read and the read-ahead cache that feeds the emulated drive while it plays. The main thread
// sends a request only while AspiBusy is 0; a completion routine (possibly on the back end's thread) owns
// the request block and the pending slots until it lets AspiBusy drop.
#include "segacd/cd_drive.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/disc_shared.h"
#include "common/settings_shared.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"

// Commands to the drive share one request block and one transfer buffer, and AspiBusy says who
// owns them. Synchronous commands end in SyncDone and are awaited through AspiWaitCommand, a
// single sector ends in ReadSectorDone, and read-ahead ends in ReadAheadDone, which submits the
// following sector itself until its claimed slots are filled. AspiFetchSector ties the cache to
// playback: it drops slots outside the wanted range, starts a new chain when enough are empty and
// copies a cached sector to SectorBuffer. AspiOpen must succeed and AspiSelectDrive must pick a
// drive before AspiOpenDisc can build the track table.
CdPassThroughHooks CdPassThrough = {nullptr, nullptr, nullptr};
char AspiDriveList[kCdDriveListEntries][kCdDriveTextSize] = {"X:X:X None"}; // valid before the first scan
uint32_t AspiDriveCount = 1;
AspiSelectedDriveRecord AspiSelectedDrive = {0xFF, 0xFF, 0xFF};
alignas(256) uint8_t ReadAheadCache[kReadAheadSlots][kReadAheadSlotSize];
std::atomic<int32_t> ReadAheadSlotTags[kReadAheadSlots];
std::atomic<int32_t> AspiNextLba{0};
std::atomic<uint32_t> AspiPendingCount{0};
std::atomic<uint32_t> AspiFailures{0};
std::atomic<uint8_t> AspiBusy{0};
std::atomic<uint8_t> AspiReadSectorOk{0};
uint32_t AspiWaitIdleLimitMs = 10000;
uint32_t AspiUnitReadyRetryMs = 1000;

namespace {

constexpr uint32_t kRawSectorSize = 2352;
constexpr uint32_t kFailureLimit = 16;
// A 4-byte header and 100 descriptors of 8 bytes: 99 tracks and the lead-out.
constexpr uint32_t kTocBufferSize = 804;

bool aspiLoaded = false;
int aspiAdapters = 0;
CdScsiRequest AspiRequest;
// Sectors land here first, so a failed read leaves SectorBuffer and the cache slots as they were.
alignas(256) uint8_t aspiTransfer[kRawSectorSize];
std::atomic<uint8_t> syncStatus{0};
// What the one-sector read was started for: its sector, whether the drive wanted it delivered, and its
// failures so far.
std::atomic<int32_t> readSectorLba{0};
std::atomic<uint8_t> readSectorDeliver{0};
std::atomic<uint32_t> readSectorFailures{0};

// Zero-initialized tags would claim that every slot holds sector 0, so they are set to empty
// before any code looks a sector up.
struct SlotTagsInit {
    SlotTagsInit() {
        for (auto& tag : ReadAheadSlotTags)
            tag.store(kSlotEmpty);
    }
} slotTagsInit;

// Sector 5 becomes 0x80000005, which is negative as an int32_t, so a test for t >= 0 picks out
// finished slots. kSlotEmpty also has bit 31 set and must be told apart from a pending tag
// separately.
int32_t PendingTag(int32_t lba) {
    return static_cast<int32_t>(static_cast<uint32_t>(lba) | kSlotPendingBit);
}

// Wipes the whole block, so callers fill in the command bytes and buffer afterwards. It may run
// only while the caller owns the block: when idle, or inside a completion routine.
void Prepare(void (*done)(uint8_t)) {
    AspiRequest = {};
    AspiRequest.Adapter = AspiSelectedDrive.Adapter;
    AspiRequest.Target = AspiSelectedDrive.Target;
    AspiRequest.Lun = AspiSelectedDrive.Lun;
    AspiRequest.CdbLength = 12;
    AspiRequest.Done = done;
}

// Sends the prepared request with AspiBusy set; false (and AspiBusy cleared) when it cannot go out.
bool Send() {
    // Set before Submit because the completion may run on another thread before Submit returns.
    // Setting it afterwards could overwrite the completion's 0 and leave the drive busy for good.
    AspiBusy.store(1);
    if (CdPassThrough.Submit && CdPassThrough.Submit(&AspiRequest)) return true;
    AspiBusy.store(0);
    return false;
}

// READ CD for one sector, with the sector number in bytes 2 to 5, high byte first: 0x00012345 is
// sent as 00 01 23 45. Flag 0x10 asks for user data only, so a mode 1 sector fills just the first
// 2048 bytes of the buffer, while an audio sector fills all 2352.
void ReadCdBlock(int32_t lba) {
    AspiRequest.CdbLength = 12;
    AspiRequest.Cdb[0] = 0xBE;
    AspiRequest.Cdb[2] = static_cast<uint8_t>(lba >> 24);
    AspiRequest.Cdb[3] = static_cast<uint8_t>(lba >> 16);
    AspiRequest.Cdb[4] = static_cast<uint8_t>(lba >> 8);
    AspiRequest.Cdb[5] = static_cast<uint8_t>(lba);
    AspiRequest.Cdb[8] = 1;
    AspiRequest.Cdb[9] = 0x10;
    AspiRequest.Buffer = aspiTransfer;
    AspiRequest.BufferLength = kRawSectorSize;
}

// The status is stored before AspiBusy drops, since AspiWaitCommand reads it as soon as it sees
// the drive idle.
void SyncDone(uint8_t status) {
    syncStatus.store(status);
    AspiBusy.store(0);
}

// A synchronous command takes the request block only once no request is out.
bool PrepareSync() {
    // Cleared first, so that a command which is never sent reads as failed and not as the success
    // of the one before.
    syncStatus.store(0);
    if (!aspiLoaded || !AspiWaitIdle()) return false;
    Prepare(SyncDone);
    return true;
}

void ReadSectorDone(uint8_t status);

void SendReadSector(int32_t lba) {
    Prepare(ReadSectorDone);
    ReadCdBlock(lba);
    if (!Send()) AspiReadSectorOk.store(0);
}

// Runs as the completion routine. SectorBuffer is filled before SectorReady announces it, and
// AspiBusy drops last because the main thread may then start another request.
void ReadSectorDone(uint8_t status) {
    if (status == 1) {
        std::memcpy(SectorBuffer, aspiTransfer, kRawSectorSize);
        AspiReadSectorOk.store(1);
        if (readSectorDeliver.load()) SectorReady.store(1);
        AspiBusy.store(0);
        return;
    }
    // A failed read is asked for again while the drive wants it, a bounded number of times.
    if (readSectorDeliver.load() && readSectorFailures.fetch_add(1) + 1 < kFailureLimit) {
        SendReadSector(readSectorLba.load());
        return;
    }
    AspiReadSectorOk.store(0);
    AspiBusy.store(0);
}

int FindSlot(int32_t tag) {
    for (int i = 0; i < kReadAheadSlots; ++i)
        if (ReadAheadSlotTags[i].load() == tag) return i;
    return -1;
}

// Drops the slots still waiting for this chain (a request that could not go out).
void AbandonChain() {
    // The exchange succeeds only if the tag is still the pending one just loaded, so a tag changed
    // in between is not overwritten.
    for (auto& tag : ReadAheadSlotTags) {
        int32_t t = tag.load();
        if (t != kSlotEmpty && (static_cast<uint32_t>(t) & kSlotPendingBit))
            tag.compare_exchange_strong(t, kSlotEmpty);
    }
    AspiPendingCount.store(0);
    AspiBusy.store(0);
}

void ReadAheadDone(uint8_t status) {
    // Stays non-zero while the routine works, which keeps the main thread from starting a request
    // on the same block.
    AspiBusy.store(2);
    const int32_t lba = AspiNextLba.load();
    int32_t tag = PendingTag(lba);
    const int slot = FindSlot(tag);
    if (slot < 0) {
        // The slots were emptied while this read was out: its sector is dropped and the chain ends.
        AspiPendingCount.store(0);
        AspiBusy.store(0);
        return;
    }
    bool advance = false;
    if (status == 1) {
        std::memcpy(ReadAheadCache[slot], aspiTransfer, kRawSectorSize);
        // Below the limit nothing advances, so the same sector is asked for again further down. At
        // the sixteenth failure the slot is filled with zeros and counts as read, which lets the
        // chain get past an unreadable sector.
        advance = true;
    } else if (AspiFailures.fetch_add(1) + 1 >= kFailureLimit) {
        std::memset(ReadAheadCache[slot], 0, kRawSectorSize);
        advance = true;
    }
    if (advance) {
        // If the slot was emptied after FindSlot found it, the exchange fails and the slot stays
        // empty. The failure count restarts for the next sector.
        ReadAheadSlotTags[slot].compare_exchange_strong(tag, lba);
        AspiFailures.store(0);
        AspiNextLba.store(lba + 1);
        AspiPendingCount.fetch_sub(1);
    }
    if (AspiPendingCount.load() == 0) {
        AspiBusy.store(0);
        return;
    }
    Prepare(ReadAheadDone);
    ReadCdBlock(AspiNextLba.load());
    AspiBusy.store(1);
    if (!CdPassThrough.Submit || !CdPassThrough.Submit(&AspiRequest)) AbandonChain();
}

// Writes exactly length bytes: text up to the first zero byte, then zeros. No terminator is added,
// so the caller places it.
void CopyField(char* out, const uint8_t* in, int length) {
    int i = 0;
    for (; i < length && in[i]; ++i)
        out[i] = static_cast<char>(in[i]);
    for (; i < length; ++i)
        out[i] = 0;
}

void Sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// Zero adapters still counts as a usable service, so the result is 1 and a scan simply finds
// nothing. Only missing hooks or a negative count give 0.
int AspiOpen() {
    AspiEmptySlots();
    aspiLoaded = false;
    aspiAdapters = 0;
    if (!CdPassThrough.Open || !CdPassThrough.Submit) return 0;
    const int adapters = CdPassThrough.Open();
    if (adapters < 0) return 0;
    aspiAdapters = adapters;
    aspiLoaded = true;
    return 1;
}

// Waits for an outstanding request before the back end closes, for at most AspiWaitIdleLimitMs.
void AspiClose() {
    if (!aspiLoaded) return;
    AspiWaitIdle();
    if (CdPassThrough.Close) CdPassThrough.Close();
    aspiLoaded = false;
    aspiAdapters = 0;
}

// Entry 0 is the fixed "no drive" choice, and drives found follow from entry 1 until the list is
// full. Each adapter is asked for targets 0 to 6 at LUN 0, and a target that does not answer is
// skipped.
void AspiScanDrives() {
    std::memset(AspiDriveList, 0, sizeof AspiDriveList);
    std::strcpy(AspiDriveList[0], "X:X:X None");
    AspiDriveCount = 1;
    for (int a = 0; aspiLoaded && a < aspiAdapters && AspiDriveCount < kCdDriveListEntries; ++a) {
        for (int t = 0; t < 7 && AspiDriveCount < kCdDriveListEntries; ++t) {
            uint8_t inquiry[128] = {};
            AspiInquiry(inquiry, sizeof inquiry, static_cast<uint8_t>(a), static_cast<uint8_t>(t), 0);
            if (!AspiWaitCommand()) continue;
            // The low five bits of the first INQUIRY byte are the device type: 5 is a CD-ROM
            // drive, 4 a write-once drive.
            const int type = inquiry[0] & 0x1F;
            if (type != 4 && type != 5) continue;
            // The entry starts like "0:1:0 ", whose digits at positions 0, 2 and 4 are what
            // AspiSelectDrive reads back. Vendor, product and revision then take fixed columns 6,
            // 15 and 32, and the text ends at 36.
            char* e = AspiDriveList[AspiDriveCount];
            e[0] = static_cast<char>('0' + a);
            e[1] = ':';
            e[2] = static_cast<char>('0' + t);
            e[3] = ':';
            e[4] = '0';
            e[5] = ' ';
            CopyField(e + 6, inquiry + 8, 8);
            e[14] = ' ';
            CopyField(e + 15, inquiry + 16, 16);
            e[31] = ' ';
            CopyField(e + 32, inquiry + 32, 4);
            e[36] = 0;
            ++AspiDriveCount;
        }
    }
    // With no saved setting the default becomes the "None" entry, not the first drive found.
    if (DefaultDrive[0] == 0) std::strcpy(DefaultDrive, AspiDriveList[0]);
}

void AspiSelectDrive() {
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    // "1:4:0 ..." selects adapter 1, target 4, LUN 0. The X characters of the "None" entry fail
    // the digit test and give 0xFF, which AspiOpenDisc refuses.
    if (digit(DefaultDrive[0]) && digit(DefaultDrive[2]) && digit(DefaultDrive[4])) {
        AspiSelectedDrive = {static_cast<uint8_t>(DefaultDrive[0] - '0'),
                             static_cast<uint8_t>(DefaultDrive[2] - '0'),
                             static_cast<uint8_t>(DefaultDrive[4] - '0')};
    } else {
        AspiSelectedDrive = {0xFF, 0xFF, 0xFF};
    }
}

void AspiTestUnitReady() {
    if (!PrepareSync()) return;
    Send();
}

// Overrides the selected address, since the scan asks units that are not selected. The length
// travels in one command byte, so it must be at most 255, and buffer must stay valid until the
// command ends.
void AspiInquiry(uint8_t* buffer, uint32_t length, uint8_t adapter, uint8_t target, uint8_t lun) {
    if (!PrepareSync()) return;
    AspiRequest.Adapter = adapter;
    AspiRequest.Target = target;
    AspiRequest.Lun = lun;
    AspiRequest.CdbLength = 6;
    AspiRequest.Cdb[0] = 0x12;
    AspiRequest.Cdb[4] = static_cast<uint8_t>(length);
    AspiRequest.Buffer = buffer;
    AspiRequest.BufferLength = length;
    Send();
}

void AspiReadToc(uint8_t* buffer, uint32_t length) {
    if (!PrepareSync()) return;
    AspiRequest.CdbLength = 10;
    AspiRequest.Cdb[0] = 0x43;
    // Asks for addresses as minutes, seconds and frames, the form AspiOpenDisc unpacks. A length
    // of 804 is sent below as 0x03, 0x24.
    AspiRequest.Cdb[1] = 0x02;
    AspiRequest.Cdb[7] = static_cast<uint8_t>(length >> 8);
    AspiRequest.Cdb[8] = static_cast<uint8_t>(length);
    AspiRequest.Buffer = buffer;
    AspiRequest.BufferLength = length;
    Send();
}

int AspiWaitCommand() {
    if (!AspiWaitIdle()) return 0;
    return syncStatus.load() == 1 ? 1 : 0;
}

// Counts one-millisecond sleeps and not clock time, so the real wait can be somewhat longer than
// the limit.
bool AspiWaitIdle() {
    for (uint32_t waited = 0; AspiBusy.load() != 0; ++waited) {
        if (waited >= AspiWaitIdleLimitMs) return false;
        Sleep(1);
    }
    return true;
}

void AspiEmptySlots() {
    for (auto& tag : ReadAheadSlotTags)
        tag.store(kSlotEmpty);
}

// The result flag is cleared before the checks, so a refused call looks like a failed read. The
// sector, the delivery wish and the failure count are set before sending because the completion
// may use them at once.
void AspiReadSector(int32_t lba) {
    AspiReadSectorOk.store(0);
    if (!aspiLoaded || AspiBusy.load() != 0) return;
    if (lba < 0) lba = 0;
    readSectorLba.store(lba);
    readSectorDeliver.store(CddState.CddReading);
    readSectorFailures.store(0);
    SendReadSector(lba);
}

// Slots are matched by tag and need not be adjacent: first 100 and count 3 with slots 0, 2 and 5
// empty marks them pending for 100, 101 and 102. Tags and counters must be in place before Send,
// as ReadAheadDone relies on them.
void AspiStartReadAhead(int32_t first, uint32_t count) {
    if (!aspiLoaded || AspiBusy.load() != 0 || count == 0) return;
    uint32_t claimed = 0;
    for (int i = 0; i < kReadAheadSlots && claimed < count; ++i) {
        if (ReadAheadSlotTags[i].load() != kSlotEmpty) continue;
        ReadAheadSlotTags[i].store(PendingTag(first + static_cast<int32_t>(claimed)));
        ++claimed;
    }
    AspiFailures.store(0);
    Prepare(ReadAheadDone);
    AspiNextLba.store(first);
    AspiPendingCount.store(claimed);
    ReadCdBlock(first);
    if (!Send()) AbandonChain();
}

void AspiFetchSector(int32_t lba) {
    if (lba >= 0) {
        // Finished sectors from 8 behind to 31 ahead are kept: for sector 100 that is 92 to 131.
        // Pending slots have negative tags and are left to their completion.
        const int32_t low = lba - 8 < 0 ? 0 : lba - 8;
        const int32_t high = lba + 31;
        for (auto& tag : ReadAheadSlotTags) {
            int32_t t = tag.load();
            if (t >= 0 && (t < low || t > high)) tag.compare_exchange_strong(t, kSlotEmpty);
        }
    }
    if (AspiBusy.load() == 0) {
        if (lba < 0) {
            SectorReady.store(1);
            return;
        }
        uint32_t ahead =
            CDReadAhead < 1 ? 1 : (CDReadAhead > kReadAheadSlots ? kReadAheadSlots : CDReadAhead);
        uint32_t free = 0;
        for (auto& tag : ReadAheadSlotTags)
            if (tag.load() == kSlotEmpty) ++free;
        if (free > ahead) free = ahead;
        // Refilling waits until half the read-ahead is empty, so reads go out in runs: with 16
        // ahead, 7 empty slots start nothing and 8 do. A read-ahead of 1 needs just one empty
        // slot.
        if (!((ahead != 1 && free < ahead / 2) || free == 0)) {
            // Finds the first sector from lba on that no slot has. Slots are in no order, hence
            // the repeated passes: with 102, 100 and 101 held, 100 moves on to 103. A masked empty
            // tag is 0x7FFFFFFF and matches no real sector.
            int32_t start = lba;
            for (int pass = 0; pass < kReadAheadSlots; ++pass)
                for (auto& tag : ReadAheadSlotTags)
                    if ((tag.load() & 0x7FFFFFFF) == start) ++start;
            AspiStartReadAhead(start, free);
        }
    }
    if (lba < 0) {
        SectorReady.store(1);
        return;
    }
    // A pending tag does not match, so a half-read slot is never delivered. On a miss SectorReady
    // is left alone, and a later call can find the sector once the chain has stored it.
    for (int i = 0; i < kReadAheadSlots; ++i) {
        if (ReadAheadSlotTags[i].load() == lba) {
            std::memcpy(SectorBuffer, ReadAheadCache[i], kRawSectorSize);
            SectorReady.store(1);
            return;
        }
    }
}

bool AspiOpenDisc() {
    DiscStatus = kDiscStatusNoDisc;
    if (AspiSelectedDrive.Adapter == 0xFF || !aspiLoaded) return false;
    if (!AspiWaitIdle()) return false;
    bool ready = false;
    // A drive can report not ready while a disc spins up, so it gets 16 tries with a pause after
    // each failure.
    for (int tries = 0; tries < 16 && !ready; ++tries) {
        AspiTestUnitReady();
        ready = AspiWaitCommand() == 1;
        if (!ready) Sleep(AspiUnitReadyRetryMs);
    }
    if (!ready) return false;
    static uint8_t toc[kTocBufferSize];
    std::memset(toc, 0, sizeof toc);
    AspiReadToc(toc, kTocBufferSize);
    if (!AspiWaitCommand()) return false;

    // The reply is clamped to 1-99 tracks and to the descriptors it holds (its own length and the buffer).
    uint32_t replyLength = ((uint32_t{toc[0]} << 8) | toc[1]) + 2;
    if (replyLength > kTocBufferSize) replyLength = kTocBufferSize;
    // Needs the header, one track and the lead-out. This also keeps descriptors - 1 at 1 or more
    // in the clamp below.
    if (replyLength < 4 + 16) return false;
    const uint32_t descriptors = (replyLength - 4) / 8;
    // Tracks 1 to 12 give 12. Reversed numbers such as 5 to 3 wrap to 255 and are clamped below.
    uint32_t count = static_cast<uint8_t>(toc[3] - toc[2] + 1);
    if (count < 1) count = 1;
    if (count > kDiscMaxTracks) count = kDiscMaxTracks;
    if (count > descriptors - 1) count = descriptors - 1;

    uint32_t entries[kDiscMaxTracks + 1];
    for (uint32_t i = 0; i <= count; ++i) {
        const uint8_t* d = toc + 4 + 8 * i;
        // Packs the time as 0xMMSSFF with the data flag on top: 4:02:30 becomes 0x04021E. The loop
        // runs to count inclusive because the lead-out follows the last track.
        entries[i] =
            ((d[1] & 0x04) ? kDiscTocDataFlag : 0) | (uint32_t{d[5]} << 16) | (uint32_t{d[6]} << 8) | d[7];
    }
    uint32_t leadOut = entries[count] & 0x00FFFFFF;
    if (count > 1 && !(entries[1] & kDiscTocDataFlag)) {
        // The drive's lead-out of a disc with audio tracks lies 6 seconds later than its last sector.
        uint32_t seconds = ((leadOut >> 16) & 0xFF) * 60 + ((leadOut >> 8) & 0xFF);
        // For example 40:03:10 is 2403 seconds, less 6 is 2397, which becomes 39:57:10. The frame
        // is unchanged.
        seconds = seconds >= 6 ? seconds - 6 : 0;
        leadOut = ((seconds / 60) << 16) | ((seconds % 60) << 8) | (leadOut & 0xFF);
    }
    // Layout for 2 tracks: count, lead-out, start of track 1, start of track 2, lead-out again,
    // end mark. The repeated lead-out gives the last track a following entry, as the others have.
    uint32_t* table = DiscTocAllocate(count);
    if (!table) return false;
    DiscStatus = 0;
    table[0] = count;
    DiscMsfToLba(&table[1], leadOut);
    for (uint32_t i = 0; i < count; ++i)
        DiscMsfToLba(&table[2 + i], entries[i]);
    table[count + 2] = table[1];
    table[count + 3] = kDiscTocEndMark;
    return true;
}

// The first wait matters because AspiReadSector returns without reading while a request is out.
bool AspiReadBootSector() {
    if (!AspiWaitIdle()) return false;
    AspiReadSector(0);
    return AspiWaitIdle() && AspiReadSectorOk.load() == 1;
}
