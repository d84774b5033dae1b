// The Sega CD image dialog: a CUE sheet, a 2048-byte image and a raw image each choose their source; a
// cancelled choice and a refused file (no disc image, too short, missing, a bad sheet) change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/disc_shared.h"
#include "common/host_dialogs.h"
#include "common/settings_shared.h"
#include "disc_fixture_support.h"
#include "media/rom_load_segacd.h"
#include "segacd/disc.h"

namespace {

std::string chosen;
std::vector<std::string> boxes;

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
        HostDialogs.MessageBox = [](const char* caption, const char* text) {
            boxes.push_back(std::string(caption) + "|" + text);
        };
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

    // Files that are refused, then a cancelled choice: the disc stays the sheet, under its own path.
    WriteText(folder.File("notes.bin"), std::string(4096, 'x'));
    WriteText(folder.File("short.iso"), "SEGADISCSYSTEM");
    WriteText(folder.File("bad.cue"), "TRACK 01 MODE1/2352\n");
    const struct {
        const char* file;
        const char* box; // the message box, or "" for the sheet's message on screen
    } refused[] = {
        {"notes.bin", "Not a SegaCD Image|The file notes.bin is not a SegaCD disc image."},
        {"short.iso", "Not a SegaCD Image|The file short.iso holds no whole sector of a disc."},
        {"missing.iso", "Image not found|The file missing.iso cannot be opened."},
        {"bad.cue", ""},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file);
        boxes.clear();
        chosen = folder.File(r.file);
        EXPECT_EQ(RomOpenSegaCdImageDialog(), 0);
        EXPECT_EQ(boxes, r.box[0] ? std::vector<std::string>{r.box} : std::vector<std::string>{});
        EXPECT_EQ(DiscSource, DiscSourceKind::Cue);
        EXPECT_EQ(CueTrackCount, 1u);
        EXPECT_EQ(CueLeadOut, 10);
        EXPECT_STREQ(LastSegaCDImage, folder.File("game.cue").c_str());
    }
    chosen.clear();
    EXPECT_EQ(RomOpenSegaCdImageDialog(), 0);
    EXPECT_EQ(DiscSource, DiscSourceKind::Cue);
}

} // namespace
