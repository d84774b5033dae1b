// The Sega CD image dialog: a CUE sheet, a 2048-byte image and a raw image each choose their source; a
// cancelled choice and a file that is no disc image change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/disc_shared.h"
#include "common/host_dialogs.h"
#include "common/settings_shared.h"
#include "disc_fixture_support.h"
#include "media/rom_load_segacd.h"
#include "segacd/disc.h"

namespace {

std::string chosen;

bool ChooseFixed(const char*, const char*, const char*, char* path, size_t size) {
    if (chosen.empty()) return false;
    std::snprintf(path, size, "%s", chosen.c_str());
    return true;
}

class DiscImageDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetDiscSide();
        saved = HostDialogs;
        HostDialogs.ChooseOpenFile = ChooseFixed;
    }
    void TearDown() override {
        HostDialogs = saved;
        ResetDiscSide();
    }
    HostDialogHooksRecord saved{};
    TempFolder folder;
};

TEST_F(DiscImageDialogTest, EachKindOfFileChoosesItsSource) {
    WriteSectors(folder.File("game.iso"), 2048, 10, {1});
    WriteBootSector(folder.File("game.iso"), 2048, 'G', 0x7A, "ISO");
    WriteSectors(folder.File("game.bin"), 2352, 10, {1});
    WriteBootSector(folder.File("game.bin"), 2352, 'G', 0x7A, "BIN");
    WriteText(folder.File("game.cue"), "FILE game.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");

    chosen = folder.File("game.iso");
    EXPECT_EQ(RomOpenSegaCdImageDialog(), 1);
    EXPECT_EQ(DiscSource, DiscSourceKind::Image);
    EXPECT_EQ(DiscImageLayout, 0);
    chosen = folder.File("game.bin");
    EXPECT_EQ(RomOpenSegaCdImageDialog(), 1);
    EXPECT_EQ(DiscImageLayout, 2);
    chosen = folder.File("game.cue");
    EXPECT_EQ(RomOpenSegaCdImageDialog(), 1);
    EXPECT_EQ(DiscSource, DiscSourceKind::Cue);
    EXPECT_EQ(CueTrackCount, 1u);
    EXPECT_EQ(CueLeadOut, 10);
    EXPECT_STREQ(LastSegaCDImage, folder.File("game.cue").c_str());

    // Not a disc image, then a cancelled choice: the source stays the sheet.
    WriteText(folder.File("notes.bin"), std::string(64, 'x'));
    chosen = folder.File("notes.bin");
    EXPECT_EQ(RomOpenSegaCdImageDialog(), 0);
    EXPECT_EQ(DiscSource, DiscSourceKind::Cue);
    EXPECT_STREQ(LastSegaCDImage, folder.File("notes.bin").c_str());
    chosen.clear();
    EXPECT_EQ(RomOpenSegaCdImageDialog(), 0);
    EXPECT_EQ(DiscSource, DiscSourceKind::Cue);
}

} // namespace
