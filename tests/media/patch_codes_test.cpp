// Patch codes: decoding of both code forms, patching and restoring the cartridge window, the list's
// limits, and the ".pat" file with its malformed lines.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/byte_order.h"
#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/shared_state.h"
#include "media/patch_codes.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

struct DecodeCase {
    const char* name;
    const char* text;
    int result;
    uint32_t address;
    uint16_t value;
};

// Symbol values: A 0, B 1, ..., H 7, J 8, T 16, 9 31. A '9' sets all five bits of its symbol, so each
// single-symbol code shows where that symbol's bits land.
const DecodeCase kDecodeCases[] = {
    {"gg_all_zero", "AAAA-AAAA", 0, 0x000000, 0x0000},
    {"gg_s1_value_7_3", "9AAA-AAAA", 0, 0x000000, 0x00F8},
    {"gg_s2_value_2_0_address_15_14", "A9AA-AAAA", 0, 0x00C000, 0x0007},
    {"gg_s3_address_13_9", "AA9A-AAAA", 0, 0x003E00, 0x0000},
    {"gg_s4_address_23_20_and_8", "AAA9-AAAA", 0, 0x300100, 0x0000}, // bits 23-22 dropped
    {"gg_s4_high_bit_address_8", "AAAT-AAAA", 0, 0x000100, 0x0000},
    {"gg_s5_value_12_address_19_16", "AAAA-9AAA", 0, 0x0F0000, 0x1000},
    {"gg_s5_low_bit_value_12", "AAAA-BAAA", 0, 0x000000, 0x1000},
    {"gg_s6_value_15_and_11_8", "AAAA-A9AA", 0, 0x000000, 0x8F00},
    {"gg_s6_low_bit_value_15", "AAAA-ABAA", 0, 0x000000, 0x8000},
    {"gg_s7_value_14_13_address_7_5", "AAAA-AA9A", 0, 0x0000E0, 0x6000},
    {"gg_s7_bit_3_value_13", "AAAA-AAJA", 0, 0x000000, 0x2000},
    {"gg_s8_address_4_0_low_bit_dropped", "AAAA-AAA9", 0, 0x00001E, 0x0000},
    {"gg_all_ones", "9999-9999", 0, 0x3FFFFE, 0xFFFF},
    {"gg_mixed", "ABCD-EFGH", 0, 0x3244C6, 0x8200},
    {"gg_lower_case", "abcdefgh", 0, 0x3244C6, 0x8200},
    {"gg_dashes_anywhere", "A-B-C-D-E-F-G-H", 0, 0x3244C6, 0x8200},
    {"gg_ninth_symbol_ignored", "ABCDEFGHJ", 0, 0x3244C6, 0x8200},
    {"gg_text_after_eighth_ignored", "ABCDEFGH!?", 0, 0x3244C6, 0x8200},
    {"gg_letter_i", "ABCD-EFGI", 1, 0, 0},
    {"gg_letter_o", "OBCD-EFGH", 1, 0, 0},
    {"gg_letter_q", "ABCD-QFGH", 1, 0, 0},
    {"gg_letter_u", "ABCD-EFUH", 1, 0, 0},
    {"gg_seven_symbols", "ABCD-EFG", 1, 0, 0},
    {"gg_space_inside", "ABCD EFGH", 1, 0, 0},
    {"empty", "", 1, 0, 0},
    {"raw_address_masked", "FF0001:1234", 0, 0x3F0000, 0x1234},
    {"raw_spaces_skipped", "12 34:5 6 78", 0, 0x001234, 0x5678},
    {"raw_lower_case", "abc:def", 0, 0x000ABC, 0x0DEF},
    {"raw_no_address", ":1234", 0, 0x000000, 0x1234},
    {"raw_no_value", "1:", 0, 0x000000, 0x0000},
    {"raw_value_cut_to_16_bits", "2:123456", 0, 0x000002, 0x3456},
    {"raw_long_address_keeps_low_digits", "123456789:0", 0, 0x056788, 0x0000},
    {"raw_bad_address_digit", "12G4:0", 2, 0, 0},
    {"raw_bad_value_digit", "1234:00X0", 2, 0, 0},
    {"raw_second_colon", "12:34:56", 2, 0, 0},
    {"raw_dash", "12-34:5", 2, 0, 0},
};

class PatchDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PatchDecode, AddressAndValue) {
    const DecodeCase& c = GetParam();
    uint32_t address = 0xDEADBEEF;
    uint16_t value = 0xBEEF;
    ASSERT_EQ(PatchDecodeCode(c.text, &address, &value), c.result);
    if (c.result != kPatchCodeValid) return;
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(value, c.value);
}
INSTANTIATE_TEST_SUITE_P(Codes, PatchDecode, testing::ValuesIn(kDecodeCases), TaloCaseNames::CaseName());

std::vector<std::string> gMessages;

// A 4 MB cartridge window holding a 128 KB game, a fresh table and a temporary folder for files.
class PatchFixture : public testing::Test {
  protected:
    void SetUp() override {
        rom_.resize(kRomWindowSize);
        for (uint32_t i = 0; i < kRomWindowSize; ++i)
            rom_[i] = static_cast<uint8_t>(i * 7 + 3);
        RomImage = rom_.data();
        RomSize = 0x20000;
        PatchInit();
        gMessages.clear();
        HostMessages.Show = [](const char* text) { gMessages.emplace_back(text); };
        dir_ = std::filesystem::temp_directory_path() /
               ("talo_patch_" + std::to_string(getpid()) + "_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        PatchRelease();
        RomImage = nullptr;
        HostMessages.Show = nullptr;
        std::filesystem::remove_all(dir_);
    }
    uint16_t Word(uint32_t offset) const { return ReadBe16(&rom_[offset]); }
    static uint16_t Original(uint32_t offset) {
        return static_cast<uint16_t>((static_cast<uint8_t>(offset * 7 + 3) << 8) |
                                     static_cast<uint8_t>((offset + 1) * 7 + 3));
    }
    PatchCode* AddEnabled(const char* code, const char* description = "") {
        PatchCode* r = PatchAddCode(code, description);
        if (r) r->Enabled = 1;
        return r;
    }
    std::string PathOf(const char* name) const { return (dir_ / name).string(); }
    void WriteFile(const std::string& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::vector<uint8_t> rom_;
    std::filesystem::path dir_;
};

TEST_F(PatchFixture, AddKeepsTheWordFoundAndComesInDisabled) {
    PatchCode* r = PatchAddCode("1001:BEEF", "lives");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Address, 0x1000); // an odd address names its word
    EXPECT_EQ(r->Value, 0xBEEF);
    EXPECT_EQ(r->SavedWord, Original(0x1000));
    EXPECT_EQ(r->Enabled, 0);
    EXPECT_STREQ(r->Description, "lives");
    EXPECT_EQ(PatchTable[1].Address, kPatchEndMark);

    EXPECT_STREQ(PatchAddCode("abcd-efgh", "")->Description, "abcd-efgh"); // the code as typed
    const std::string longText(100, 'd');
    EXPECT_EQ(std::strlen(PatchAddCode("2:0", longText.c_str())->Description), 63u);
    EXPECT_STREQ(PatchAddCode("4:0", "two\nlines")->Description, "two"); // one line in the file
    EXPECT_EQ(PatchAddCode("ABCD-EFGI", "bad"), nullptr);
    EXPECT_EQ(PatchCodeCount(), 4);
}

TEST_F(PatchFixture, ApplyWritesEnabledCodesHighByteFirstAndRemoveRestores) {
    AddEnabled("1000:BEEF");
    AddEnabled("2001:1234");   // odd: the word at 2000
    AddEnabled("7FFFFF:CAFE"); // above 4 MB: the window's last word
    AddEnabled("100000:5555"); // past the game, inside the window
    PatchAddCode("3000:FFFF", "disabled")->Enabled = 0;
    PatchApplyAll();
    EXPECT_EQ(PatchesApplied, 1);
    EXPECT_EQ(rom_[0x1000], 0xBE);
    EXPECT_EQ(rom_[0x1001], 0xEF);
    EXPECT_EQ(Word(0x2000), 0x1234);
    EXPECT_EQ(Word(0x3FFFFE), 0xCAFE);
    EXPECT_EQ(Word(0x100000), 0x5555);
    EXPECT_EQ(Word(0x3000), Original(0x3000));
    EXPECT_EQ(rom_[0x0FFF], static_cast<uint8_t>(0x0FFF * 7 + 3));
    EXPECT_EQ(rom_[0x1002], static_cast<uint8_t>(0x1002 * 7 + 3));

    PatchRemoveAll();
    EXPECT_EQ(PatchesApplied, 0);
    for (uint32_t a : {0x1000u, 0x2000u, 0x3000u, 0x100000u, 0x3FFFFEu})
        EXPECT_EQ(Word(a), Original(a)) << a;
}

TEST_F(PatchFixture, LaterCodeOnTheSameWordWinsAndRemoveRestoresTheFirstWord) {
    AddEnabled("1000:1111");
    AddEnabled("1001:2222");
    PatchApplyAll();
    EXPECT_EQ(Word(0x1000), 0x2222);
    PatchRemoveAll();
    EXPECT_EQ(Word(0x1000), Original(0x1000));
}

TEST_F(PatchFixture, ApplyTwiceWritesOnceAndRemoveWithoutApplyChangesNothing) {
    PatchCode* r = AddEnabled("1000:1111");
    PatchRemoveAll();
    EXPECT_EQ(Word(0x1000), Original(0x1000));
    PatchApplyAll();
    r->Value = 0x2222;
    PatchApplyAll();
    EXPECT_EQ(Word(0x1000), 0x1111);
    PatchClearAll();
    EXPECT_EQ(Word(0x1000), Original(0x1000));
    EXPECT_EQ(PatchCodeCount(), 0);
}

TEST_F(PatchFixture, ListHoldsAtMost1024CodesAndDeleteKeepsItPacked) {
    for (int i = 0; i < kPatchMaxCodes; ++i) {
        const std::string code = std::to_string(2 * i) + ":" + std::to_string(i);
        ASSERT_NE(PatchAddCode(code.c_str(), ""), nullptr) << i;
    }
    EXPECT_EQ(PatchAddCode("0:0", ""), nullptr);
    EXPECT_EQ(PatchTable[kPatchMaxCodes].Address, kPatchEndMark);

    const int32_t third = PatchTable[2].Address;
    PatchDeleteCode(&PatchTable[1]);
    EXPECT_EQ(PatchCodeCount(), kPatchMaxCodes - 1);
    EXPECT_EQ(PatchTable[1].Address, third);
    EXPECT_EQ(PatchTable[kPatchMaxCodes - 1].Address, kPatchEndMark);
    EXPECT_NE(PatchAddCode("0:0", "again"), nullptr);

    PatchDeleteCode(&PatchTable[kPatchMaxCodes]); // the end mark is no code
    PatchDeleteCode(PatchTable - 1);
    EXPECT_EQ(PatchCodeCount(), kPatchMaxCodes);
}

TEST_F(PatchFixture, NothingHappensWithoutTableOrCartridge) {
    RomImage = nullptr;
    EXPECT_EQ(PatchAddCode("1000:1111", ""), nullptr);
    PatchApplyAll();
    EXPECT_EQ(PatchesApplied, 0);
    RomImage = rom_.data();

    const std::string path = PathOf("game.pat");
    WriteFile(path, "001000:1111\tx\n");
    PatchRelease();
    EXPECT_EQ(PatchAddCode("1000:1111", ""), nullptr);
    PatchLoadFile(path.c_str());
    PatchApplyAll();
    PatchRemoveAll();
    PatchClearAll();
    PatchSaveFile(PathOf("other.pat").c_str());
    EXPECT_EQ(PatchCodeCount(), 0);
    EXPECT_EQ(Word(0x1000), Original(0x1000));
    EXPECT_FALSE(std::filesystem::exists(PathOf("other.pat")));
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(PatchFixture, SavedFileHoldsRawCodesAndLoadsBackDisabled) {
    AddEnabled("ABCD-EFGH", "from the genie");
    AddEnabled("9AAA-AAAA");
    PatchAddCode("1:2", "raw\twith tab");
    const std::string path = PathOf("game.pat");
    PatchSaveFile(path.c_str());
    EXPECT_EQ(ReadFile(path), "3244C6:8200\tfrom the genie\n"
                              "000000:00F8\t9AAA-AAAA\n"
                              "000000:0002\traw\twith tab\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(gMessages, std::vector<std::string>{"GameGenie Codes Saved"});

    PatchClearAll();
    PatchLoadFile(path.c_str());
    ASSERT_EQ(PatchCodeCount(), 3);
    EXPECT_EQ(PatchTable[0].Address, 0x3244C6);
    EXPECT_EQ(PatchTable[0].Value, 0x8200);
    EXPECT_EQ(PatchTable[0].SavedWord, Original(0x3244C6));
    EXPECT_STREQ(PatchTable[0].Description, "from the genie");
    EXPECT_EQ(PatchTable[1].Value, 0x00F8);
    EXPECT_STREQ(PatchTable[2].Description, "raw\twith tab");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PatchTable[i].Enabled, 0);
    EXPECT_EQ(gMessages.back(), "GameGenie Codes Loaded");
}

TEST_F(PatchFixture, MalformedLinesAreSkipped) {
    const std::string path = PathOf("game.pat");
    std::string text;
    text += "012345:ABCD\tlow bit dropped\n";
    text += " 001000:1111\tleading space\n";
    text += "\t001000:1111\tleading tab\n";
    text += "\n";
    text += "\r\n";
    text += "12G4:0000\tbad raw\n";
    text += "ABCD-EFGI\tbad genie\n";
    text += "ABCD-EFGH \t  spaces before the description  \n";
    text += "000010:0001\r\n";                              // Windows line end, no description
    text += "ABCDEFGH-ABCDEFGHJ-rest\n";                    // code cut at 14 characters
    text += std::string(255, 'I') + "000020:0002\tsplit\n"; // the rest of a long line is a line
    text += "000030:0003\t" + std::string(100, 'd') + "\n"; // description cut at 63
    text += std::string("\xFF\x01\x00\x80:00\n", 8);        // bytes that are no code
    text += "000040:0004\tlast line without a line end";
    WriteFile(path, text);
    AddEnabled("1000:1111", "replaced by the file");
    PatchApplyAll();

    PatchLoadFile(path.c_str());
    EXPECT_EQ(Word(0x1000), Original(0x1000)); // the old list's patch is gone from the image
    struct Expected {
        int32_t address;
        uint16_t value;
        const char* description;
    };
    const std::string longDescription(63, 'd');
    const Expected expected[] = {
        {0x012344, 0xABCD, "low bit dropped"},
        {0x3244C6, 0x8200, "spaces before the description  "},
        {0x000010, 0x0001, ""},
        {0x3244C6, 0x8200, "FGHJ-rest"},
        {0x000020, 0x0002, "split"},
        {0x000030, 0x0003, longDescription.c_str()},
        {0x000040, 0x0004, "last line without a line end"},
    };
    ASSERT_EQ(PatchCodeCount(), static_cast<int>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(PatchTable[i].Address, expected[i].address) << i;
        EXPECT_EQ(PatchTable[i].Value, expected[i].value) << i;
        EXPECT_EQ(PatchTable[i].Enabled, 0) << i;
        EXPECT_STREQ(PatchTable[i].Description, expected[i].description) << i;
    }
}

TEST_F(PatchFixture, LoadStopsAt1024CodesAndAMissingFileChangesNothing) {
    PatchAddCode("1000:1111", "kept");
    PatchLoadFile(PathOf("missing.pat").c_str());
    EXPECT_EQ(PatchCodeCount(), 1);
    EXPECT_TRUE(gMessages.empty());

    std::string text;
    for (int i = 0; i < kPatchMaxCodes + 10; ++i)
        text += "000002:0001\tcode\n";
    const std::string path = PathOf("many.pat");
    WriteFile(path, text);
    PatchLoadFile(path.c_str());
    EXPECT_EQ(PatchCodeCount(), kPatchMaxCodes);
    EXPECT_EQ(PatchTable[kPatchMaxCodes].Address, kPatchEndMark);
}

TEST_F(PatchFixture, AFileThatCannotBeReadWholeChangesNothing) {
    static int boxes;
    boxes = 0;
    HostDialogs.MessageBox = [](const char*, const char*) { ++boxes; };
    PatchAddCode("1000:1111", "kept");
    const std::string path = PathOf("folder.pat");
    std::filesystem::create_directories(path); // opens, but every read fails
    PatchLoadFile(path.c_str());
    HostDialogs.MessageBox = nullptr;
    EXPECT_EQ(boxes, 1);
    ASSERT_EQ(PatchCodeCount(), 1) << "the list is not cut short";
    EXPECT_STREQ(PatchTable[0].Description, "kept");
    std::filesystem::remove_all(path);
}

TEST_F(PatchFixture, AnEmptyListOrAFailedSaveLeavesTheOldFile) {
    const std::string path = PathOf("game.pat");
    WriteFile(path, "001000:1111\tkept\n");
    PatchSaveFile(path.c_str()); // nothing in the list: the codes come back with the next load
    EXPECT_EQ(ReadFile(path), "001000:1111\tkept\n");

    PatchAddCode("2000:2222", "new");
    std::filesystem::create_directory(path + ".tmp"); // the temporary file cannot be made
    PatchSaveFile(path.c_str());
    EXPECT_EQ(ReadFile(path), "001000:1111\tkept\n");
    std::filesystem::remove(path + ".tmp");

    const std::string folder = PathOf("folder.pat"); // a folder in the way of the finished file
    std::filesystem::create_directories(folder + "/inside");
    PatchSaveFile(folder.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(std::filesystem::exists(folder + ".tmp"));
    // Codes written but not put in place are reported; a file that cannot even be created is not.
    EXPECT_EQ(gMessages, std::vector<std::string>{"ERROR Saving GameGenie Codes"});
    gMessages.clear();

    PatchSaveFile(PathOf("no/such/folder/game.pat").c_str());
    EXPECT_TRUE(gMessages.empty());
}

} // namespace
