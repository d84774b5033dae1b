// Single images and the disc open: tables of contents, clamped sector reads, and the identification from
// the boot sector with its region switch and backup-RAM file name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/disc_links.h"
#include "common/disc_shared.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "disc_fixture_support.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"
#include "tests/case_names.h"

namespace {

// What the host links were asked to do. selectCountry starts at -1 because 0 is a real answer, the
// USA.
struct HostCalls {
    int selectCountry = -1;
    int sramLoads = 0;
    int titles = 0;
    int formats = 0;
} calls;

class DiscOpenTest : public testing::Test {
  protected:
    void SetUp() override {
        // The reset comes first: it puts the links back to their defaults and would drop the stubs
        // installed below.
        ResetDiscSide();
        calls = {};
        DiscHostLinks.SelectMachineForCountry = [](uint8_t country) {
            calls.selectCountry = country;
            CurrentCountry = country; // the new power-up runs for that country
        };
        DiscHostLinks.SramLoad = [] { ++calls.sramLoads; };
        DiscHostLinks.UpdateTitle = [] { ++calls.titles; };
        DiscHostLinks.BramFormat = [](int) { ++calls.formats; };
    }
    void TearDown() override { ResetDiscSide(); }
    // Sets the globals that describe the chosen image, then opens it. Layout 0 goes with 2048-byte
    // sectors and 2 with raw 2352-byte ones; identify asks for the boot sector to be evaluated
    // too.
    void OpenImage(const std::string& path, uint8_t layout, bool identify) {
        std::snprintf(LastSegaCDImage, sizeof LastSegaCDImage, "%s", path.c_str());
        DiscSource = DiscSourceKind::Image;
        DiscImageLayout = layout;
        DiscIdentifyPending = identify ? 1 : 0;
        DiscOpen();
    }
    TempFolder folder;
};

TEST_F(DiscOpenTest, IsoOfOneHundredThousandSectors) {
    const std::string iso = folder.File("game.iso");
    // Only the first and last sectors are written, the two that clamped reads must land on; the
    // rest of the file is a hole.
    WriteSectors(iso, 2048, 100000, {0, 99999});
    OpenImage(iso, 0, false);
    ASSERT_NE(DiscToc, nullptr);
    EXPECT_EQ(DiscStatus, 0);
    // Entry 2 is the data track: 0x08 in the top byte marks data, and the low 24 bits hold its
    // start, 0. Entries 1 and 3 equal the image's length in sectors.
    const uint32_t expected[] = {1, 100000, 0x08000000, 100000, 0x00FFFFFF};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(DiscToc[i], expected[i]) << i;

    CddState.CddReading = 1;
    // 100000 is the first sector past the end. Byte 5 is 0x20 in sector 99999 and 0x41 in sector
    // 0, so neither can be mistaken for a hole's zeros.
    for (int32_t lba : {100000, 123456}) {
        ImageReadSector(lba);
        EXPECT_EQ(SectorBuffer[5], SectorByte(99999, 5)) << lba;
    }
    ImageReadSector(-150);
    EXPECT_EQ(SectorBuffer[5], SectorByte(0, 5));
    EXPECT_EQ(SectorReady.load(), 1);
}

TEST_F(DiscOpenTest, RawBinReadsTheUserDataAfterTheSectorHead) {
    const std::string bin = folder.File("game.bin");
    WriteSectors(bin, 2352, 300, {0, 250});
    OpenImage(bin, 2, false);
    ASSERT_NE(DiscToc, nullptr);
    EXPECT_EQ(DiscToc[1], 300u);
    ImageReadSector(250);
    // The expected byte is 0xD6; a read that did not skip the head would give 0xEE.
    EXPECT_EQ(SectorBuffer[0], SectorByte(250, 0));
    EXPECT_EQ(SectorBuffer[2047], SectorByte(250, 2047));
    EXPECT_EQ(SectorReady.load(), 0); // the drive is not reading
}

TEST_F(DiscOpenTest, AnImageShorterThanOneSectorOrMissingIsNoDisc) {
    const std::string tiny = folder.File("tiny.iso");
    // One byte less than a sector.
    WriteText(tiny, std::string(2047, 'x'));
    for (const std::string& path : {tiny, folder.File("absent.iso")}) {
        // Cleared on each pass, so the status left by the first file cannot satisfy the check for
        // the second.
        DiscStatus = 0;
        OpenImage(path, 0, true);
        EXPECT_EQ(DiscStatus, kDiscStatusNoDisc) << path;
        EXPECT_EQ(DiscToc, nullptr);
    }
    CddState.CddReading = 1;
    ImageReadSector(5); // no file: a defined, empty sector
    EXPECT_EQ(SectorBuffer[0], 0);
}

TEST_F(DiscOpenTest, EuropeanBootSectorSwitchesTheRegionAndNamesTheRegionFile) {
    const std::string iso = folder.File("game.iso");
    WriteSectors(iso, 2048, 1000, {0});
    WriteBootSector(iso, 2048, 'G', 0x64, "EURO GAME");
    CountryAutoDetect = 1;
    // With per-game files off, the path comes from the region and not from the title.
    BRMPerGame = 0;
    OpenImage(iso, 0, true);
    EXPECT_EQ(calls.selectCountry, 2);
    EXPECT_STREQ(BatteryRamFile.Path, "/brm/internal_e.brm");
    EXPECT_EQ(BatteryRamFile.Owner, MachineKind::SegaCd);
    EXPECT_EQ(calls.formats, 1);
    EXPECT_EQ(calls.sramLoads, 1);
    EXPECT_EQ(calls.titles, 1);
    EXPECT_EQ(DiscIdentifyPending, 0);
    EXPECT_EQ(std::string(GameName, 9), "EURO GAME");
}

TEST_F(DiscOpenTest, OtherRegionBytesCountAsUsaAndNoSwitchWithoutAutoDetect) {
    const std::string iso = folder.File("game.iso");
    WriteSectors(iso, 2048, 1000, {0});
    WriteBootSector(iso, 2048, 'M', 0x31, "X");
    // Starting from country 1 makes the later switch to 0 a real change.
    CurrentCountry = 1;
    OpenImage(iso, 0, true);
    EXPECT_EQ(calls.selectCountry, -1);
    // The second open identifies the same disc again, as OpenImage sets the pending flag anew;
    // only the auto-detect setting differs.
    CountryAutoDetect = 1;
    OpenImage(iso, 0, true);
    EXPECT_EQ(calls.selectCountry, 0);
}

struct TitleCase {
    const char* name;
    std::string title;
    const char* file;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class DiscTitleTest : public DiscOpenTest, public testing::WithParamInterface<TitleCase> {};

TEST_P(DiscTitleTest, BackupRamFileStaysInItsFolder) {
    const std::string iso = folder.File("game.iso");
    WriteSectors(iso, 2048, 1000, {0});
    WriteBootSector(iso, 2048, 'G', 0x7A, GetParam().title);
    OpenImage(iso, 0, true);
    EXPECT_EQ(std::string(BatteryRamFile.Path), std::string("/brm/") + GetParam().file);
}

// Titles reach the boot sector padded to 48 spaces, so an empty one is all spaces and keeps one.
// In "../../etc/passwd" the first six characters each become an underscore. 0x01 turns into a
// space but 0x7F into an underscore; that literal is split because B would otherwise be read as
// another hex digit.
const TitleCase kTitles[] = {
    {"trailing_spaces_trimmed", "SPACE RACE", "SPACE RACE.brm"},
    {"all_spaces_keep_one", "", " .brm"},
    {"separators_replaced", "A/B\\C", "A_B_C.brm"},
    {"parent_folder_replaced", "../../etc/passwd", "______etc_passwd.brm"},
    {"leading_dots_replaced", ".hidden", "_hidden.brm"},
    {"control_characters_replaced",
     "A\x01"
     "B\x7F",
     "A B_.brm"},
};
INSTANTIATE_TEST_SUITE_P(Titles, DiscTitleTest, testing::ValuesIn(kTitles), TaloCaseNames::CaseName());

TEST_F(DiscOpenTest, UnrecognisedBootSectorKeepsNoNameAndNoFile) {
    const std::string iso = folder.File("game.iso");
    WriteSectors(iso, 2048, 1000, {0});
    // Sector 0 holds only the SectorByte pattern here, with no "SEGADISCSYSTEM" to recognise.
    OpenImage(iso, 0, true);
    EXPECT_EQ(std::string(GameName, 7), "NO NAME");
    EXPECT_EQ(BatteryRamFile.Path[0], 0);
    EXPECT_EQ(calls.sramLoads, 0);
    EXPECT_EQ(calls.titles, 1);
    EXPECT_NE(DiscToc, nullptr); // the disc still plays
}

TEST_F(DiscOpenTest, MsfConversionKeepsTheTopByte) {
    uint32_t out = 0;
    DiscMsfToLba(&out, 0x08000200); // 00:02:00, data
    EXPECT_EQ(out, 0x08000000u);
    // 59:55:30 is (59 * 60 + 55) * 75 + 30 = 269655 frames, less the 150 before sector 0.
    DiscMsfToLba(&out, (59u << 16) | (55u << 8) | 30u);
    EXPECT_EQ(out, 269505u);
}

} // namespace
