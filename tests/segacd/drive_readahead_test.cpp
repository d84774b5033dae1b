// Real drives against a fake pass-through: the drive list and selection, the disc open from a drive
// (retries, the table of contents and its clamping, the boot-sector read), and the read-ahead cache with
// its chained reads, by manual pump and on a real completion thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "common/disc_links.h"
#include "common/disc_shared.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "disc_fixture_support.h"
#include "drive_fake_support.h"
#include "segacd/cd_drive.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"

namespace {

// Drives the disc code without hardware: a FakeDrive takes the place of the pass-through, OneDrive
// gives it a disc and selects it, and a test then calls DiscOpen or AspiFetchSector and looks at
// the slot tags, SectorReady and the fake's read log. The state under test is global, so SetUp and
// TearDown both reset it. The fake has to exist before AspiOpen, which returns 0 without a
// pass-through. In Manual mode nothing completes until Pump or PumpAll is called, so a burst can
// be examined while it is still out.
int sramLoads = 0;

class DriveTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetDiscSide();
        sramLoads = 0;
        DiscHostLinks.SramLoad = [] { ++sramLoads; };
        // No wait between unit-ready tries, so the sixteen tries on a drive that never gets ready
        // pass at once.
        AspiUnitReadyRetryMs = 0;
        AspiWaitIdleLimitMs = 2000;
    }
    void TearDown() override {
        ResetDiscSide();
        AspiUnitReadyRetryMs = 1000;
        AspiWaitIdleLimitMs = 10000;
    }
    // One CD-ROM drive at 0:1:0 with a data track and two audio tracks, selected.
    void OneDrive(FakeDrive& fake) {
        FakeDevice d;
        d.toc = TocReply(1, 3, {{0x04, 0, 2, 0}, {0x00, 10, 0, 0}, {0x00, 20, 0, 0}}, {0x00, 60, 1, 30});
        fake.Add(0, 1, d);
        ASSERT_EQ(AspiOpen(), 1);
        std::strcpy(DefaultDrive, "0:1:0 TALO");
        AspiSelectDrive();
    }
    static int Tag(int slot) { return ReadAheadSlotTags[slot].load(); }
    // Counts the tags of sectors low to high, both included. A tag holds the sector number in its
    // low 31 bits and the pending flag in its top bit; kSlotEmpty is skipped before that split
    // because it stands for no sector.
    static int CountTags(int32_t low, int32_t high, bool pending) {
        int n = 0;
        for (auto& t : ReadAheadSlotTags) {
            const int32_t v = t.load();
            if (v == kSlotEmpty) continue;
            const bool isPending = (static_cast<uint32_t>(v) & kSlotPendingBit) != 0;
            const int32_t lba = v & 0x7FFFFFFF;
            if (isPending == pending && lba >= low && lba <= high) ++n;
        }
        return n;
    }
};

TEST_F(DriveTest, NoPassThroughMeansOnlyNone) {
    EXPECT_EQ(AspiOpen(), 0);
    DefaultDrive[0] = 0;
    AspiScanDrives();
    EXPECT_EQ(AspiDriveCount, 1u);
    EXPECT_STREQ(AspiDriveList[0], "X:X:X None");
    EXPECT_STREQ(DefaultDrive, "X:X:X None");
    AspiSelectDrive();
    EXPECT_EQ(AspiSelectedDrive.Adapter, 0xFF);
    DiscSource = DiscSourceKind::Drive;
    DiscOpen();
    EXPECT_EQ(DiscStatus, kDiscStatusNoDisc);

    // A pass-through service without any drive is usable: the list holds only "None".
    FakeDrive fake(FakeCompletion::Immediate);
    fake.adapters = 0;
    EXPECT_EQ(AspiOpen(), 1);
    AspiScanDrives();
    EXPECT_EQ(AspiDriveCount, 1u);
}

TEST_F(DriveTest, ScanListsCdRomAndWriteOnceDrives) {
    FakeDrive fake(FakeCompletion::Immediate);
    fake.adapters = 11;
    FakeDevice cd, worm, disk;
    worm.type = 4;
    worm.vendor = "WORMCO";
    disk.type = 0;
    fake.Add(0, 1, cd);
    fake.Add(0, 2, disk);
    fake.Add(1, 6, worm);
    fake.Add(10, 0, cd);
    ASSERT_EQ(AspiOpen(), 1);
    AspiScanDrives();
    ASSERT_EQ(AspiDriveCount, 4u);
    // Vendor, product and revision are padded to the 8, 16 and 4 characters of a SCSI inquiry
    // reply and separated by a space.
    EXPECT_STREQ(AspiDriveList[1], "0:1:0 TALO     FAKE CDROM       1.0 ");
    EXPECT_STREQ(AspiDriveList[2], "1:6:0 WORMCO   FAKE CDROM       1.0 ");
    EXPECT_EQ(AspiDriveList[3][0], ':'); // adapter 10 shows the character after '9'

    struct Choice {
        const char* text;
        uint8_t adapter, target;
    };
    // The first text is shorter than its list entry and still selects 1:6:0. Adapter 10's entry
    // starts with ':' and 1:x:0 has no digit for its target, so both end as no selection, with
    // 0xFF in both fields.
    for (const Choice& c : {Choice{"1:6:0 WORMCO", 1, 6}, Choice{"X:X:X None", 0xFF, 0xFF},
                            Choice{AspiDriveList[3], 0xFF, 0xFF}, Choice{"1:x:0", 0xFF, 0xFF}}) {
        std::snprintf(DefaultDrive, sizeof DefaultDrive, "%s", c.text);
        AspiSelectDrive();
        EXPECT_EQ(AspiSelectedDrive.Adapter, c.adapter) << c.text;
        EXPECT_EQ(AspiSelectedDrive.Target, c.target) << c.text;
    }
}

TEST_F(DriveTest, DiscOpenBuildsTheTableAndMovesTheAudioLeadOut) {
    FakeDrive fake(FakeCompletion::Immediate);
    OneDrive(fake);
    fake.Device(0, 1).notReadyTries = 3;
    DiscOpen();
    EXPECT_EQ(fake.TestUnitReadyCount(), 4);
    ASSERT_NE(DiscToc, nullptr);
    EXPECT_EQ(DiscStatus, 0);
    // Track count, lead-out, the three tracks, the lead-out again and a closing value. A position
    // is (minute x 60 + second) x 75 + frame - 150, so 10:00:00 gives 45000 - 150 = 44850. Track 1
    // is at 0 and carries 0x08000000 as a data track. The lead-out 60:01:30 would be 269955 and is
    // stored 450 sectors earlier, as 269505.
    const uint32_t expected[] = {3, 269505, 0x08000000, 44850, 89850, 269505, 0x00FFFFFF};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(DiscToc[i], expected[i]) << i;
}

TEST_F(DriveTest, ADriveWithoutADiscIsTriedSixteenTimes) {
    FakeDrive fake(FakeCompletion::Immediate);
    OneDrive(fake);
    fake.Device(0, 1).notReadyTries = -1;
    DiscOpen();
    EXPECT_EQ(fake.TestUnitReadyCount(), 16);
    EXPECT_EQ(DiscStatus, kDiscStatusNoDisc);
    EXPECT_EQ(DiscToc, nullptr);
}

TEST_F(DriveTest, TocRepliesAreClampedToTheirTracksAndLength) {
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;
        uint32_t tracks; // 0: no disc
    };
    auto longClaim = TocReply(1, 200, {{0x04, 0, 2, 0}, {0, 5, 0, 0}}, {0, 9, 0, 0}); // 200 tracks, 2 there
    auto wrapped = TocReply(5, 4, {{0x04, 0, 2, 0}}, {0, 9, 0, 0});                   // last before first
    auto shortReply = std::vector<uint8_t>{0, 2, 1, 1};                               // no descriptor
    // The count follows the descriptors present, not the header. Tracks 5 to 4 would make 4 - 5 +
    // 1 = 0, yet the one descriptor there counts as a track. The short reply's length of 2 covers
    // just the first and last track numbers.
    const Case cases[] = {{"claims_200", longClaim, 2}, {"wraps", wrapped, 1}, {"too_short", shortReply, 0}};
    for (const Case& c : cases) {
        FakeDrive fake(FakeCompletion::Immediate);
        OneDrive(fake);
        fake.Device(0, 1).toc = c.reply;
        DiscOpen();
        EXPECT_EQ(DiscTocTrackCount(), c.tracks) << c.name;
        EXPECT_EQ(DiscStatus, c.tracks ? 0 : kDiscStatusNoDisc) << c.name;
        AspiClose();
    }
}

TEST_F(DriveTest, IdentificationOnlyAfterACompletedBootSectorRead) {
    // The failing pass goes first, so GameName cannot still hold DRIVE GAME from the other pass
    // when NO NAME is expected.
    for (bool bootFails : {true, false}) {
        FakeDrive fake(FakeCompletion::Thread);
        OneDrive(fake);
        FakeDevice& d = fake.Device(0, 1);
        d.boot.assign(2352, 0);
        std::memcpy(d.boot.data() + 0x100, "SEGA GENESIS", 12);
        std::memset(d.boot.data() + 0x150, ' ', 48);
        std::memcpy(d.boot.data() + 0x150, "DRIVE GAME", 10);
        if (bootFails) d.failures[0] = -1;
        CddState.CddReading = 1; // a failing boot read is retried a bounded number of times
        DiscIdentifyPending = 1;
        sramLoads = 0;
        DiscOpen();
        // The checks follow DiscOpen with no wait, so it must not return before the boot read on
        // the fake's thread has ended. The pending flag is cleared after a failure too.
        EXPECT_EQ(DiscIdentifyPending, 0);
        EXPECT_EQ(std::string(GameName, 10), bootFails ? "NO NAME   " : "DRIVE GAME") << bootFails;
        EXPECT_EQ(sramLoads, bootFails ? 0 : 1);
        if (bootFails) {
            EXPECT_EQ(fake.Reads().size(), 16u);
        }
        EXPECT_STREQ(BatteryRamFile.Path, bootFails ? "" : "/brm/DRIVE GAME.brm");
        BatteryRamFile = {};
        AspiClose();
    }
}

TEST_F(DriveTest, BurstSizesFollowTheReadAheadSetting) {
    FakeDrive fake(FakeCompletion::Manual);
    OneDrive(fake);
    CDReadAhead = 8;
    AspiFetchSector(100);
    // The whole burst is reserved at once although a single read has been sent. Each completion
    // sends the next read, which is why PumpAll later returns 8.
    EXPECT_EQ(CountTags(100, 107, true), 8);
    EXPECT_EQ(SectorReady.load(), 0);
    AspiFetchSector(100); // a request is out: no new burst
    EXPECT_EQ(fake.Reads().size(), 1u);
    EXPECT_EQ(fake.PumpAll(), 8);
    EXPECT_EQ(AspiBusy.load(), 0);
    EXPECT_EQ(CountTags(100, 107, false), 8);
    AspiFetchSector(100); // delivered from its slot, and the next burst begins after the held sectors
    EXPECT_EQ(SectorReady.load(), 1);
    EXPECT_EQ(SectorBuffer[9], SectorByte(100, 9));
    EXPECT_EQ(CountTags(108, 115, true), 8);
    fake.PumpAll();
    // With 16 slots left a burst takes 8; below 4 free slots none starts.
    for (int32_t lba = 100; lba < 124; ++lba) {
        SectorReady = 0;
        AspiFetchSector(lba);
        fake.PumpAll();
    }
    int empty = 0;
    for (int i = 0; i < kReadAheadSlots; ++i)
        empty += Tag(i) == kSlotEmpty;
    EXPECT_LT(empty, 4);

    // From empty slots, the tags counted below come from the setting of 1: sector 500 alone, then
    // 501 alone once 500 has been delivered.
    AspiEmptySlots();
    CDReadAhead = 1;
    AspiFetchSector(500);
    EXPECT_EQ(CountTags(500, 500, true), 1);
    fake.PumpAll();
    AspiFetchSector(500);
    EXPECT_EQ(CountTags(501, 501, true), 1);
    fake.PumpAll();
}

TEST_F(DriveTest, APlayElsewhereEmptiesSlotsOutsideTheWindow) {
    FakeDrive fake(FakeCompletion::Manual);
    OneDrive(fake);
    CDReadAhead = 8;
    for (int32_t lba = 4990; lba < 5020; lba += 8) {
        AspiFetchSector(lba);
        fake.PumpAll();
    }
    // Tags planted without the pending bit count as held sectors. For a fetch of 1000 the window
    // runs from 1000 - 8 = 992 to 1000 + 31 = 1031, so 991 lies just below it and 1031 is its last
    // sector.
    ReadAheadSlotTags[30] = 991;
    ReadAheadSlotTags[31] = 1031;
    AspiFetchSector(1000);
    EXPECT_EQ(CountTags(4000, 6000, false), 0);
    EXPECT_EQ(Tag(31), 1031); // inside 992 .. 1031
    EXPECT_EQ(CountTags(991, 991, false), 0);
    EXPECT_EQ(fake.Reads().back(), 1000);
    fake.PumpAll();
}

TEST_F(DriveTest, PositionsBeforeTheDiscStartReadNothing) {
    FakeDrive fake(FakeCompletion::Manual);
    OneDrive(fake);
    // -150 is time 00:00:00, 150 frames before sector 0. The fetch still reports ready, so a
    // caller waiting on SectorReady does not stall there.
    AspiFetchSector(-150);
    EXPECT_EQ(SectorReady.load(), 1);
    EXPECT_TRUE(fake.Reads().empty());
}

TEST_F(DriveTest, ASectorFailingSixteenTimesArrivesAsZeros) {
    FakeDrive fake(FakeCompletion::Manual);
    OneDrive(fake);
    fake.Device(0, 1).failures[201] = -1;
    CDReadAhead = 4;
    AspiFetchSector(200);
    fake.PumpAll();
    // Sector 200 once, 201 sixteen times, 202 and 203 once each: giving up on 201 does not end the
    // chain.
    EXPECT_EQ(fake.Reads().size(), 1u + 16u + 2u);
    EXPECT_EQ(CountTags(200, 203, false), 4);
    AspiFetchSector(201);
    EXPECT_EQ(SectorReady.load(), 1);
    for (int i = 0; i < 2352; ++i)
        ASSERT_EQ(SectorBuffer[i], 0) << i;
    fake.PumpAll();
    SectorReady = 0;
    AspiFetchSector(202);
    EXPECT_EQ(SectorBuffer[3], SectorByte(202, 3));
    fake.PumpAll();
}

TEST_F(DriveTest, ALateCompletionAfterTheSlotsWereEmptiedWritesNothing) {
    FakeDrive fake(FakeCompletion::Manual);
    OneDrive(fake);
    // DiscOpen waits up to this limit for the outstanding read, which cannot complete in Manual
    // mode while the test itself is inside DiscOpen.
    AspiWaitIdleLimitMs = 30;
    AspiFetchSector(300); // a burst whose first read never completes by itself
    ASSERT_EQ(AspiBusy.load(), 1);
    // A known fill, so that a late write anywhere in the cache shows in the last loop.
    std::memset(ReadAheadCache, 0x5A, sizeof ReadAheadCache);
    const size_t readsBefore = fake.Reads().size();
    DiscOpen(); // empties the slots; the drive cannot be asked while the request is out
    EXPECT_EQ(DiscStatus, kDiscStatusNoDisc);
    EXPECT_EQ(fake.TestUnitReadyCount(), 0);
    EXPECT_EQ(fake.Reads().size(), readsBefore);
    for (int i = 0; i < kReadAheadSlots; ++i)
        EXPECT_EQ(Tag(i), kSlotEmpty);
    EXPECT_EQ(fake.PumpAll(), 1); // the late sector: dropped, the chain ends
    EXPECT_EQ(AspiBusy.load(), 0);
    for (int i = 0; i < kReadAheadSlots; ++i)
        EXPECT_EQ(Tag(i), kSlotEmpty);
    for (size_t i = 0; i < sizeof ReadAheadCache; ++i)
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(ReadAheadCache)[i], 0x5A) << i;
}

TEST_F(DriveTest, PlayingOnARealCompletionThread) {
    FakeDrive fake(FakeCompletion::Thread);
    OneDrive(fake);
    // Fewer failures than the sixteen at which a sector is given up, so sector 40 must arrive with
    // its real bytes.
    fake.Device(0, 1).failures[40] = 3;
    CDReadAhead = 8;
    for (int32_t lba = 0; lba < 120; ++lba) {
        SectorReady = 0;
        const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // A fetch that misses delivers nothing yet, so the same sector is asked for again until it
        // is ready. The five-second limit turns a stall into a failure instead of an endless loop.
        while (!SectorReady.load() && std::chrono::steady_clock::now() < give) {
            AspiFetchSector(lba);
            if (!SectorReady.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(SectorReady.load(), 1) << lba;
        ASSERT_EQ(SectorBuffer[0], SectorByte(lba, 0)) << lba;
        ASSERT_EQ(SectorBuffer[2351], SectorByte(lba, 2351)) << lba;
    }
    // The last fetches may have begun another burst, which has to end before the fake goes out of
    // scope.
    EXPECT_TRUE(AspiWaitIdle());
}

} // namespace
