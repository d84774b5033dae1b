// The emulated CD drive: command packets and their answers, the tick that publishes them, play, seek,
// scan, tray, the start delay, the track search and the CD-audio ring with its mixer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/disc_links.h"
#include "common/disc_shared.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "disc_fixture_support.h"
#include "segacd/cdc.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"

namespace {

std::vector<int> interrupts;

class CddTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetDiscSide();
        interrupts.clear();
        DiscMachineLinks.RequestInterrupt = [](int level) { interrupts.push_back(level); };
        CdcRegisters.Write[kCdcCtrl0] = 0x80; // decoder enabled
    }
    void TearDown() override { ResetDiscSide(); }
    uint8_t* Reg() { return DiscMachineLinks.SubRegisters; }
    // A disc table: track starts with the data flag where given, then the lead-out.
    void Disc(std::vector<uint32_t> starts, uint32_t leadOut) {
        const auto count = static_cast<uint32_t>(starts.size());
        uint32_t* toc = DiscTocAllocate(count);
        toc[0] = count;
        toc[1] = leadOut;
        for (uint32_t i = 0; i < count; ++i)
            toc[2 + i] = starts[i];
        toc[count + 2] = leadOut;
        toc[count + 3] = kDiscTocEndMark;
        DiscStatus = 0;
    }
    // Writes FF8042-FF8049 (command, 0, then six digits) and runs the command.
    void Send(uint8_t command, std::vector<uint8_t> digits = {}, uint8_t ff8043 = 0) {
        Reg()[0x42] = command;
        Reg()[0x43] = ff8043;
        for (int i = 0; i < 6; ++i)
            Reg()[0x44 + i] = i < static_cast<int>(digits.size()) ? digits[i] : 0;
        CddExecuteCommand();
    }
    // Runs scan lines until the next tick.
    void Tick() {
        const int32_t before = CddState.CddTickAccumulator;
        for (int i = 0; i < 300; ++i) {
            const int32_t acc = CddState.CddTickAccumulator;
            CddTick();
            if (CddState.CddTickAccumulator < acc + 10) break;
        }
        (void)before;
    }
    std::vector<uint8_t> Published() { return std::vector<uint8_t>(Reg() + 0x38, Reg() + 0x42); }
    std::vector<uint8_t> Packet() {
        return std::vector<uint8_t>(CddState.CddPacket, CddState.CddPacket + 10);
    }
};

TEST_F(CddTest, AbsolutePositionReportAndChecksum) {
    Disc({0x08000000}, 100000);
    CddState.CddLba = 0;
    Send(2, {0, 0});
    EXPECT_EQ(CddState.CddPacketReady, 1);
    Tick();
    EXPECT_EQ(Published(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 2, 0, 0, 0, 0xD}));
    EXPECT_EQ(interrupts, std::vector<int>{4});
    Tick(); // published once per command
    EXPECT_EQ(interrupts.size(), 1u);
}

TEST_F(CddTest, TrackStartReportsClampTheTrackAndFlagData) {
    std::vector<uint32_t> starts = {0x08000000};
    for (uint32_t t = 1; t < 10; ++t)
        starts.push_back(1000 * t);
    Disc(starts, 20000);
    Send(2, {0, 5, 0, 1}); // track 1: 00:02:00, data flag in P6
    EXPECT_EQ(Packet(), (std::vector<uint8_t>{0, 5, 0, 0, 0, 2, 8, 0, 1, 0}));
    Send(2, {0, 5, 1, 2}); // track 12 of 10: track 10 at LBA 9000 (02:02:00), P8 = 0
    EXPECT_EQ(Packet(), (std::vector<uint8_t>{0, 5, 0, 2, 0, 2, 0, 0, 0, 0}));
    Send(2, {0, 5, 0, 0}); // track 0: track 1, P8 = 1
    EXPECT_EQ(CddState.CddPacket[8], 1);
    EXPECT_EQ(CddState.CddPacket[6], 8);
}

TEST_F(CddTest, FirstAndLastTrackReportOpensTheDisc) {
    // With no source the disc open finds no disc: the answer is the no-disc code.
    Send(2, {0, 4});
    EXPECT_EQ(CddState.CddPacket[0], 7);
    EXPECT_EQ(CddState.CddPacket[1], 0xF);

    TempFolder folder;
    WriteSectors(folder.File("d.iso"), 2048, 500, {0});
    std::snprintf(LastSegaCDImage, sizeof LastSegaCDImage, "%s", folder.File("d.iso").c_str());
    DiscSource = DiscSourceKind::Image;
    Send(2, {0, 4});
    EXPECT_EQ(Packet(), (std::vector<uint8_t>{9, 4, 0, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(CddState.CddLastStatus[0], 9);
    CdcRegisters.Write[kCdcCtrl0] = 0; // decoder disabled
    CddState.CddLastStatus[0] = 0;
    Send(2, {0, 4});
    EXPECT_EQ(CddState.CddPacket[0], 4);
    DiscCloseImage();
}

TEST_F(CddTest, NoDiscAnswers) {
    struct Case {
        uint8_t command, sub;
        uint8_t p0, p1;
    };
    const Case cases[] = {{0, 0, 0xB, 0xF}, {1, 0, 0xB, 0xF}, {2, 0, 0xB, 0xF}, {2, 1, 0xB, 0xF},
                          {2, 2, 0xB, 0xF}, {2, 3, 7, 0xF},   {2, 5, 7, 0xF},   {2, 6, 7, 0xF},
                          {3, 0, 7, 0xF},   {4, 0, 7, 0xF},   {6, 0, 7, 0xF},   {7, 0, 7, 0xF},
                          {8, 0, 7, 0xF},   {9, 0, 7, 0xF},   {0xA, 0, 7, 0xF}, {0xC, 0, 7, 0xF},
                          {0xB, 0, 7, 0xF}};
    for (const Case& c : cases) {
        Send(c.command, {0, c.sub});
        EXPECT_EQ(CddState.CddPacket[0], c.p0) << int(c.command) << "/" << int(c.sub);
        EXPECT_EQ(CddState.CddPacket[1], c.p1) << int(c.command) << "/" << int(c.sub);
        EXPECT_EQ(CddState.CddPlayFlags, 0);
        EXPECT_EQ(CddState.CddLba, -150);
    }
}

TEST_F(CddTest, PlayWaitsTenTicksThenStepsOneSectorPerTick) {
    TempFolder folder;
    WriteSectors(folder.File("d.iso"), 2048, 1000, {0, 100, 101});
    std::snprintf(LastSegaCDImage, sizeof LastSegaCDImage, "%s", folder.File("d.iso").c_str());
    DiscSource = DiscSourceKind::Image;
    DiscOpen();
    CdcRegisters.Write[kCdcCtrl0] = 0x84; // decode and write
    Send(3, {0, 0, 0, 3, 2, 5});          // 00:03:25 = LBA 100
    EXPECT_EQ(CddState.CddLba, 100);
    EXPECT_EQ(CddState.CddStartDelay, 10);
    EXPECT_EQ(Reg()[0x36], 1); // data track
    for (int t = 0; t < 10; ++t)
        Tick();
    EXPECT_TRUE(interrupts.empty());  // nothing moves during the delay
    EXPECT_EQ(SectorReady.load(), 1); // but the first sector is read
    Tick();                           // the 11th tick: first step and the (1, 2) packet
    EXPECT_EQ(CddState.CddLba, 101);
    EXPECT_EQ(Published()[0], 1);
    EXPECT_EQ(Published()[1], 2);
    EXPECT_EQ(CdcBuffer[4], SectorByte(100, 0)); // header, then the data
    EXPECT_EQ(CdcBuffer[0], 0x00);
    EXPECT_EQ(CdcBuffer[1], 0x03);
    EXPECT_EQ(CdcBuffer[2], 0x25);
    EXPECT_EQ(CdcBuffer[3], 0x01);
    Tick();
    EXPECT_EQ(CddState.CddLba, 102);
    EXPECT_EQ(CdcBuffer[2352 + 4], SectorByte(101, 0));
    DiscCloseImage();
}

TEST_F(CddTest, CommandsDuringTheStartDelayAreAnsweredAfterIt) {
    Disc({0x08000000}, 1000);
    Send(3, {0, 0, 0, 2, 0, 0});
    Send(0);
    for (int t = 0; t < 10; ++t)
        Tick();
    EXPECT_TRUE(interrupts.empty());
    Tick();
    EXPECT_EQ(interrupts.size(), 1u);
}

TEST_F(CddTest, PlayPastTheLeadOutStopsOnTheLastSector) {
    Disc({0x08000000, 50000}, 100000);
    Send(3, {5, 9, 5, 9, 7, 4});
    EXPECT_EQ(CddState.CddLba, 99999);
    EXPECT_EQ(CddState.CddTrack, 2);
    EXPECT_EQ(CddState.CddDataTrack, 0);
    EXPECT_EQ(Reg()[0x36], 0);
    EXPECT_EQ(CddaActive, 1);
    EXPECT_EQ(Packet(), (std::vector<uint8_t>{1, 2, 0, 2, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CddTest, SeekPauseStopAndResume) {
    Disc({0x08000000, 3000}, 10000);
    Send(4, {0, 1, 0, 0, 0, 0}); // 01:00:00 = LBA 4350
    EXPECT_EQ(CddState.CddLba, 4350);
    EXPECT_EQ(CddState.CddTrack, 2);
    EXPECT_EQ(Packet()[0], 2);
    EXPECT_EQ(CddState.CddLastStatus[0], 4);
    Send(7); // resume plays from the position
    EXPECT_EQ(CddState.CddLba, 4350);
    EXPECT_EQ(CddState.CddPlayFlags, 1);
    Send(6);
    EXPECT_EQ(Packet()[0], 4);
    EXPECT_EQ(CddState.CddPlayFlags, 0);
    Send(1);
    EXPECT_EQ(Packet(), (std::vector<uint8_t>{0, 0xF, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Reg()[0x36], 1);
    Send(0xB); // unrecognised: the last status, zero data
    EXPECT_EQ(Packet()[0], 0);
    EXPECT_EQ(Packet()[1], 0xF);
    Send(6, {}, 1); // FF8043 not 0: unrecognised whatever FF8042 holds
    EXPECT_EQ(Packet()[0], 0);
}

TEST_F(CddTest, FastForwardAndRewindOnAnAudioDisc) {
    Disc({0, 1000}, 20000);
    Send(3, {0, 0, 2, 0, 0, 0}); // 00:20:00 = LBA 1350
    for (int t = 0; t < 10; ++t)
        Tick();
    Send(8);
    EXPECT_EQ(Packet()[0], 3);
    EXPECT_EQ(Packet()[1], 2); // report unchanged
    SectorReady = 1;
    Tick();
    EXPECT_EQ(CddState.CddLba, 1350 + 16);
    Send(9);
    EXPECT_EQ(CddState.CddPlayFlags, 1 | 4);
    CddState.CddPlayFlags = 1 | 4;
    for (int i = 0; i < 200; ++i) {
        SectorReady = 1;
        CddaFill = 0;
        Tick();
    }
    EXPECT_EQ(CddState.CddTrack, 1); // the track search stops at track 1; the position is not clamped
    EXPECT_LT(CddState.CddLba, 0);
    CddPutMsf(CddState.CddLba);
    EXPECT_EQ(CddState.CddPacket[6] & 8, 0); // positions before 0 never show the data flag
}

TEST_F(CddTest, TrayOpenAndCloseWithoutADisc) {
    Send(0xD);
    EXPECT_EQ(Packet()[0], 0xE);
    EXPECT_EQ(DiscStatus, kDiscStatusTrayOpen);
    EXPECT_EQ(CddState.CddLastStatus[0], 5);
    Send(0xD);
    EXPECT_EQ(Packet()[0], 7);
    Send(0xC);
    EXPECT_EQ(Packet()[0], 0xE);
    EXPECT_EQ(DiscStatus, 0);
    Send(0xC);
    EXPECT_EQ(Packet()[0], 7);
    // A disc believed present with no table: the reports read no missing table.
    for (uint8_t r : {0, 1, 2, 3, 5, 6}) {
        Send(2, {0, r});
        EXPECT_EQ(Packet()[0], r < 3 ? 0xB : 7) << int(r);
    }
    Send(3, {0, 0, 0, 2, 0, 0});
    EXPECT_EQ(CddState.CddTrack, 1);
    Send(2, {0, 4}); // the table request opens the disc again: none there
    EXPECT_EQ(DiscStatus, kDiscStatusNoDisc);
}

TEST_F(CddTest, TickPeriodsByRegion) {
    for (uint8_t country : {0, 2}) {
        CurrentCountry = country;
        CddReset();
        int ticks = 0;
        const int lines = country == 2 ? 313 * 50 : 262 * 60;
        CddState.CddPacketReady = 0;
        for (int i = 0; i < lines; ++i) {
            const int32_t acc = CddState.CddTickAccumulator;
            CddTick();
            if (CddState.CddTickAccumulator < acc) ++ticks;
        }
        EXPECT_EQ(CddState.CddTickPeriod, country == 2 ? 2087 : 2096);
        // 75 a second at 60 Hz; the 50 Hz period falls just short of 75 in the first second.
        EXPECT_EQ(ticks, country == 2 ? 74 : 75) << int(country);
    }
}

TEST_F(CddTest, AudioRingPrimesWithSilenceRefusesWhenFullAndMixes) {
    Disc({0x08000000, 1000}, 20000);
    Send(3, {0, 0, 2, 0, 0, 0});
    for (int i = 0; i < 2352; i += 4) {
        WriteLe16(SectorBuffer + i, 0x1000);
        WriteLe16(SectorBuffer + i + 2, static_cast<uint16_t>(-0x2000));
    }
    CddStepSector();
    EXPECT_EQ(CddaFill, 4704u); // one silent sector, then the first audio sector
    EXPECT_EQ(CddaActive, 3);
    EXPECT_EQ(ReadLe16(CddaRing), 0);
    EXPECT_EQ(ReadLe16(CddaRing + 2352), 0x1000);
    CddStepSector();
    EXPECT_EQ(CddaFill, 7056u);
    const int32_t lba = CddState.CddLba;
    CddStepSector(); // full: refused, the position falls back
    EXPECT_EQ(CddaFill, 7056u);
    EXPECT_EQ(CddState.CddLba, lba);

    // 11025 Hz: 183 pairs take 2928 bytes; samples at half amplitude, saturated.
    CddaStep = 4;
    SamplesPerFrame = 183;
    std::memset(SoundMixBuffer, 0, sizeof SoundMixBuffer);
    SoundMixBuffer[2 * 182] = 0x7FF0;
    SoundOverdrive = 0;
    CddaMix();
    EXPECT_EQ(CddaFill, 7056u - 2928u);
    EXPECT_EQ(SoundMixBuffer[0], 0); // the silent sector comes first
    EXPECT_EQ(SoundMixBuffer[2 * 182], 0x7FFF);
    EXPECT_EQ(SoundMixBuffer[2 * 182 + 1], -0x1000);
    SoundOverdrive = 1;
    std::memset(SoundMixBuffer, 0, sizeof SoundMixBuffer);
    CddaMix();
    EXPECT_EQ(SoundMixBuffer[0], 0x1000);
    EXPECT_EQ(SoundMixBuffer[1], -0x2000);
    SoundOverdrive = 0;
}

TEST_F(CddTest, BcdConversions) {
    uint8_t msf[3];
    DiscLbaToBcdMsf(msf, 269505);
    EXPECT_EQ(msf[0], 0x59);
    EXPECT_EQ(msf[1], 0x55);
    EXPECT_EQ(msf[2], 0x30);
    DiscLbaToBcdMsf(msf, -150);
    EXPECT_EQ(msf[0] | msf[1] | msf[2], 0);
    Reg()[0x44] = 0x35; // only the low 4 bits of each digit count
    Reg()[0x45] = 0x09;
    Reg()[0x46] = 0x05;
    Reg()[0x47] = 0x05;
    Reg()[0x48] = 0x03;
    Reg()[0x49] = 0x00;
    EXPECT_EQ(CddMsfToLba(), 269505);
}

} // namespace
