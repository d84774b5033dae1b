// Loading Master System family cartridges from files: the model by extension, the per-game table's
// region, and refused files.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/shared_state.h"
#include "media/rom_load.h"
#include "media/sms_rom_load.h"
#include "sms/sms_machine.h"
#include "tests/sms/sms_support.h"

namespace {

class SmsRomLoad : public SmsMachine {
  protected:
    // Takes the same route as a real load: the bytes go into a file, SmsInit sets the machine up
    // before anything is loaded, as in Start, and RomLoadSms reads the file named in LoadFilePath.
    // An empty vector still leaves a file, of zero length.
    void Load(const char* name, const std::vector<uint8_t>& bytes) {
        path = SmsTempPath(name);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        ASSERT_TRUE(SmsInit(0, 2, false));
        std::snprintf(LoadFilePath, sizeof LoadFilePath, "%s", path.c_str());
        RomLoadSms();
    }
    void TearDown() override {
        // path names only the file of the last Load; earlier ones go with the process folder.
        std::remove(path.c_str());
        SmsMachine::TearDown();
    }
    std::string path;
};

TEST_F(SmsRomLoad, ModelFollowsTheExtensionAndTheTableForcesTheRegion) {
    Load("game.gg", NumberedBanks(2));
    EXPECT_EQ(SmsCurrentModel, SmsModel::GameGear);
    EXPECT_EQ(RomSize, 0x8000u);
    // The image is 0x8000 bytes long, so 0xC100 is byte 0x100 of bank 1 in the second copy.
    EXPECT_EQ(RomImage[0x8000 + 0x4100], 1) << "repeated over the window";

    std::vector<uint8_t> image = NumberedBanks(1);
    // Four bytes short of a bank, so that the CRC tail fills it to exactly 0x4000.
    image.resize(0x4000 - 4);
    const std::vector<uint8_t> tail = ForceCrc32(image, 0x32759751); // Japan, name-table mask
    image.insert(image.end(), tail.begin(), tail.end());
    Load("game.SG", image);
    EXPECT_EQ(SmsCurrentModel, SmsModel::MasterSystem);
    EXPECT_TRUE(SmsGameSwitches.NameTableMask);
}

TEST_F(SmsRomLoad, UnknownExtensionOrEmptyImageIsRefused) {
    // Not the model TearDown restores, so a refused load that went back to that default would
    // show.
    SmsCurrentModel = SmsModel::GameGear;
    Load("game.bin", NumberedBanks(1));
    EXPECT_EQ(RomSize, 0u);
    EXPECT_EQ(SmsCurrentModel, SmsModel::GameGear) << "the model stays set";
    Load("empty.sms", std::vector<uint8_t>(512, 0xFF)); // a copier header and nothing after it
    EXPECT_EQ(RomSize, 0u);
}

} // namespace
