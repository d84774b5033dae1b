// CUE sheets: track positions and byte offsets for one file and one file per track, lead-outs, pregaps,
// and the malformed sheets that are refused without leaving a half-loaded table behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/disc_shared.h"
#include "common/settings_shared.h"
#include "disc_fixture_support.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"
#include "tests/case_names.h"

namespace {

// Writes CUE sheets and track files into a temporary folder, loads them and checks the track
// table, the lead-out and the sectors read through it. Load points the global image path at the
// new sheet and calls CueLoad; tests then look at CueTrackTable or go on to DiscOpen and
// CueReadSector, which depend on a loaded sheet. Sheet times count 75 sectors a second, so
// 00:02:00 is 150. A parameterised fixture runs the refused sheets, each after a good one, to show
// what a failed load leaves behind.
class CueSheetTest : public testing::Test {
  protected:
    void SetUp() override { ResetDiscSide(); }
    void TearDown() override { ResetDiscSide(); }
    bool Load(const std::string& text, const std::string& name = "disc.cue") {
        // The sheet lies in the same folder as the track files, which it names without a
        // directory.
        WriteText(folder.File(name), text);
        std::snprintf(LastSegaCDImage, sizeof LastSegaCDImage, "%s", folder.File(name).c_str());
        return CueLoad();
    }
    TempFolder folder;
};

TEST_F(CueSheetTest, OneFileAndOneFilePerTrackPlaceTrackTwoAlike) {
    WriteSectors(folder.File("disc.bin"), 2352, 50000, {0});
    // INDEX 01 sets the start, not INDEX 00: 10:02:00 is 602 * 75 = 45150.
    ASSERT_TRUE(Load("FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                     "  TRACK 02 AUDIO\n    INDEX 00 10:00:00\n    INDEX 01 10:02:00\n"));
    EXPECT_EQ(CueTrackCount, 2u);
    EXPECT_EQ(CueTrackTable[1].StartLba, 45150);
    EXPECT_EQ(CueTrackTable[1].ByteOffset, 45150ull * 2352);
    EXPECT_EQ(CueLeadOut, 50000);
    EXPECT_EQ(CueTrackTable[2].StartLba, 50000); // the closing record
    EXPECT_EQ(CueTrackTable[2].SectorSize, 0u);

    WriteSectors(folder.File("t1.bin"), 2352, 45000, {0});
    WriteSectors(folder.File("t2.bin"), 2352, 5000, {0}, false);
    // The same disc split in two. Track 2 starts at 45000 sectors of the first file plus its own
    // 150, but its byte offset counts within t2.bin alone.
    ASSERT_TRUE(Load("FILE \"t1.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                     "FILE \"t2.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n"));
    EXPECT_EQ(CueTrackTable[1].StartLba, 45150);
    EXPECT_EQ(CueTrackTable[1].ByteOffset, 150ull * 2352);
    EXPECT_EQ(CueLeadOut, 50000);
    EXPECT_NE(std::string(CueTrackTable[1].Path).find("t2.bin"), std::string::npos);

    // A position before track 2's file begins reads as silence, never from a negative offset.
    std::memset(SectorBuffer, 0x77, sizeof SectorBuffer);
    // Sector 100 would be 44900 sectors before the start of t2.bin. The buffer was filled with
    // 0x77 first, so zeros prove that silence was really written.
    CddState.CddTrack = 2;
    CueReadSector(100);
    for (uint32_t i = 0; i < kSectorBufferSize; ++i)
        ASSERT_EQ(SectorBuffer[i], 0) << i;
    DiscCloseImage();
}

TEST_F(CueSheetTest, FirstTrackLeadInMovesItsPositionButNotItsByteOffset) {
    WriteSectors(folder.File("disc.bin"), 2352, 1000, {0});
    ASSERT_TRUE(Load("FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:02:00\n"));
    // The 150 sectors before INDEX 01 are not in the file: the track begins at byte 0 and the
    // lead-out moves back by the same 150.
    EXPECT_EQ(CueTrackTable[0].StartLba, 150);
    EXPECT_EQ(CueTrackTable[0].ByteOffset, 0u);
    EXPECT_EQ(CueLeadOut, 150 + 1000);
}

TEST_F(CueSheetTest, Mode1_2048LeadOutAndPregap) {
    WriteSectors(folder.File("data.iso"), 2048, 3000, {0});
    ASSERT_TRUE(Load("FILE \"data.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"));
    // The lead-out comes from the file size divided by the track's sector size, here 2048 and not
    // 2352.
    EXPECT_EQ(CueLeadOut, 3000);
    EXPECT_EQ(CueTrackTable[0].SectorSize, 2048u);

    WriteSectors(folder.File("disc.bin"), 2352, 9000, {0});
    // Track 3 is left without its index so that both sheets below differ only in the pregap line.
    const std::string base = "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                             "TRACK 02 AUDIO\nINDEX 01 00:40:00\nTRACK 03 AUDIO\n";
    ASSERT_TRUE(Load(base + "INDEX 01 01:20:00\n"));
    const int32_t plain = CueTrackTable[2].StartLba;
    const uint64_t plainOffset = CueTrackTable[2].ByteOffset;
    ASSERT_TRUE(Load(base + "PREGAP 00:02:00\nINDEX 01 01:20:00\n"));
    // A PREGAP is silence that the file does not hold. It moves the start from 6000 to 6150, while
    // the data stays at sector 6000 of the file.
    EXPECT_EQ(CueTrackTable[2].StartLba, plain + 150);
    EXPECT_EQ(CueTrackTable[2].ByteOffset, plainOffset);
}

TEST_F(CueSheetTest, SizesBeyondFourGigabytesKeepTheirLength) {
    const std::string big = folder.File("big.iso");
    WriteSectors(big, 2048, 1, {0});
    // Extends the file without writing 5 GB of data. The right length is 2621440 sectors; a size
    // cut to 32 bits would give 524288.
    std::filesystem::resize_file(big, 5ull * 1024 * 1024 * 1024);
    ASSERT_TRUE(Load("FILE big.iso BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"));
    EXPECT_EQ(CueLeadOut, static_cast<int32_t>(5ull * 1024 * 1024 * 1024 / 2048));
}

TEST_F(CueSheetTest, NamesDifferingInCaseAreFoundAndDirectoriesDropped) {
    WriteSectors(folder.File("Disc.Bin"), 2352, 500, {0});
    EXPECT_TRUE(Load("FILE \"DISC.BIN\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"));
    // Only the part after the last backslash counts, and it too is matched without regard to case.
    EXPECT_TRUE(Load("FILE \"C:\\games\\disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"));
    EXPECT_EQ(CueLeadOut, 500);
}

struct BadSheet {
    const char* name;
    std::string text;
};

// GoogleTest finds this by the namespace of its argument, so it must stay beside BadSheet. Without
// it a failure would not show the readable name.
void PrintTo(const BadSheet& c, std::ostream* os) {
    *os << c.name;
}

// Deriving from both bases lets the parameterised test use Load and the folder.
class CueRefusedTest : public CueSheetTest, public testing::WithParamInterface<BadSheet> {};

// A good sheet is loaded first so that there is a table to damage. A refusal sets the track count
// to zero but leaves the old record's bytes as they were.
TEST_P(CueRefusedTest, RefusedWithNoDiscAndTheOldTableKept) {
    WriteSectors(folder.File("disc.bin"), 2352, 1000, {0});
    // A folder with a track file's name, for the name_a_folder case.
    std::filesystem::create_directory(folder.File("folder.bin"));
    ASSERT_TRUE(Load("FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", "good.cue"));
    const CueTrackRecord before = CueTrackTable[0];
    // Cleared so that the no-disc status below can come only from the refused load.
    DiscStatus = 0;
    EXPECT_FALSE(Load(GetParam().text));
    EXPECT_EQ(DiscStatus, kDiscStatusNoDisc);
    EXPECT_EQ(CueTrackCount, 0u);
    EXPECT_EQ(std::memcmp(&before, &CueTrackTable[0], sizeof before), 0);
    DiscSource = DiscSourceKind::Cue;
    // The image path still names the refused sheet, so opening the disc must fail as well and
    // build no table.
    DiscOpen();
    EXPECT_EQ(DiscToc, nullptr);
    EXPECT_EQ(DiscStatus, kDiscStatusNoDisc);
}

// Tracks 1 to 100, one more than the limit. Their positions all lie inside the file, so the number
// of tracks is what gets the sheet refused.
std::string ManyTracks() {
    std::string s = "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    for (int t = 2; t <= 100; ++t)
        s += "TRACK " + std::to_string(t) + " AUDIO\nINDEX 01 00:00:00\n";
    return s;
}

// Times fit the 1000 sectors of disc.bin except where that is the point: 00:20:00 is sector 1500
// and past the end, while the second MODE1 track at 00:05:00 is sector 375 and is refused for its
// type.
const BadSheet kBadSheets[] = {
    {"track_before_file", "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
    {"second_track_mode1",
     "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\n"
     "INDEX 01 00:05:00\n"},
    {"first_track_audio", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"},
    {"missing_file", "FILE nothere.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
    {"index_past_file_end", "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
                            "INDEX 01 00:20:00\n"},
    {"file_without_track",
     "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nFILE disc.bin BINARY\n"},
    {"short_time", "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 0:0:0\n"},
    {"time_not_digits", "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:0x:00\n"},
    {"pregap_bad_time", "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nPREGAP 2s\nINDEX 01 00:00:00\n"},
    {"index_before_track", "FILE disc.bin BINARY\nINDEX 01 00:00:00\nTRACK 01 MODE1/2352\n"},
    {"pregap_before_track",
     "PREGAP 00:02:00\nFILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
    {"unterminated_quote", "FILE \"disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
    {"line_too_long",
     "REM " + std::string(600, 'x') + "\nFILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
    {"name_dot", "FILE \".\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
    {"name_dot_dot", "FILE \"..\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
    {"name_a_folder", "FILE folder.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
    {"more_than_99_tracks", ManyTracks()},
    {"empty_sheet", ""},
};

INSTANTIATE_TEST_SUITE_P(Sheets, CueRefusedTest, testing::ValuesIn(kBadSheets), TaloCaseNames::CaseName());

TEST_F(CueSheetTest, TocAndSectorsOfADataAndAnAudioTrack) {
    WriteSectors(folder.File("disc.bin"), 2352, 50000, {0, 7, 45150, 45151, 49999});
    ASSERT_TRUE(Load("FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                     "TRACK 02 AUDIO\nINDEX 01 10:02:00\n"));
    DiscSource = DiscSourceKind::Cue;
    DiscOpen();
    ASSERT_NE(DiscToc, nullptr);
    // The layout is track count, lead-out, one start per track, the lead-out again and an end
    // mark. 0x08000000 is the data flag on track 1, which starts at sector 0.
    const uint32_t expected[] = {2, 50000, 0x08000000, 45150, 50000, 0x00FFFFFF};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(DiscToc[i], expected[i]) << i;

    CddState.CddReading = 1;
    CddState.CddTrack = 1;
    CueReadSector(7); // data: the user data after the raw sector's 16-byte head
    EXPECT_EQ(SectorReady.load(), 1);
    EXPECT_EQ(SectorBuffer[0], SectorByte(7, 0));
    EXPECT_EQ(SectorBuffer[2047], SectorByte(7, 2047));
    CddState.CddTrack = 2;
    CueReadSector(45151); // audio: the whole raw sector
    // An audio read keeps the 16 head bytes, which the test image fills with 0xEE, so the payload
    // starts at index 16 and not 0.
    EXPECT_EQ(SectorBuffer[0], 0xEE);
    EXPECT_EQ(SectorBuffer[16], SectorByte(45151, 0));
    // 60000 lies beyond the lead-out of 50000, so sector 49999 is read instead.
    CueReadSector(60000); // past the lead-out: the last sector
    EXPECT_EQ(SectorBuffer[16], SectorByte(49999, 0));

    // A track file cut short after the sheet was loaded reads zeros where it has no bytes.
    DiscCloseImage();
    // Leaves just the first 100 bytes of sector 45151. Byte 16 can still be read, while bytes 100
    // to 2351 must come back as zeros rather than as leftovers of an earlier read.
    std::filesystem::resize_file(folder.File("disc.bin"), 45151ull * 2352 + 100);
    CddState.CddTrack = 2;
    CueReadSector(45151);
    EXPECT_EQ(SectorBuffer[16], SectorByte(45151, 0));
    EXPECT_EQ(SectorBuffer[100], 0);
    EXPECT_EQ(SectorBuffer[2351], 0);
}

} // namespace
