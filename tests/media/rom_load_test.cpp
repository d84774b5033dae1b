// Cartridge loading: raw and interleaved Genesis images and their size limits, ZIP members, the header's
// region, name and checksum, the Master System family's image steps and the Sega CD image check.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "common/media_settings.h"
#include "common/shared_state.h"
#include "media/patch_codes.h"
#include "media/rom_load.h"
#include "tests/archive/zip_test_support.h"
#include "tests/media/media_load_support.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// The tests build synthetic cartridge, ZIP and disc images on disk, run the loader on them, and
// compare the globals it fills with the bytes that went in. Cartridge paths end in RomImage, with
// LargeRomImage, RomSize and GameName checked beside it, while refusals and reports are read from
// the recorded boxes and messages. Tables of cases drive the parameterised tests. Settings and
// hooks that steer a load have to be in place before the load call, and a refused load is
// recognised by RomImage still starting with 0x60.
constexpr uint32_t kMB = 1024 * 1024;

// ---- sizes and layouts
// -------------------------------------------------------------------------------------
struct SizeCase {
    const char* name;
    uint32_t length; // of the raw image (interleaved: of the 16 KB blocks, the file adds 512 and extra)
    bool interleaved;
    // Written after the whole blocks. The one row that uses it adds 8192 bytes to 32768 and still
    // expects a RomSize of 32768.
    uint32_t extra;      // bytes of an incomplete last block of an interleaved file
    const char* caption; // the refusal's caption, or null when the image loads
    // Zero in the refused rows, where the test returns before it looks at the size.
    uint32_t romSize;
    // Whether a separate full copy must exist in LargeRomImage. It turns true just above 4 MB:
    // exactly 4 MB expects none, 4 MB and 2 bytes expects one.
    bool large;
};

// Rows sit on both sides of each limit: 6 MB loads while one byte more is refused, and 4 MB does
// without the large copy while 4 MB and 2 bytes needs it. An empty file and a header with no
// blocks get the same caption as a missing file.
const SizeCase kSizeCases[] = {
    {"raw_exactly_6mb", 6 * kMB, false, 0, nullptr, 6 * kMB, true},
    {"raw_6mb_and_1", 6 * kMB + 1, false, 0, "File Too Large!", 0, false},
    {"raw_4mb_and_2", 4 * kMB + 2, false, 0, nullptr, 4 * kMB + 2, true},
    {"raw_exactly_4mb", 4 * kMB, false, 0, nullptr, 4 * kMB, false},
    {"interleaved_4mb_fills_window", 4 * kMB, true, 0, nullptr, 4 * kMB, false},
    {"interleaved_two_blocks_drop_partial", 32768, true, 8192, nullptr, 32768, false},
    {"interleaved_over_4mb", 4 * kMB + 16384, true, 0, nullptr, 4 * kMB + 16384, true},
    {"empty_file", 0, false, 0, "ROM not found", 0, false},
    {"interleaved_header_only", 0, true, 0, "ROM not found", 0, false},
};

// The parameter comes in through WithParamInterface because MediaLoadTest already is a gtest
// fixture; TestWithParam would bring in a second testing::Test base.
class RomSizeTest : public MediaLoadTest, public testing::WithParamInterface<SizeCase> {};

// Runs every size row through a real file. The raw image is kept in memory, so an interleaved file
// passes only if the loader puts its bytes back in raw order.
TEST_P(RomSizeTest, LoadsOrRefusesWithoutTouchingTheWindow) {
    const SizeCase& c = GetParam();
    const Bytes raw = MakeGenesisImage(c.length, 3);
    Bytes file = c.interleaved ? Interleave(raw) : raw;
    // Appended after interleaving, so the extra bytes form a trailing piece that is no full block.
    // With extra at 0 the file keeps its size.
    file.resize(file.size() + c.extra, 0x55);
    LoadGenesis(Write("game.bin", file));
    if (c.caption) {
        // A fatal assertion, since the next line indexes boxes[0] and an empty list would be read
        // out of bounds.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(RomImage[0], 0x60) << "the power-up contents stay";
        EXPECT_EQ(RomImage[1], 0xFE);
        EXPECT_EQ(std::string(GameName, 7), "NO NAME");
        return;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(RomSize, c.romSize);
    EXPECT_EQ(LargeRomImage != nullptr, c.large);
    // An image larger than the window can only be compared up to the window's end here; the bytes
    // beyond it are covered by the LargeRomImage comparison.
    const uint32_t window = std::min(c.romSize, kRomWindowSize);
    EXPECT_EQ(std::memcmp(RomImage, raw.data(), window), 0);
    if (c.large) {
        EXPECT_EQ(std::memcmp(LargeRomImage, raw.data(), c.romSize), 0);
    }
    // An image that fills the window leaves no byte after it, and RomImage[window] would then lie
    // past the compared range.
    if (window < kRomWindowSize) {
        EXPECT_EQ(RomImage[window], 0) << "the rest of the window is cleared";
    }
    EXPECT_EQ(std::string(GameName, 9), "TEST GAME");
}

INSTANTIATE_TEST_SUITE_P(Sizes, RomSizeTest, testing::ValuesIn(kSizeCases), TaloCaseNames::CaseName());

TEST_F(MediaLoadTest, MissingFileIsRefusedWithAMessage) {
    LoadGenesis(Path("absent.bin"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ROM not found");
    EXPECT_EQ(RomImage[0], 0x60);
}

// A directory with a cartridge extension exists as a path but cannot be read as a file. Only the
// presence of one message and the untouched window are checked, not the wording.
TEST_F(MediaLoadTest, UnreadableFileIsAFailedLoad) {
    std::filesystem::create_directories(Path("folder.bin"));
    LoadGenesis(Path("folder.bin"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(RomImage[0], 0x60);
}

// 4 MB and 32768 bytes is past the window limit, so this image is both interleaved and large. The
// header bytes 0x100 to 0x1FF in the window must be the decoded ones, or the name and region would
// come from shuffled data.
TEST_F(MediaLoadTest, InterleavedLargeImageShowsTheRawHeader) {
    const Bytes raw = MakeGenesisImage(4 * kMB + 32768, 9, "LARGE ONE", "E  ");
    LoadGenesis(Write("large.smd", Interleave(raw)));
    // GameName is read as a fixed field of 48 bytes, so the length is given instead of relying on
    // a terminator.
    const std::string interleavedName(GameName, 48);
    EXPECT_EQ(std::memcmp(RomImage + 0x100, raw.data() + 0x100, 0x100), 0);
    EXPECT_EQ(interleavedName.substr(0, 9), "LARGE ONE");
}

TEST_F(MediaLoadTest, ReloadOfASmallImageDropsTheLastLargeImage) {
    LoadGenesis(Write("large.bin", MakeGenesisImage(5 * kMB, 1)));
    // Without a large image from the first load, the null check after the second one would pass
    // without proving anything.
    ASSERT_NE(LargeRomImage, nullptr);
    LoadGenesis(Write("small.bin", MakeGenesisImage(65536, 2)));
    EXPECT_EQ(LargeRomImage, nullptr) << "a reset would copy the old image back";
}

// ---- ZIP members
// ---------------------------------------------------------------------------------------------
struct ZipCase {
    const char* name;
    std::vector<std::string> members;
    // Also indexes the raw images the test builds in the same order as the members.
    int chosen; // index of the member loaded, -1 when refused
};

// The rows fix the choice: an .smd member wins over an earlier .bin, a .bin wins over an earlier
// .md, and among equals the first in directory order is taken. Case in the extension does not
// matter, and .sms is not usable here.
const ZipCase kZipCases[] = {
    {"smd_before_bin", {"a.bin", "b.smd"}, 1},
    {"first_bin_in_directory_order", {"a.bin", "b.BIN"}, 0},
    {"folders_in_member_names", {"docs/readme.txt", "roms/game.Smd"}, 1},
    {"gen_member_as_raw", {"readme.txt", "game.GEN"}, 1},
    {"md_member_as_raw", {"game.md"}, 0},
    {"bin_before_md", {"a.md", "b.bin"}, 1},
    {"no_usable_member", {"readme.txt", "game.sms"}, -1},
};

class RomZipTest : public MediaLoadTest, public testing::WithParamInterface<ZipCase> {};

TEST_P(RomZipTest, ChoosesTheMember) {
    const ZipCase& c = GetParam();
    std::vector<ZipMember> members;
    std::vector<Bytes> raws;
    for (size_t i = 0; i < c.members.size(); ++i) {
        // A different second argument for each member, so that the final comparison can tell which
        // one was loaded.
        raws.push_back(MakeGenesisImage(65536, static_cast<uint32_t>(i + 20)));
        // The length check keeps the pointer four characters before the end inside the string.
        // Members named .smd are stored interleaved, so choosing one and failing to decode it
        // would also fail the test.
        const bool smd = c.members[i].size() > 4 &&
                         strcasecmp(c.members[i].c_str() + c.members[i].size() - 4, ".smd") == 0;
        members.push_back({c.members[i], smd ? Interleave(raws[i]) : raws[i]});
    }
    // The upper-case extension makes every row depend on the archive being recognised regardless
    // of case.
    LoadGenesis(Write("game.ZIP", BuildZip(members).bytes));
    if (c.chosen < 0) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "ZIP file does not contain a BIN or SMD file.");
        EXPECT_EQ(RomImage[0], 0x60);
        return;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(RomSize, 65536u);
    EXPECT_EQ(std::memcmp(RomImage, raws[c.chosen].data(), 65536), 0);
}

INSTANTIATE_TEST_SUITE_P(Members, RomZipTest, testing::ValuesIn(kZipCases), TaloCaseNames::CaseName());

TEST_F(MediaLoadTest, DamagedZipMemberIsRefused) {
    BuiltZip zip = BuildZip({{"game.bin", MakeGenesisImage(65536, 4), 0}});
    // A ZIP local header has 30 fixed bytes and game.bin is 8 characters long, so the flipped byte
    // is number 1000 of the member's data. Both headers stay intact and only the data check can
    // notice the damage.
    zip.bytes[zip.localOffsets[0] + 30 + 8 + 1000] ^= 0xFF; // a stored byte: the CRC no longer matches
    LoadGenesis(Write("damaged.zip", zip.bytes));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ROM not found");
    EXPECT_EQ(RomImage[0], 0x60);
}

// An archive that cannot be read at all is not said to lack a member.
TEST_F(MediaLoadTest, DamagedOrFalseArchivesAreCalledSo) {
    BuiltZip cut = BuildZip({{"a.txt", Bytes(100, 1)}, {"game.bin", MakeGenesisImage(65536, 4)}});
    // The first entry, a text file, still reads well. A loader that stopped listing at the bad
    // entry and went on would wrongly report that the archive has no BIN or SMD member.
    cut.bytes[cut.dirEntries[1]] ^= 0xFF; // the second directory entry's signature
    // The first three archives cannot be read as a whole and must be called damaged; the fourth is
    // a sound archive without a cartridge, which gets the other text.
    const struct {
        const char* file;
        Bytes bytes;
        const char* text;
    } cases[] = {
        {"fake.zip", MakeGenesisImage(4096, 5), "The archive fake.zip is damaged or is not a ZIP archive."},
        {"empty.zip", Bytes(), "The archive empty.zip is damaged or is not a ZIP archive."},
        {"cut.zip", cut.bytes, "The archive cut.zip is damaged or is not a ZIP archive."},
        {"text.zip", BuildZip({{"a.txt", Bytes(100, 1)}}).bytes,
         "ZIP file does not contain a BIN or SMD file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The recorder collects boxes across loads within one test, so each case starts from an
        // empty list to make the count of one meaningful.
        boxes.clear();
        LoadGenesis(Write(c.file, c.bytes));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "ROM not found");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(RomImage[0], 0x60);
    }
    boxes.clear();
    // No file exists at all here, which has its own text, apart from both the damaged and the
    // lacking archive.
    LoadGenesis(Path("absent.zip"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file absent.zip cannot be opened.");
}

// ---- region
// ---------------------------------------------------------------------------------------------------
struct RegionCase {
    const char* name;
    const char* bytes;
    // Selects the preference among the countries the field allows: for JUE, order 0 gives U, 2
    // gives E and 4 gives J.
    uint8_t order;
    uint8_t country;
};

// The country numbers shared by the expected columns below, by the results of both region
// functions and by the country handed to SelectMachine.
constexpr uint8_t U = 0, J = 1, E = 2;
// EUR gives E at order 0 although it contains a U, so it counts as a word and not as letters. A
// lone E is the letter: as hex digit 14 it would include the 4 that means U, which order 0
// prefers. In "1U " the digit decides, as the letter U would win at order 0. Lower case, blanks, 0
// and an order above 5 end in U.
const RegionCase kRegionCases[] = {
    {"jue_order0", "JUE", 0, U},         {"jue_order4", "JUE", 4, J},
    {"jue_order2", "JUE", 2, E},         {"eur_order0", "EUR", 0, E},
    {"eur_order1", "EUR", 1, E},         {"eur_order4", "EUR", 4, E},
    {"eur_order5", "EUR", 5, E},         {"hex4_usa", "4  ", 4, U},
    {"hex1_japan", "1  ", 0, J},         {"hex8_europe", "8  ", 0, E},
    {"hexA_europe", "A  ", 0, E},        {"hexF_order3", "F  ", 3, E},
    {"hexF_order4", "F  ", 4, J},        {"e_alone", "E  ", 0, E},
    {"zero_usa", "0  ", 4, U},           {"spaces_usa", "   ", 4, U},
    {"lower_case_ignored", "jue", 4, U}, {"order_above_5", "J  ", 6, U},
    {"j_with_order1", "J  ", 1, J},      {"hex_replaces_letters", "1U ", 0, J},
};

class RomRegionTest : public testing::TestWithParam<RegionCase> {};

TEST_P(RomRegionTest, CountryByOrder) {
    const RegionCase& c = GetParam();
    EXPECT_EQ(RomGenesisCountry(reinterpret_cast<const uint8_t*>(c.bytes), c.order), c.country);
}

INSTANTIATE_TEST_SUITE_P(Regions, RomRegionTest, testing::ValuesIn(kRegionCases), TaloCaseNames::CaseName());

struct SmsRegionCase {
    const char* name;
    uint8_t nibble, order, country;
};
// The order only picks among what the nibble allows: at order 5, nibble 6 gives J but nibble 4,
// which is export only, gives E. Nibble 0 and an order above 5 fall back to U, the latter even for
// the Japanese nibble 5.
const SmsRegionCase kSmsRegionCases[] = {
    {"export_order0", 4, 0, U}, {"export_order2", 7, 2, E}, {"japan_order0", 3, 0, J},
    {"both_order0", 6, 0, U},   {"both_order4", 6, 4, J},   {"both_order3", 6, 3, E},
    {"both_order5", 6, 5, J},   {"export_order5", 4, 5, E}, {"none_order4", 0, 4, U},
    {"japan_order6", 5, 6, U},
};
class SmsRegionTest : public testing::TestWithParam<SmsRegionCase> {};
TEST_P(SmsRegionTest, CountryByOrder) {
    const SmsRegionCase& c = GetParam();
    EXPECT_EQ(RomSmsCountry(c.nibble, c.order), c.country);
}
INSTANTIATE_TEST_SUITE_P(Regions, SmsRegionTest, testing::ValuesIn(kSmsRegionCases),
                         TaloCaseNames::CaseName());

TEST_F(MediaLoadTest, AutoDetectSwitchesToTheHeaderCountryWithoutReset) {
    // Static, so that the lambdas below can reach it without a capture.
    static struct {
        MachineKind kind;
        int country, power, menu;
    } seen;
    // Values no successful call would leave behind, so a hook that is not called shows up. The
    // assignment also clears what an earlier run in the same process left in the static.
    seen = {MachineKind::None, -1, -1, 0};
    RomLoadHostHooks.SelectMachine = [](MachineKind kind, uint8_t country, uint8_t, int power) {
        seen.kind = kind;
        seen.country = country;
        seen.power = power;
    };
    RomLoadHostHooks.CheckCountryMenu = [] { ++seen.menu; };
    CountryAutoDetect = 1;
    // With the header's JUE, order 2 gives E, as in the jue_order2 row; order 0 would have given
    // U.
    CountryOrder = 2;
    LoadGenesis(Write("eu.bin", MakeGenesisImage(65536, 6, "X", "JUE")));
    EXPECT_EQ(seen.kind, MachineKind::Genesis);
    EXPECT_EQ(seen.country, E);
    EXPECT_EQ(seen.power, 0);
    EXPECT_EQ(seen.menu, 1);
}

// ---- checksum
// ---------------------------------------------------------------------------------------------------
struct ChecksumCase {
    const char* name;
    // As the header stores it: the address of the last byte, inclusive.
    uint32_t endAddress;
    uint32_t summedEnd; // exclusive end of the bytes summed
};
// The sum runs in whole words from 0x200. A last byte of 0x0FFF ends the range at 0x1000, while
// 0x1000 is the first half of a word, so both halves count and the range ends at 0x1002. 0x1FF
// leaves an empty range, anything lower means the whole window, and an end past the window is cut
// to it.
const ChecksumCase kChecksumCases[] = {
    {"end_1fe_sums_window", 0x1FE, kRomWindowSize}, {"end_0_sums_window", 0, kRomWindowSize},
    {"end_1ff_sums_nothing", 0x1FF, 0x200},         {"end_past_window", 0x400000, kRomWindowSize},
    {"end_odd_takes_last_byte", 0x1000, 0x1002},    {"end_even", 0x0FFF, 0x1000},
};

class RomChecksumTest : public MediaLoadTest, public testing::WithParamInterface<ChecksumCase> {};

TEST_P(RomChecksumTest, SumsTheRangeAndReports) {
    const ChecksumCase& c = GetParam();
    // As large as the window, so every range in the table covers image bytes and not cleared
    // memory.
    Bytes image = MakeGenesisImage(kRomWindowSize, 11);
    // The end address is a big-endian 32-bit value at 0x1A4. All cases fit in 24 bits, so its top
    // byte is 0; 0x400000 is stored as 00 40 00 00.
    image[0x1A4] = 0;
    image[0x1A5] = static_cast<uint8_t>(c.endAddress >> 16);
    image[0x1A6] = static_cast<uint8_t>(c.endAddress >> 8);
    image[0x1A7] = static_cast<uint8_t>(c.endAddress);
    uint32_t sum = 0;
    // Big-endian words, added independently of the loader. The 32-bit sum may wrap over a full
    // window, which leaves its low 16 bits correct.
    for (uint32_t o = 0x200; o < c.summedEnd; o += 2)
        sum += static_cast<uint32_t>(image[o] << 8 | image[o + 1]);
    const uint16_t expected = static_cast<uint16_t>(sum);
    // The complement differs from the true sum in every bit, so the header is wrong in each case.
    // Writing it here does not change the sum, since 0x18E lies below 0x200.
    image[0x18E] = static_cast<uint8_t>(~expected >> 8);
    image[0x18F] = static_cast<uint8_t>(~expected);
    LoadGenesis(Write("sum.bin", image));
    EXPECT_EQ(RomComputeChecksum(), expected);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "WARNING: Checksum Incorrect!");
    EXPECT_EQ(RomImage[0x18E], image[0x18E]) << "reported, not fixed";
}

INSTANTIATE_TEST_SUITE_P(Ranges, RomChecksumTest, testing::ValuesIn(kChecksumCases),
                         TaloCaseNames::CaseName());

TEST_F(MediaLoadTest, ChecksumFixOfALargeImageOutlivesTheReset) {
    // Has to be set before the load, because the fix is made while loading.
    AutoChecksums = 1;
    LoadGenesis(Write("large.bin", MakeGenesisImage(5 * kMB, 12)));
    ASSERT_EQ(messages.back(), "Checksum Fixed");
    // Computed again after the fix. The result is still comparable because the checksum field lies
    // outside the summed range.
    const uint16_t sum = RomComputeChecksum();
    EXPECT_EQ(RomImage[0x18E] << 8 | RomImage[0x18F], sum);
    EXPECT_EQ(LargeRomImage[0x18E] << 8 | LargeRomImage[0x18F], sum) << "the reset copies from here";
}

TEST_F(MediaLoadTest, CorrectChecksumSaysNothing) {
    Bytes image = MakeGenesisImage(0x1000, 13);
    // The end address becomes 0x0FFF, the last byte of this 0x1000-byte image, so the loop below
    // sums exactly what the loader does.
    image[0x1A5] = 0;
    image[0x1A6] = 0x0F;
    image[0x1A7] = 0xFF;
    uint32_t sum = 0;
    for (uint32_t o = 0x200; o < 0x1000; o += 2)
        sum += static_cast<uint32_t>(image[o] << 8 | image[o + 1]);
    image[0x18E] = static_cast<uint8_t>(sum >> 8);
    image[0x18F] = static_cast<uint8_t>(sum);
    LoadGenesis(Write("good.bin", image));
    // Other messages are allowed and an empty list passes; only a text that mentions the checksum
    // fails.
    for (const auto& m : messages)
        EXPECT_EQ(m.find("Checksum"), std::string::npos) << m;
}

// ---- names
// -------------------------------------------------------------------------------------------------------
TEST(RomNameTest, SanitisedBytes) {
    // Fills the field with printable text, so that any space found afterwards in the first five
    // bytes comes from the call.
    std::memset(GameName, 'A', 48);
    GameName[0] = '\x00';
    GameName[1] = '\x1F';
    GameName[2] = '\x80';
    GameName[3] = '\x7F';
    GameName[4] = '\xE9';
    GameName[5] = ' ';
    RomSanitizeGameName();
    // Bytes below 0x20 and from 0x80 up become spaces, while 0x7F stays. The explicit lengths keep
    // a leftover zero byte from shortening either string.
    EXPECT_EQ(std::string(GameName, 6), std::string("   \x7F  ", 6));
}

TEST_F(MediaLoadTest, PatchFileOfTheGameIsLoaded) {
    PatchInit();
    const std::string rom = Write("patched.bin", MakeGenesisImage(65536, 14));
    {
        // The patch file shares the cartridge's folder and base name, which is how the load finds
        // it. It is closed before the load so that its line has reached the disk.
        std::FILE* pat = std::fopen(Path("patched.pat").c_str(), "w");
        std::fputs("000200:4E71\tnop\n", pat);
        std::fclose(pat);
    }
    LoadGenesis(rom);
    EXPECT_EQ(PatchCodeCount(), 1);
    PatchRelease();
}

// ---- the Master System family's image steps
// ------------------------------------------------------------------------
class SmsImageTest : public MediaLoadTest {
  protected:
    // RomLoadSmsImage takes its path from LoadFilePath and not from an argument, so the path is
    // copied there first. The country starts as 0xFF, which is none of U, J and E, so a load that
    // never sets it can be told apart.
    bool Load(const std::string& path) {
        std::snprintf(LoadFilePath, sizeof LoadFilePath, "%s", path.c_str());
        uint8_t country = 0xFF;
        const bool ok = RomLoadSmsImage(country);
        lastCountry = country;
        return ok;
    }
    uint8_t lastCountry = 0;
};

// 40 KB is rounded up to 48 KB, a multiple of 16 KB, and that rounded block is then repeated over
// the window, gap included.
TEST_F(SmsImageTest, ImageIsRoundedAndRepeatedOverTheWindow) {
    Bytes image = MakeGenesisImage(40 * 1024, 15);
    // The high nibble, 4, is the region: the export_order0 row gives U for it.
    image[0x7FFF] = 0x40; // export
    ASSERT_TRUE(Load(Write("Hero Quest.sms", image)));
    EXPECT_EQ(RomSize, 48u * 1024);
    EXPECT_EQ(SmsCurrentModel, SmsModel::MasterSystem);
    EXPECT_EQ(lastCountry, U);
    EXPECT_EQ(std::string(GameName, 12), "Hero Quest  ");
    EXPECT_EQ(RomImage[40 * 1024], 0) << "between the image's end and the rounded size";
    // Checks whole copies only. With a 4 MB window there are 85 of them, and the 16 KB left over
    // are compared after the loop.
    for (uint32_t at = 48 * 1024; at + 48 * 1024 <= kRomWindowSize; at += 48 * 1024)
        ASSERT_EQ(std::memcmp(RomImage + at, RomImage, 48 * 1024), 0) << at;
    const uint32_t last = kRomWindowSize / (48 * 1024) * (48 * 1024);
    EXPECT_EQ(std::memcmp(RomImage + last, RomImage, kRomWindowSize - last), 0) << "the last copy is cut";
    EXPECT_EQ(std::string(BatteryRamFile.Path), Path("Hero Quest.ssm"));
}

// The .sms member comes first in the directory, so only a preference for .gg can pick the second.
// The name and the battery file come from pack.zip and not from y.gg, and the battery file's
// extension follows the model.
TEST_F(SmsImageTest, GameGearMemberWinsAndTheArchiveNamesTheGame) {
    const Bytes sms = MakeGenesisImage(16384, 16), gg = MakeGenesisImage(16384, 17);
    ASSERT_TRUE(Load(Write("pack.zip", BuildZip({{"x.sms", sms}, {"y.gg", gg}}).bytes)));
    EXPECT_EQ(SmsCurrentModel, SmsModel::GameGear);
    EXPECT_EQ(std::memcmp(RomImage, gg.data(), 16384), 0);
    EXPECT_EQ(std::string(GameName, 5), "pack ");
    EXPECT_EQ(std::string(BatteryRamFile.Path), Path("pack.sgm"));
}

struct SmsSizeCase {
    const char* name;
    const char* file;
    uint32_t length;
    const char* text; // refusal text, or null
    uint32_t romSize;
};
// 512 surplus bytes are a header and are dropped, so 4 MB and 512 still fits; with 513 the file is
// no longer of that shape and exceeds the limit. A file of just 512 bytes has nothing left. The
// 8192-byte cartridge shows the rounding to 16 KB.
const SmsSizeCase kSmsSizeCases[] = {
    {"header_dropped_at_4mb_512", "big.sms", 4 * kMB + 512, nullptr, 4 * kMB},
    {"raw_4mb_513_too_large", "big.sms", 4 * kMB + 513, "This is probably not an SMS or GG ROM!", 0},
    {"header_only_is_empty", "empty.gg", 512, "The file empty.gg holds no image after its header.", 0},
    {"unknown_extension", "game.rom", 16384, "game.rom is not named as an SMS, SG, SC or GG image.", 0},
    {"sc_cartridge", "basic.SC", 8192, nullptr, 16384},
};
class SmsSizeTest : public SmsImageTest, public testing::WithParamInterface<SmsSizeCase> {};
TEST_P(SmsSizeTest, LoadsOrRefuses) {
    const SmsSizeCase& c = GetParam();
    const bool ok = Load(Write(c.file, MakeGenesisImage(c.length, 18)));
    // The return value has to agree with the table in both directions: a refusal text means false,
    // none means true.
    EXPECT_EQ(ok, c.text == nullptr);
    if (c.text) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(RomImage[0], 0x60);
    } else {
        EXPECT_EQ(RomSize, c.romSize);
    }
}
INSTANTIATE_TEST_SUITE_P(Sizes, SmsSizeTest, testing::ValuesIn(kSmsSizeCases), TaloCaseNames::CaseName());

// ---- Sega CD image check
// -------------------------------------------------------------------------------------------
TEST_F(MediaLoadTest, SegaCdImagesByWhereSegaStands) {
    Bytes iso(64, 0), raw(64, 0), other(64, 0);
    std::memcpy(iso.data(), "SEGADISCSYSTEM", 14);
    std::memcpy(raw.data() + 16, "SEGADISCSYSTEM", 14);
    std::memcpy(other.data() + 8, "SEGA", 4);
    EXPECT_EQ(RomClassifySegaCdImage(Write("a.iso", iso).c_str()), RomSegaCdImageKind::Image2048);
    EXPECT_EQ(RomClassifySegaCdImage(Write("b.bin", raw).c_str()), RomSegaCdImageKind::Image2352);
    EXPECT_EQ(RomClassifySegaCdImage(Write("c.bin", other).c_str()), RomSegaCdImageKind::Refused);
    // Shorter than the signature, so the check must cope with a read that returns too few bytes.
    EXPECT_EQ(RomClassifySegaCdImage(Write("d.bin", Bytes(3, 'S')).c_str()), RomSegaCdImageKind::Refused);
    EXPECT_EQ(RomClassifySegaCdImage(Path("missing.iso").c_str()), RomSegaCdImageKind::Refused);
    // This file is never created: a cue sheet is recognised by its extension alone, in any case,
    // whereas the missing .iso above is refused.
    EXPECT_EQ(RomClassifySegaCdImage(Path("Disc.CUE").c_str()), RomSegaCdImageKind::CueSheet);

    // Starts as a kind that b.bin does not have, so the later Image2352 must come from the call.
    RomSegaCdImageKind kind = RomSegaCdImageKind::CueSheet;
    EXPECT_FALSE(RomChooseSegaCdImage(kind)) << "cancelled";
    // Names the raw image written above; the dialog's choice is classified from the file itself,
    // so it must exist.
    chosenPath = Path("b.bin");
    std::snprintf(LastSegaCDImage, sizeof LastSegaCDImage, "%s", "old/*");
    ASSERT_TRUE(RomChooseSegaCdImage(kind));
    EXPECT_EQ(kind, RomSegaCdImageKind::Image2352);
    EXPECT_STREQ(LastSegaCDImage, "old/*") << "taken only when the disc side accepts the file";
    EXPECT_EQ(std::string(LoadFilePath), chosenPath);
}

// The setting takes the chosen path only when the file is accepted: until then it names the running
// game's files.
TEST_F(MediaLoadTest, OpenDialogLeavesTheSettingToTheAcceptedFile) {
    std::snprintf(LastGenesisROM, sizeof LastGenesisROM, "%s", "old/*");
    // No path has been chosen yet, which stands for a cancelled dialog: the result is 0 and the
    // setting is left alone.
    EXPECT_EQ(RomOpenGenesisDialog(), 0);
    EXPECT_STREQ(LastGenesisROM, "old/*");
    chosenPath = "/games/x.smd";
    // The chosen path goes to LoadFilePath only. RomKeepChosenPath later copies it from there into
    // the setting it is given.
    EXPECT_EQ(RomOpenGenesisDialog(), 1);
    EXPECT_STREQ(LastGenesisROM, "old/*");
    EXPECT_STREQ(LoadFilePath, "/games/x.smd");
    RomKeepChosenPath(LastGenesisROM);
    EXPECT_STREQ(LastGenesisROM, "/games/x.smd");
}

} // namespace
