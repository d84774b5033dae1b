// The ZIP reader: member selection and extraction from a file and from the stored archive, and a
// table of malformed archives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "archive/built_in_archive.h"
#include "archive/zip_reader.h"
#include "zip_test_support.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

const Bytes kGame = Pattern(100000, 11, false); // deflates to more than one 64 KB input chunk
const Bytes kOtherGame = Pattern(4000, 12, true);
const Bytes kReadme = Pattern(3000, 13, true);
const Bytes kStatic = Pattern(32640, 14, false);
const Bytes kAfter = Pattern(5000, 15, true);
const std::string kLongName = std::string(296, 'x') + ".gg";

// The order matters: the first game.bin must win over the second, and packed.sms stands before
// after.sms so that a search by extension has to go on past a member it cannot use.
std::vector<ZipMember> SelectionMembers() {
    return {
        {"dir/", {}, 0},
        {"empty.smd", {}, 0},
        {"secret.md", kReadme, 0, 1}, // encrypted
        {"packed.sms", kReadme, 12},  // bzip2
        {"readme.txt", kReadme, 0},
        {"roms/Game.BIN", kGame, 8},
        {"other\\game.bin", kOtherGame, 8},
        {"desc.gen", kReadme, 8, 0, true},
        {kLongName, kReadme, 0},
        {"after.sms", kAfter, 8},
        {"STATIC_8.raw", kStatic, 8},
    };
}

// The same archive read from memory (the stored archive) and from a file.
class ZipSelection : public testing::TestWithParam<bool> {
  protected:
    // The parameter is true for the stored archive and false for a file. The comment after the end
    // record keeps that record from being the archive's last bytes, so the reader has to search
    // back for it.
    void SetUp() override {
        const Bytes bytes = BuildZip(SelectionMembers(), "an archive comment after the end record").bytes;
        if (GetParam()) {
            UseAsBuiltInArchive(bytes);
        } else {
            path_ = WriteTempArchive("selection.zip", bytes);
        }
    }
    void TearDown() override {
        // The path stays empty in the memory runs, which leave no file to remove.
        if (!path_.empty()) std::remove(path_.c_str());
    }
    // A null path selects the stored archive in the Zip functions.
    const char* Archive() const { return GetParam() ? nullptr : path_.c_str(); }
    std::string path_;
};

TEST_P(ZipSelection, FindsMembersByBaseNameAndExtension) {
    EXPECT_EQ(ZipFindEntry("game.bin", Archive()), kGame.size()); // first of two, folder ignored
    // Both kinds of slash end a folder name, and letter case is ignored.
    EXPECT_EQ(ZipEntrySize("C:\\roms/GAME.bin", Archive()), kGame.size());
    EXPECT_EQ(ZipFindEntry("README.TXT", Archive()), kReadme.size());
    // Names are kept up to 259 characters. The full name has 299, so only its cut form is found,
    // and its .gg extension is lost, as the checks below show.
    EXPECT_EQ(ZipFindEntry(kLongName.substr(0, 259).c_str(), Archive()), kReadme.size());
    char name[ZipNameBufferSize] = "untouched";
    EXPECT_EQ(ZipFindByExtension(".bin", Archive(), name), 1);
    EXPECT_STREQ(name, "Game.BIN");
    EXPECT_EQ(ZipFindByExtension(".SMS", Archive(), name), 1); // packed.sms is invisible
    EXPECT_STREQ(name, "after.sms");

    // Invisible: directories, empty files, encrypted and unknown methods; the cut long name.
    std::strcpy(name, "untouched");
    for (const char* missing :
         {"dir/", "empty.smd", "secret.md", "packed.sms", "nothing.bin", kLongName.c_str()})
        EXPECT_EQ(ZipFindEntry(missing, Archive()), 0u) << missing;
    for (const char* ext : {".smd", ".md", ".gg", ".zip"})
        EXPECT_EQ(ZipFindByExtension(ext, Archive(), name), 0) << ext;
    // A search that finds nothing must leave the caller's buffer alone.
    EXPECT_STREQ(name, "untouched");
}

TEST_P(ZipSelection, ExtractsCheckedMembers) {
    const std::pair<const char*, const Bytes*> members[] = {{"readme.txt", &kReadme},
                                                            {"roms\\GAME.BIN", &kGame},
                                                            {"after.sms", &kAfter},
                                                            {"STATIC_8.RAW", &kStatic}};
    for (auto [name, data] : members) {
        SCOPED_TRACE(name);
        // Exactly the member's size, so that extraction must succeed without any spare room.
        Bytes into(data->size());
        EXPECT_EQ(ZipExtractInto(name, Archive(), into.data(), static_cast<uint32_t>(into.size())),
                  static_cast<int>(data->size()));
        EXPECT_EQ(into, *data);
        // ZipLoadEntry allocates the block and the caller releases it with free.
        uint8_t* block = ZipLoadEntry(name, Archive());
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(0, std::memcmp(block, data->data(), data->size()));
        std::free(block);
        // One byte short of room: not written past, and a failure.
        Bytes small(data->size() - 1);
        EXPECT_EQ(ZipExtractInto(name, Archive(), small.data(), static_cast<uint32_t>(small.size())), 0);
    }
    // Written with a trailing data descriptor: zero CRC and sizes in the local header.
    EXPECT_EQ(ZipFindEntry("desc.gen", Archive()), kReadme.size());
    // The search takes the size from the directory and finds the member, but loading relies on the
    // local header, where the sizes are zero, and so fails.
    EXPECT_EQ(ZipLoadEntry("desc.gen", Archive()), nullptr);
    EXPECT_EQ(ZipLoadEntry("empty.smd", Archive()), nullptr);
    EXPECT_EQ(ZipLoadEntry("nothing.bin", Archive()), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Sources, ZipSelection, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "memory" : "file"; });

TEST(ZipSource, MemoryReadsStopAtTheEndAndSeeksClamp) {
    UseAsBuiltInArchive({1, 2, 3, 4, 5});
    ZipArchiveSourceRecord* s = ZipFileOpen(nullptr, "rb");
    ASSERT_NE(s, nullptr);
    uint8_t buffer[8] = {};
    // Two bytes are left after this seek, so the read of eight below returns 2 and the next one 0.
    ZipFileSeek(s, 3, SEEK_SET);
    EXPECT_EQ(ZipFileRead(buffer, 1, 8, s), 2u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(ZipFileRead(buffer, 1, 8, s), 0u);
    // From position 5 this would land at -5 and is held at 0; the seek past the end below is held
    // at 5.
    ZipFileSeek(s, -10, SEEK_CUR);
    EXPECT_EQ(ZipFileTell(s), 0);
    ZipFileSeek(s, 10, SEEK_END);
    EXPECT_EQ(ZipFileTell(s), 5);
    ZipFileSeek(s, 2, SEEK_SET);
    ZipFileSeek(s, 1, 7); // unknown origin: position kept
    EXPECT_EQ(ZipFileTell(s), 2);
    ZipFileClose(s);
    // Closing also clears the flag that marks the source as memory.
    EXPECT_FALSE(ZipArchiveSource.MemoryFlag);
}

TEST(ZipArchive, WholeArchiveFailures) {
    BuiltInArchive = {};
    // On failure ZipFindEntry returns a small code instead of a size: 3 when no end record is
    // found, 2 when the file cannot be opened. Only ZipFoundEntry.Archive tells such a code from a
    // real size of 2 or 3.
    EXPECT_EQ(ZipFindEntry("a.bin", nullptr), 3u); // no stored archive linked in
    EXPECT_EQ(ZipFindEntry("a.bin", "/nonexistent/archive.zip"), 2u);
    EXPECT_EQ(ZipFoundEntry.Archive, ZipArchiveState::NotOpened);
    char name[ZipNameBufferSize] = "untouched";
    EXPECT_EQ(ZipFindByExtension(".bin", "/nonexistent/archive.zip", name), 0);
    EXPECT_EQ(ZipLoadEntry("a.bin", "/nonexistent/archive.zip"), nullptr);

    UseAsBuiltInArchive(BuildZip({}).bytes); // only an empty end record
    // An archive without entries is valid, so the result is a plain "not found" 0 and not the 3 of
    // a missing end record.
    EXPECT_EQ(ZipFindEntry("a.bin", nullptr), 0u);
    EXPECT_EQ(ZipFindByExtension(".bin", nullptr, name), 0);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(ZipLoadEntry("a.bin", nullptr), nullptr);
}

// Archive: stored a.bin (5000 random bytes), deflated b.bin (20000 bytes of text).
const Bytes kA = Pattern(5000, 21, false);
const Bytes kB = Pattern(20000, 22, true);

// One way to damage the two-member archive and what must follow. Searching reads only the
// directory while extracting also reads the local header and the data, so damage to those leaves
// found at the member's size but makes extracts false.
struct BadArchive {
    const char* name;
    std::function<void(BuiltZip&)> damage;
    const char* member;
    uint32_t found;          // ZipFindEntry's result
    ZipArchiveState archive; // what that search made of the archive
    bool extracts;
};
constexpr ZipArchiveState kRead = ZipArchiveState::Read, kNoEnd = ZipArchiveState::NoEndRecord,
                          kDamaged = ZipArchiveState::Damaged;

// The damage functions patch header fields at fixed offsets from the positions BuildZip recorded;
// index 0 is a.bin and 1 is b.bin. In a local header the data begin at 30 + 5, after the fixed
// part and the five-letter name.
const BadArchive kBadArchives[] = {
    {"intact_stored", [](BuiltZip&) {}, "a.bin", 5000, kRead, true},
    {"intact_deflated", [](BuiltZip&) {}, "b.bin", 20000, kRead, true},
    {"truncated_to_half", [](BuiltZip& z) { z.bytes.resize(z.bytes.size() / 2); }, "a.bin", 3, kNoEnd, false},
    {"shorter_than_end_record", [](BuiltZip& z) { z.bytes.resize(10); }, "a.bin", 3, kNoEnd, false},
    {"end_record_signature_wrong", [](BuiltZip& z) { Put32(z.bytes, z.endRecord, 0x06054B51); }, "a.bin", 3,
     kNoEnd, false},
    {"no_entries_counted", [](BuiltZip& z) { Put16(z.bytes, z.endRecord + 8, 0); }, "a.bin", 0, kRead, false},
    {"directory_offset_past_end", [](BuiltZip& z) { Put32(z.bytes, z.endRecord + 16, 0x7FFFFFF0); }, "a.bin",
     0, kDamaged, false},
    {"directory_size_and_count_past_end",
     [](BuiltZip& z) {
         // Both values claim more directory than there is, but b.bin is the second entry and is
         // found before the walk gets past the real ones.
         Put32(z.bytes, z.endRecord + 12, 0x10000000);
         Put16(z.bytes, z.endRecord + 8, 500);
     },
     "b.bin", 20000, kRead, true},
    {"directory_ends_inside_a_name",
     [](BuiltZip& z) { Put32(z.bytes, z.endRecord + 12, z.endRecord - z.dirEntries[0] - 2); }, "b.bin", 0,
     kDamaged, false},
    {"name_length_past_directory", [](BuiltZip& z) { Put16(z.bytes, z.dirEntries[1] + 28, 0xFFFF); }, "b.bin",
     0, kDamaged, false},
    {"second_entry_signature_wrong", [](BuiltZip& z) { Put32(z.bytes, z.dirEntries[1], 0); }, "b.bin", 0,
     kDamaged, false},
    {"entries_before_a_wrong_signature_count", [](BuiltZip& z) { Put32(z.bytes, z.dirEntries[1], 0); },
     "a.bin", 5000, kRead, true},
    {"local_offset_past_end", [](BuiltZip& z) { Put32(z.bytes, z.dirEntries[1] + 42, 0x7FFFFFF0); }, "b.bin",
     20000, kRead, false},
    {"local_offset_inside_data", [](BuiltZip& z) { Put32(z.bytes, z.dirEntries[1] + 42, 100); }, "b.bin",
     20000, kRead, false},
    {"local_signature_wrong", [](BuiltZip& z) { Put32(z.bytes, z.localOffsets[1], 0x04034B51); }, "b.bin",
     20000, kRead, false},
    {"local_method_unknown", [](BuiltZip& z) { Put16(z.bytes, z.localOffsets[1] + 8, 12); }, "b.bin", 20000,
     kRead, false},
    {"local_stored_size_beyond_capacity", [](BuiltZip& z) { Put32(z.bytes, z.localOffsets[0] + 22, 6000); },
     "a.bin", 5000, kRead, false},
    {"local_deflated_size_beyond_capacity",
     [](BuiltZip& z) { Put32(z.bytes, z.localOffsets[1] + 22, 30000); }, "b.bin", 20000, kRead, false},
    {"local_size_short_of_directory", [](BuiltZip& z) { Put32(z.bytes, z.localOffsets[1] + 22, 10000); },
     "b.bin", 20000, kRead, false},
    {"local_name_length_past_end", [](BuiltZip& z) { Put16(z.bytes, z.localOffsets[0] + 26, 0xFFFF); },
     "a.bin", 5000, kRead, false},
    {"stored_member_longer_than_archive",
     [](BuiltZip& z) {
         // The local and directory sizes are changed together so that they still agree; the
         // failure then has to come from the data running out.
         Put32(z.bytes, z.localOffsets[0] + 22, 1000000);
         Put32(z.bytes, z.dirEntries[0] + 24, 1000000);
     },
     "a.bin", 1000000, kRead, false},
    {"stored_data_damaged", [](BuiltZip& z) { z.bytes[z.localOffsets[0] + 30 + 5 + 100] ^= 1; }, "a.bin",
     5000, kRead, false},
    {"deflated_crc_wrong", [](BuiltZip& z) { z.bytes[z.localOffsets[1] + 14] ^= 1; }, "b.bin", 20000, kRead,
     false},
    {"deflate_block_type_3", [](BuiltZip& z) { z.bytes[z.localOffsets[1] + 30 + 5] = 0x07; }, "b.bin", 20000,
     kRead, false},
};

class ZipMalformed : public testing::TestWithParam<BadArchive> {};

// Also runs the two intact rows, which show that the archive is good before any damage is done to
// it.
TEST_P(ZipMalformed, FailsCleanly) {
    const BadArchive& c = GetParam();
    // Built anew for each case, so one case's damage cannot reach the next.
    BuiltZip zip = BuildZip({{"a.bin", kA, 0}, {"b.bin", kB, 8}});
    c.damage(zip);
    UseAsBuiltInArchive(zip.bytes);
    const Bytes& data = std::strcmp(c.member, "a.bin") == 0 ? kA : kB;
    EXPECT_EQ(ZipFindEntry(c.member, nullptr), c.found);
    // Checked straight after the search it describes, before the extraction calls do searches of
    // their own.
    EXPECT_EQ(ZipFoundEntry.Archive, c.archive);
    // Extraction into a buffer of exactly the directory's size never writes past it.
    Bytes into(c.found);
    const int extracted = ZipExtractInto(c.member, nullptr, into.data(), c.found);
    uint8_t* block = ZipLoadEntry(c.member, nullptr);
    if (c.extracts) {
        EXPECT_EQ(extracted, static_cast<int>(data.size()));
        EXPECT_EQ(into, data);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(0, std::memcmp(block, data.data(), data.size()));
    } else {
        EXPECT_EQ(extracted, 0);
        EXPECT_EQ(block, nullptr);
    }
    // Does nothing for the null block of a failing row, and releases one that was returned against
    // expectation.
    std::free(block);
}
INSTANTIATE_TEST_SUITE_P(Archives, ZipMalformed, testing::ValuesIn(kBadArchives), TaloCaseNames::CaseName());

// An archive written by Info-ZIP: extra fields in both headers, a directory entry, an empty file.
TEST(ZipArchive, ReadsAnArchiveWrittenByInfoZip) {
    const std::string dir = TempPath("infozip");
    const std::string archive = dir + ".zip";
    const Bytes game = Pattern(70000, 31, true), picture = Pattern(3000, 32, false);
    // Clears what an interrupted earlier run may have left, then makes the folders the files below
    // are written into.
    ASSERT_EQ(std::system(("rm -rf " + dir + " " + archive + " && mkdir -p " + dir + "/roms").c_str()), 0);
    WriteTempArchive("infozip/roms/Sonic.smd", game);
    WriteTempArchive("infozip/picture.raw", picture);
    WriteTempArchive("infozip/empty.bin", {});
    const std::string zip = TALO_ZIP;
    // The first run packs the folder and the empty file with the strongest compression; the second
    // adds the picture to the same archive uncompressed. Both storage methods are thus read back.
    // The command changes into the folder first so that member names are relative to it.
    ASSERT_EQ(std::system(("cd " + dir + " && " + zip + " -q -r -9 " + archive + " roms empty.bin && " + zip +
                           " -q -0 " + archive + " picture.raw")
                              .c_str()),
              0);
    char name[ZipNameBufferSize] = "";
    // The only .bin member is empty, and empty files are not found.
    EXPECT_EQ(ZipFindByExtension(".bin", archive.c_str(), name), 0);
    ASSERT_EQ(ZipFindByExtension(".smd", archive.c_str(), name), 1);
    EXPECT_STREQ(name, "Sonic.smd");
    // The name returned by the extension search is passed on to the size and extraction calls, the
    // way the two kinds of search are meant to combine.
    ASSERT_EQ(ZipEntrySize(name, archive.c_str()), game.size());
    Bytes into(game.size());
    EXPECT_EQ(ZipExtractInto(name, archive.c_str(), into.data(), static_cast<uint32_t>(into.size())),
              static_cast<int>(game.size()));
    EXPECT_EQ(into, game);
    uint8_t* block = ZipLoadEntry("picture.raw", archive.c_str());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(0, std::memcmp(block, picture.data(), picture.size()));
    std::free(block);
    // Not reached when an ASSERT above fails; the next run's first command then does the cleaning.
    EXPECT_EQ(std::system(("rm -rf " + dir + " " + archive).c_str()), 0);
}

} // namespace
