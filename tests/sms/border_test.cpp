// The Game Gear's border picture from the stored archive.
#include "archive/built_in_archive.h"
#include "common/picture.h"
#include "common/shared_state.h"
#include "sms/sms_machine.h"
#include "tests/sms/sms_support.h"

namespace {

class GgBorder : public SmsMachine {};

TEST_F(GgBorder, LoadedForTheGameGearOnlyAndFollowsTheDisplayFormat) {
    Start(NumberedBanks(2), SmsModel::GameGear);
    ASSERT_NE(GgBorderPicture, nullptr);
    bool coloured = false;
    for (int i = 32; i < 64; ++i)
        coloured |= ColourTable[i] != 0;
    if (BuiltInArchive.Length) {
        EXPECT_TRUE(coloured) << "the archive palette";
    }
    for (uint32_t i = kGgBorderPixels; i < kGgBorderSize; i += 997)
        ASSERT_EQ(GgBorderPicture[i] & 0xE0, 0x20) << i;
    // A Game Gear entry whose colour is 0x00RRGGBB in the 32-bit format is its 16-bit form otherwise.
    const uint32_t rgb565 = ColourTable[33];
    EXPECT_EQ(rgb565 >> 16, rgb565 & 0xFFFF);
    DisplayFormat = 2;
    GgBorderLoad();
    EXPECT_EQ(ColourTable[33] >> 24, 0u);
    DisplayFormat = 0;
    // A Master System only releases the picture.
    SmsCurrentModel = SmsModel::MasterSystem;
    GgBorderLoad();
    EXPECT_EQ(GgBorderPicture, nullptr);
}

TEST_F(GgBorder, FrameDrawsTheWholePictureAroundTheWindow) {
    Start(NumberedBanks(2), SmsModel::GameGear);
    SmsRunFrame();
    EXPECT_EQ(LineBufferCursor, 240);
    for (int line : {0, 23, 40, 200, 239}) {
        EXPECT_EQ(LineBuffer[line].Head, 40u) << line;
        EXPECT_EQ(LineBuffer[line].Pixels[0], GgBorderPicture[kGgBorderPixels + 320 * line]) << line;
        EXPECT_EQ(LineBuffer[line].Pixels[319], GgBorderPicture[kGgBorderPixels + 320 * line + 319]) << line;
    }
}

} // namespace
