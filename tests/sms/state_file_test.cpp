// The Master System family's "TSMS" state file: round trips with the machine running on identically,
// refused files that change nothing, masked values, the cartridge-RAM block and the file names.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "media/sms_state_file.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "sound/psg.h"
#include "tests/sms/sms_support.h"
#include "z80/z80.h"

namespace {

class SmsState : public SmsMachine {
  protected:
    bool StartProgram() {
        std::vector<uint8_t> image = LoadSmsProgram("frame_counter");
        if (image.empty()) return false;
        image[0x100] = 0x14; // line interrupts every 16 lines and the frame interrupt
        image[0x101] = 0x60;
        image[0x102] = 0x0F;
        Start(image);
        return true;
    }
    // Everything a state holds, plus the rest of the image, to compare two runs.
    static std::vector<uint8_t> Snapshot() {
        std::vector<uint8_t> s = StateEncodeSms();
        s.insert(s.end(), SmsMemoryImage, SmsMemoryImage + kSmsMemorySize);
        return s;
    }
};

TEST_F(SmsState, RoundTripRunsOnIdentically) {
    ASSERT_TRUE(StartProgram()) << "the z80asm test program is missing";
    SmsWriteByte(0xFFFE, 1);
    SmsWriteByte(0xFFFC, 0x08);
    SmsWriteByte(0x8005, 0x77);
    RunFrames(5);
    const std::vector<uint8_t> saved = StateEncodeSms();
    ASSERT_EQ(saved.size(), kSmsStateSmallFileSize + 6);
    const int32_t budget = Z80Context.CycleBudget;
    const uint8_t lines = Z80Context.InterruptLines;
    const uint8_t next = SmsNextLineInterrupt;
    RunFrames(5);
    const std::vector<uint8_t> expected = Snapshot();

    // Spoil what the state holds, then load and run the same five frames.
    std::memset(SmsVdpVram, 0x55, kSmsVramSize);
    std::memset(SmsMemoryImage, 0x66, 0xE000); // 0xE000 up is never used by the banked map
    SmsMachineState.SmsBankRegisters[1] = 9;
    ASSERT_TRUE(StateDecodeSms(saved.data(), saved.size()));
    EXPECT_EQ(StateEncodeSms(), saved) << "byte for byte";
    Z80Context.CycleBudget = budget;
    Z80Context.InterruptLines = lines;
    SmsNextLineInterrupt = next;
    RunFrames(5);
    const std::vector<uint8_t> got = Snapshot();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "byte " << i;
}

TEST_F(SmsState, FileRoundTripThroughATemporaryFile) {
    ASSERT_TRUE(StartProgram()) << "the z80asm test program is missing";
    RunFrames(3);
    const std::string path = SmsTempPath("sms_state.ss0");
    ASSERT_TRUE(StateSaveSmsFile(path.c_str()));
    struct stat info {};
    EXPECT_NE(stat((path + ".new").c_str(), &info), 0) << "no temporary file left";
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(static_cast<size_t>(info.st_size), kSmsStateSmallFileSize);
    const std::vector<uint8_t> before = StateEncodeSms();
    RunFrames(2);
    ASSERT_TRUE(StateLoadSmsFile(path.c_str()));
    EXPECT_EQ(StateEncodeSms(), before);
    std::remove(path.c_str());

    // A save that cannot replace its target leaves it as it was and no temporary file.
    const std::string directory = SmsTempPath("sms_state_dir.ss1");
    mkdir(directory.c_str(), 0700);
    EXPECT_FALSE(StateSaveSmsFile(directory.c_str()));
    EXPECT_NE(stat((directory + ".new").c_str(), &info), 0);
    rmdir(directory.c_str());
    EXPECT_FALSE(StateLoadSmsFile(SmsTempPath("no_such_state.ss2").c_str()));
}

TEST_F(SmsState, BadFilesChangeNothing) {
    Start(NumberedBanks(2));
    std::vector<uint8_t> good = StateEncodeSms();
    std::memset(SmsVdpVram, 0x21, kSmsVramSize);
    SmsMemoryImage[0xC100] = 0x31;
    const std::vector<uint8_t> now = Snapshot();

    std::vector<std::vector<uint8_t>> bad;
    bad.push_back(good);
    bad.back()[0] = 'X';
    bad.push_back(good);
    bad.back()[7] = 0x38;
    bad.emplace_back(good.begin(), good.begin() + 0x2000); // cut inside the VRAM
    bad.emplace_back(good.begin(), good.end() - 1);        // cut in the last head
    bad.push_back(good);
    bad.back()[kSmsStateFixedSize] = 64; // 64 KB at 0xC000 does not fit
    bad.push_back(good);
    bad.back()[good.size() - 3] = 1; // a cartridge-RAM block longer than the file
    bad.back()[good.size() - 2] = 0x10;
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(StateDecodeSms(bad[i].data(), bad[i].size())) << i;
        EXPECT_EQ(Snapshot(), now) << i;
    }
    EXPECT_FALSE(StateDecodeSms(nullptr, 0));

    // The version bytes are not checked.
    good[4] = 7;
    good[5] = 9;
    EXPECT_TRUE(StateDecodeSms(good.data(), good.size()));
}

TEST_F(SmsState, LoadedValuesAreMaskedToWhatTheChipsHold) {
    Start(NumberedBanks(2));
    std::vector<uint8_t> image = StateEncodeSms();
    image[0x22] = 9;    // interrupt mode
    image[0x20] = 0xFF; // IFF1
    image[0x30] = 0xFF; // address 0xFFFF
    image[0x31] = 0xFF;
    image[0x34] = 0x07; // access code
    ASSERT_TRUE(StateDecodeSms(image.data(), image.size()));
    EXPECT_EQ(Z80Context.InterruptMode, 2);
    EXPECT_EQ(Z80Context.Iff1, 1);
    EXPECT_EQ(SmsVdpPortState.AccessCode, 3);
    EXPECT_EQ(SmsVdpPortState.Address, 0x3FFFu);
    SmsVdpWriteData(0x12);
    EXPECT_EQ(SmsVdpVram[0x3FFF], 0x12);
    image[0x34] = 0x01; // palette code: a 5-bit address on the Master System
    ASSERT_TRUE(StateDecodeSms(image.data(), image.size()));
    EXPECT_EQ(SmsVdpPortState.Address, 0x1Fu);
}

TEST_F(SmsState, CartridgeRamBlockAndFmSwitch) {
    Start(NumberedBanks(2));
    // Never touched: the empty head, and a load leaves BatteryRam as it was.
    std::vector<uint8_t> image = StateEncodeSms();
    ASSERT_EQ(image.size(), kSmsStateSmallFileSize);
    EXPECT_EQ(image[image.size() - 3], 0);
    BatteryRam[3] = 0xAA;
    ASSERT_TRUE(StateDecodeSms(image.data(), image.size()));
    EXPECT_EQ(BatteryRam[3], 0xAA);

    // A serial EEPROM game uses 129 bytes.
    BatteryRamRange = {0, 128};
    BatteryRam[128] = 0x5C;
    image = StateEncodeSms();
    ASSERT_EQ(image.size(), kSmsStateSmallFileSize + 129);
    EXPECT_EQ(image[kSmsStateSmallFileSize - 3], 1);
    EXPECT_EQ(image[kSmsStateSmallFileSize - 2], 129);
    BatteryRam[128] = 0;
    ASSERT_TRUE(StateDecodeSms(image.data(), image.size()));
    EXPECT_EQ(BatteryRam[128], 0x5C);

    // The YM2413Disable bit stays the user's.
    SmsFmUnitState = 0;
    image = StateEncodeSms();
    SmsFmUnitState = 1;
    ASSERT_TRUE(StateDecodeSms(image.data(), image.size()));
    EXPECT_EQ(SmsFmUnitState, 1);
    image[0x78] = 0x0B;
    SmsFmUnitState = 0;
    ASSERT_TRUE(StateDecodeSms(image.data(), image.size()));
    EXPECT_EQ(SmsFmUnitState, 0x0A);
}

TEST_F(SmsState, FlatMapSavesTheUpperHalfAndIsNotRebuilt) {
    Start(NumberedBanks(3));
    SmsGameSwitches.FlatMemoryMap = true;
    BatteryRamRange = {0, 50};
    SmsMemoryImage[0x8001] = 0x44;
    SmsMemoryImage[0xF000] = 0x45;
    const std::vector<uint8_t> image = StateEncodeSms();
    ASSERT_EQ(image.size(), kSmsStateFlatFileSize);
    SmsMemoryImage[0x8001] = 0;
    SmsMemoryImage[0xF000] = 0;
    SmsMemoryImage[0x0100] = 0x99;
    ASSERT_TRUE(StateDecodeSms(image.data(), image.size()));
    EXPECT_EQ(SmsMemoryImage[0x8001], 0x44);
    EXPECT_EQ(SmsMemoryImage[0xF000], 0x45);
    EXPECT_EQ(SmsMemoryImage[0x0100], 0x99) << "the ROM half is not rebuilt";
}

TEST_F(SmsState, TmsGameReturnsToItsModeAfterALoad) {
    Start(NumberedBanks(2));
    SmsVdpRegisters.Registers[0] = 0x02; // Graphics II
    SmsVdpRegisters.Registers[1] = 0x40;
    SmsRunFrame();
    ASSERT_EQ(SmsVdpCurrentMode, SmsVdpMode::Graphics2);
    const std::vector<uint8_t> image = StateEncodeSms();
    ASSERT_TRUE(StateDecodeSms(image.data(), image.size()));
    EXPECT_EQ(SmsVdpCurrentMode, SmsVdpMode::Mode4);
    SmsRunFrame();
    EXPECT_EQ(SmsVdpCurrentMode, SmsVdpMode::Graphics2);
}

TEST_F(SmsState, SlotFileIsNamedAfterTheLoadedImage) {
    char name[260];
    SmsCurrentModel = SmsModel::GameGear;
    ASSERT_TRUE(StateSmsSlotFileName("/saves", "/games/zip/Some Game.zip", 3, name, sizeof name));
    EXPECT_STREQ(name, "/saves/Some Game.sg3");
    SmsCurrentModel = SmsModel::MasterSystem;
    ASSERT_TRUE(StateSmsSlotFileName("/saves/", "C:\\roms\\title.sms", 0, name, sizeof name));
    EXPECT_STREQ(name, "/saves/title.ss0");
    EXPECT_FALSE(StateSmsSlotFileName("/saves", "title.sms", 0, name, 8));
}

} // namespace
