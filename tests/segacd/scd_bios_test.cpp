// The machine on the test BIOS: both CPUs, Word RAM hand-over in both layouts, the communication
// registers, the sub CPU's interrupts, the timer, the font unit, the stamp unit and the PCM chip; and the
// machine with no BIOS at all.
#include <cstring>

#include "archive/built_in_archive.h"
#include "common/segacd_settings.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_machine.h"
#include "scd_fixture_support.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"

namespace {

uint32_t Row(const uint8_t* ram, uint32_t at) {
    return (uint32_t{ram[at]} << 24) | (ram[at + 1] << 16) | (ram[at + 2] << 8) | ram[at + 3];
}

class ScdBiosTest : public ScdMachineTest, public testing::WithParamInterface<int> {};

TEST_P(ScdBiosTest, RunsTheProtocolInBothSchedules) {
    const std::string bios = TestBiosPath();
    ASSERT_FALSE(bios.empty()) << "the assembled test BIOS is missing";
    PerfectSync = static_cast<uint8_t>(GetParam());
    ASSERT_TRUE(PowerUp(bios));
    EXPECT_TRUE(boxes.empty());
    RunFrames(20);
    PerfectSync = 0;

    const uint8_t* status = GateArrayMainRegisters + 0x20;
    EXPECT_EQ(status[0], 0x11) << "sub CPU released and running";
    EXPECT_EQ(status[1], 0x22) << "2M exchange";
    EXPECT_EQ(GateArrayMainRegisters[0x12], 0x56);
    EXPECT_EQ(GateArrayMainRegisters[0x13], 0x78);
    EXPECT_EQ(status[2], 1) << "one level-2 interrupt";
    // 20 frames of 262 lines of 63.6 us with a period of 100 x 30.72 us: about 108 periods.
    EXPECT_GE(status[3], 100);
    EXPECT_LE(status[3], 110);
    const uint8_t font[8] = {0x21, 0x21, 0x12, 0x12, 0x22, 0x11, 0x11, 0x22};
    EXPECT_EQ(std::memcmp(status + 4, font, 8), 0);
    EXPECT_EQ(status[0x0C], 1) << "one stamp interrupt";
    EXPECT_EQ(status[0x0D], 0x33);
    EXPECT_EQ(status[0x0E], 0x56) << "the sub CPU's 1M bank holds the odd words";
    EXPECT_EQ(status[0x0F], 0x78);
    EXPECT_EQ(GateArrayMainRegisters[3] & 7, kScdMode1M);

    // The stamp unit drew 16 pixels on 8 lines into a one-cell-high buffer at 0x3000: two columns.
    for (uint32_t y = 0; y < 8; ++y) {
        EXPECT_EQ(Row(WordRam2M, 0x3000 + y * 4), 0x12121212u) << y;
        EXPECT_EQ(Row(WordRam2M, 0x3020 + y * 4), 0x12121212u) << y;
    }
    EXPECT_EQ(Row(WordRam2M, 0x3040), 0u);
    EXPECT_EQ(GateArraySubRegisters[0x65], 0) << "the countdown's end clears the line count";

    // The PCM chip plays its square wave at full volume (7590 at most per channel), in both signs.
    int positive = 0, negative = 0;
    for (int i = 0; i < SamplesPerFrame; ++i) {
        positive += PcmBuffer[i * 2] > 0x1000;
        negative += PcmBuffer[i * 2] < -0x1000;
    }
    EXPECT_GT(positive, 100);
    EXPECT_GT(negative, 100);
    EXPECT_EQ(PcmControl.OnMask, 0x01);
}

INSTANTIATE_TEST_SUITE_P(Schedules, ScdBiosTest, testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Interleaved" : "Plain"; });

TEST_F(ScdMachineTest, MissingBiosShowsTheBoxAndLoopsAtZero) {
    if (RomImage) std::memset(RomImage, 0, kScdBiosBytes);
    for (uint8_t country = 0; country < 3; ++country) {
        boxes.clear();
        ASSERT_TRUE(PowerUp("/nonexistent/bios.bin", country));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "BIOS Not Found");
        static const char* kTexts[3] = {"Please configure USA BIOS in Options > Configuration, page Sega CD",
                                        "Please configure JAP BIOS in Options > Configuration, page Sega CD",
                                        "Please configure EUR BIOS in Options > Configuration, page Sega CD"};
        EXPECT_EQ(boxes[0].text, kTexts[country]);
        EXPECT_EQ(RomImage[0], 0x60);
        EXPECT_EQ(RomImage[1], 0xFE);
        RunFrames(3);
        EXPECT_LT(M68kMainCpu.Context.Pc, 4u) << "the main CPU loops at address 0";
        EXPECT_EQ(GateArrayMainRegisters[1], 0x02) << "the sub CPU stays in reset";
    }
}

TEST_F(ScdMachineTest, PowerUpWithoutPowerFlagKeepsTheRunningBios) {
    const std::string bios = TestBiosPath();
    ASSERT_FALSE(bios.empty()) << "the assembled test BIOS is missing";
    ASSERT_TRUE(PowerUp(bios, 0));
    RunFrames(5);
    const uint8_t ready = GateArrayMainRegisters[0x20];
    ASSERT_EQ(ScdPowerUp(2, 2, 0), 1);
    EXPECT_TRUE(boxes.empty()) << "the Europe BIOS is not read";
    EXPECT_EQ(FrameRate, 50);
    EXPECT_EQ(IoVersion, 0xC0);
    EXPECT_EQ(ScdTimerStep, 1090521u);
    EXPECT_EQ(GateArrayMainRegisters[0x20], ready) << "nothing is reset";
    RunFrames(1);
    EXPECT_EQ(FrameLineCount, 313);
    EXPECT_EQ(CurrentCountry, 2);
}

} // namespace

namespace {

TEST_F(ScdMachineTest, TrayPictureFromTheStoredArchiveAndAFreedMachinePowersUpWithoutIt) {
    const std::string bios = TestBiosPath();
    ASSERT_FALSE(bios.empty()) << "the assembled test BIOS is missing";
    ScdFreeMemories();
    ASSERT_TRUE(PowerUp(bios));
    if (BuiltInArchive.Length != 0) {
        EXPECT_EQ(ScdTrayPictureLoaded, 1);
        int inked = 0;
        for (uint8_t p : CdTrayPicture)
            inked += p != 0;
        EXPECT_GT(inked, 0);
    }
    ScdFreeMemories();
    EXPECT_EQ(PrgRam, nullptr);
    EXPECT_EQ(RomImage, nullptr);
    // An archive without the member: the machine starts all the same, with a blank tray picture.
    const BuiltInArchiveRecord saved = BuiltInArchive;
    BuiltInArchive = BuiltInArchiveRecord{};
    const bool powered = PowerUp(bios);
    BuiltInArchive = saved;
    ASSERT_TRUE(powered);
    EXPECT_EQ(ScdTrayPictureLoaded, 0);
    RunFrames(10);
    EXPECT_EQ(GateArrayMainRegisters[0x21], 0x22);
}

} // namespace
