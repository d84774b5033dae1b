// The disc side in the running machine: a test firmware of our own plays a generated CUE disc, takes one
// sector by DMA and one by host-data reads, then plays the audio track into the frame's sound.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/disc_links.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "disc_fixture_support.h"
#include "media/battery_ram_files.h"
#include "scd_fixture_support.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"
#include "segacd/scd_machine.h"

namespace {

class DiscMachineTest : public ScdMachineTest {
  protected:
    void SetUp() override {
        ScdMachineTest::SetUp();
        ResetDiscSide();
        DiscInstall();
    }
    void TearDown() override {
        ScdDiscHooks = {};
        ResetDiscSide();
        ScdMachineTest::TearDown();
    }
    // The sector whose BCD header the firmware stored at at, checked against its generated data.
    static int32_t CheckSector(const uint8_t* at) {
        const auto bin = [](uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); };
        const int32_t lba = (bin(at[0]) * 60 + bin(at[1])) * 75 + bin(at[2]) - 150;
        EXPECT_EQ(at[3], 1) << "mode 1";
        for (uint32_t i = 0; i < 2048; ++i) {
            if (at[4 + i] != SectorByte(lba, i)) {
                ADD_FAILURE() << "sector " << lba << " byte " << i;
                break;
            }
        }
        return lba;
    }
};

TEST_F(DiscMachineTest, FirmwareReadsSectorsAndPlaysCdAudio) {
    const std::string bios = std::string(TALO_SCD_PROGRAM_DIR) + "/disc_read_bios.bin";
    ASSERT_TRUE(std::ifstream(bios).good()) << "the assembled test firmware is missing";
    TempFolder folder;
    const std::string cue = WriteCueDisc(folder.Path(), "DISC TEST");
    std::snprintf(LastSegaCDImage, kSettingPathSize, "%s", cue.c_str());
    std::snprintf(BRMFiles, kSettingPathSize, "%s", folder.Path().c_str());
    BRMPerGame = 1;
    DiscHostLinks.BramFormat = [](int which) { BramFormat(static_cast<uint8_t>(which)); };
    DiscHostLinks.SramLoad = SramLoad;
    ASSERT_TRUE(CueLoad());
    DiscSource = DiscSourceKind::Cue;

    ASSERT_TRUE(PowerUp(bios));
    EXPECT_EQ(std::string(GameName, 9), "DISC TEST"); // identified at the hard reset
    ASSERT_NE(DiscToc, nullptr);
    EXPECT_EQ(DiscToc[3], static_cast<uint32_t>(kCueDiscDataSectors));

    for (int frame = 0; frame < 120 && GateArrayMainRegisters[0x20] != 0x44; ++frame)
        RunFrames(1);
    ASSERT_EQ(GateArrayMainRegisters[0x20], 0x44) << "the firmware finished its reads";
    const int32_t dmaSector = CheckSector(PrgRam + 0x40000);
    const int32_t hostSector = CheckSector(PrgRam + 0x50000);
    EXPECT_GE(dmaSector, 16);
    EXPECT_GT(hostSector, dmaSector);
    EXPECT_EQ(GateArrayMainRegisters[0x21] & 0xC0, 0x80) << "EDT set, DSR clear after the last host read";

    RunFrames(40);
    EXPECT_EQ(CddState.CddTrack, 2);
    int tone = 0;
    for (int i = 0; i < SamplesPerFrame; ++i)
        tone += SoundMixBuffer[2 * i] == 0x1000 && SoundMixBuffer[2 * i + 1] == -0x1000;
    EXPECT_GT(tone, SamplesPerFrame * 9 / 10) << "the tone at half amplitude";

    // The backup RAM goes to the file named after the disc's title when the machine stops.
    SramSave();
    std::ifstream brm(folder.File("DISC TEST.brm"), std::ios::binary | std::ios::ate);
    ASSERT_TRUE(brm.good());
    EXPECT_EQ(static_cast<long>(brm.tellg()), 8192);
}

} // namespace
