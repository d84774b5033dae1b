// Battery-RAM and RAM-cartridge files: naming, the saved range, empty and unreadable files, saves that
// keep the old file on failure, the Sega CD backup-RAM format and the RAM-cartridge commands.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "common/media_settings.h"
#include "common/shared_state.h"
#include "genesis/gen_cart_save.h"
#include "media/battery_ram_files.h"
#include "media/rom_load.h"
#include "tests/media/media_load_support.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

class SramTest : public MediaLoadTest {
  protected:
    // A Genesis game outside the EEPROM table, loaded from game.bin.
    void LoadGame() { LoadGenesis(Write("game.bin", MakeGenesisImage(65536, 30))); }
    // The save file takes the ROM's name with the extension .srm, so this path must change
    // together with the game.bin that LoadGame writes.
    std::string SrmPath() const { return Path("game.srm"); }
};

// One highest touched offset and the file length a save should give for it.
struct RangeCase {
    const char* name;
    uint32_t end;      // highest offset the game touched
    size_t fileLength; // 0: no file
};
// The end offset is inclusive, so a file holds end + 1 bytes: 0x3FFF gives 0x4000. An end of 0
// cannot tell an untouched memory from one where only offset 0 was used, so both rows expect no
// file. 0x12345 lies past the 64 KB memory and is cut to 0x10000 bytes.
const RangeCase kRangeCases[] = {
    {"untouched_gets_no_file", 0, 0},    {"offset_0_only_gets_no_file", 0, 0},
    {"offsets_to_3fff", 0x3FFF, 0x4000}, {"two_bytes", 1, 2},
    {"whole_memory", 0xFFFF, 0x10000},   {"range_past_memory_is_cut", 0x12345, 0x10000},
};

class SramRangeTest : public SramTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(SramRangeTest, FileLengthAndReload) {
    const RangeCase& c = GetParam();
    LoadGame();
    // The pattern makes neighbouring bytes differ, so a shifted save or load shows up. Offset 1
    // holds 1 * 7 + 1 = 8, the value looked for after the reload.
    for (uint32_t i = 0; i < kBatteryRamSize; ++i)
        BatteryRam[i] = static_cast<uint8_t>(i * 7 + 1);
    BatteryRamRange.End = c.end;
    SramSave();
    if (c.fileLength == 0) {
        EXPECT_FALSE(Exists(SrmPath()));
        return;
    }
    const Bytes saved = Read(SrmPath());
    ASSERT_EQ(saved.size(), c.fileLength);
    EXPECT_EQ(std::memcmp(saved.data(), BatteryRam, saved.size()), 0);
    EXPECT_EQ(messages.back(), "Saved Genesis SRAM");
    EXPECT_FALSE(Exists(SrmPath() + ".tmp"));

    // Loading again clears the memory and reads the file just written, so the range now comes from
    // the file's length: 0x4000 bytes give an end of 0x3FFF.
    LoadGame();
    EXPECT_EQ(BatteryRamRange.Start, 0u);
    EXPECT_EQ(BatteryRamRange.End, c.fileLength - 1);
    EXPECT_EQ(BatteryRam[1], 8);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Loaded Genesis SRAM"), messages.end());
}

INSTANTIATE_TEST_SUITE_P(Ranges, SramRangeTest, testing::ValuesIn(kRangeCases), TaloCaseNames::CaseName());

TEST_F(SramTest, NewGameStartsClearedAndAnEmptyFileIsNoFile) {
    // A fill other than zero proves that loading a game clears the memory, since the empty file
    // supplies no bytes.
    std::memset(BatteryRam, 0xAA, sizeof BatteryRam);
    Write("game.srm", {});
    LoadGame();
    EXPECT_EQ(BatteryRam[0], 0) << "never the last game's bytes";
    EXPECT_EQ(BatteryRam[0xFFFF], 0);
    // Length minus one would wrap for an empty file in unsigned arithmetic, so the end has to stay
    // 0.
    EXPECT_EQ(BatteryRamRange.End, 0u) << "the range does not wrap";
    for (const auto& m : messages)
        EXPECT_EQ(m.find("Loaded"), std::string::npos);
    // An empty file does not block later saves: an end of 0x10 writes offsets 0 to 0x10, which is
    // 0x11 bytes.
    BatteryRamRange.End = 0x10;
    SramSave();
    EXPECT_EQ(Read(SrmPath()).size(), 0x11u);
}

TEST_F(SramTest, CountryNamesTheConsole) {
    Write("game.srm", Bytes(4, 1));
    // The country is set before loading because the message is built during the load. It is shared
    // state, so it goes back to 0 before the check.
    CurrentCountry = 1;
    LoadGame();
    CurrentCountry = 0;
    EXPECT_EQ(messages.front(), "Loaded MegaDrive SRAM");
}

TEST_F(SramTest, EepromGameKeepsTheDeviceRange) {
    LoadGame();
    // The test image is not in the EEPROM table, so the device is switched on by hand after the
    // load, and off again at the end because the flag is shared.
    CartEepromState.Present = 1;
    // The device holds 128 bytes. The 300-byte file would otherwise move the end to 299, and the
    // next save would write 300 bytes.
    BatteryRamRange = {0, 127};
    Write("game.srm", Bytes(300, 9));
    SramLoad();
    EXPECT_EQ(BatteryRamRange.End, 127u);
    SramSave();
    EXPECT_EQ(Read(SrmPath()).size(), 128u) << "always the device's size";
    CartEepromState.Present = 0;
}

// A file longer than the save memory was read only as far as the memory goes; the save writes the
// memory over its start and keeps the rest of the file as it was.
TEST_F(SramTest, AFileLongerThanTheMemoryKeepsItsBytesBeyondIt) {
    Bytes file(1 << 20);
    // i * 13 alone repeats every 256 bytes, which would make all 64 KB blocks alike. Adding the
    // block number tells them apart: offset 0 holds 0 and offset 65536 holds 1.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i * 13 + i / 65536);
    Write("game.srm", file);
    LoadGame();
    ASSERT_EQ(BatteryRamRange.End, kBatteryRamSize - 1);
    EXPECT_EQ(std::memcmp(BatteryRam, file.data(), kBatteryRamSize), 0);
    // Changing the first and last byte of the memory shows that the save really writes its whole
    // length, and does not just leave the old file in place.
    BatteryRam[0] ^= 0xFF;
    BatteryRam[kBatteryRamSize - 1] ^= 0xFF;
    SramSave();
    EXPECT_EQ(messages.back(), "Saved Genesis SRAM");
    const Bytes saved = Read(SrmPath());
    ASSERT_EQ(saved.size(), file.size());
    EXPECT_EQ(std::memcmp(saved.data(), BatteryRam, kBatteryRamSize), 0);
    EXPECT_TRUE(std::equal(saved.begin() + kBatteryRamSize, saved.end(), file.begin() + kBatteryRamSize));
    EXPECT_FALSE(Exists(SrmPath() + ".tmp"));
}

TEST_F(SramTest, UnreadableSaveIsNotLoadedNorOverwritten) {
    std::filesystem::create_directories(SrmPath()); // opens, but every read fails
    std::memset(BatteryRam, 0x33, sizeof BatteryRam);
    LoadGame();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR Loading SRAM");
    EXPECT_EQ(BatteryRam[5], 0);
    // This range would normally ask for a 101-byte file, but after the failed read the save must
    // leave the path alone.
    BatteryRamRange.End = 100;
    SramSave();
    EXPECT_TRUE(std::filesystem::is_directory(SrmPath()));
}

TEST_F(SramTest, FailedSaveKeepsTheOldFile) {
    Write("game.srm", Bytes(16, 0x77));
    LoadGame();
    std::filesystem::create_directories(SrmPath() + ".tmp"); // the temporary file cannot be made
    BatteryRam[0] = 0x01;
    // A successful save would be 256 bytes long, so the old 16 bytes of 0x77 differ from it in
    // both length and content.
    BatteryRamRange.End = 0xFF;
    SramSave();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR Saving SRAM");
    EXPECT_EQ(Read(SrmPath()), Bytes(16, 0x77));
    for (const auto& m : messages)
        EXPECT_EQ(m.find("Saved"), std::string::npos);
}

TEST_F(SramTest, PathThatDoesNotFitIsRefused) {
    std::string folder = folder_ + "/";
    // The folder becomes 251 characters, and the 9 of "/game.srm" make 260 before the terminating
    // zero. The test folder itself must be shorter than 251, or the unsigned subtraction wraps.
    folder.append(251 - folder.size(), 'f'); // with "/game.srm" one byte too long
    std::snprintf(SRMFiles, sizeof SRMFiles, "%s", folder.c_str());
    LoadGame();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].caption, "Save File Name Too Long");
    // An empty path is how a refused name is remembered; the save below then does nothing and
    // shows no second box.
    EXPECT_EQ(BatteryRamFile.Path[0], '\0');
    BatteryRamRange.End = 10;
    SramSave(); // nothing named, nothing written
    EXPECT_EQ(boxes.size(), 1u);
}

// ---- the Sega CD
// -------------------------------------------------------------------------------------------------
TEST(BramFormatTest, InternalFooter) {
    // The fill is neither zero nor a footer value, so every byte checked below must have been
    // written by the format.
    std::memset(BatteryRam, 0xEE, kBramInternalSize);
    BramFormat(0);
    Bytes expected(64, 0);
    std::memset(expected.data(), '_', 11);
    expected[0x0F] = 0x40;
    // The free-block count is a big-endian 16-bit number stored four times from 0x10 to 0x17. Here
    // it is 0x007D, or 125, so only the odd offsets are set.
    for (int i = 0; i < 4; ++i)
        expected[0x11 + 2 * i] = 0x7D;
    std::memcpy(expected.data() + 0x20, "SEGA_CD_ROM", 11);
    expected[0x2C] = 1;
    std::memcpy(expected.data() + 0x30, "RAM_CARTRIDGE___", 16);
    EXPECT_EQ(Bytes(BatteryRam + kBramInternalSize - 64, BatteryRam + kBramInternalSize), expected);
    EXPECT_EQ(BatteryRam[0], 0);
    EXPECT_EQ(BatteryRam[kBramInternalSize - 65], 0);
}

TEST(BramFormatTest, CartridgeFreeBlocksBySize) {
    // Each count is the size in 64-byte blocks less 3: 8192 / 64 - 3 = 125, and 65536 / 64 - 3 =
    // 1021.
    const uint16_t kFree[4] = {125, 253, 509, 1021};
    for (uint8_t index = 0; index < 4; ++index) {
        BramCartridgeSize = index;
        BramFormat(1);
        const uint32_t size = 8192u << index;
        // The high byte is read from the first copy of the count and the low byte from the last,
        // so both ends of the repeated field are covered. For 1021 they are 0x03 and 0xFD.
        EXPECT_EQ(BramCartridge[size - 64 + 0x10] << 8 | BramCartridge[size - 64 + 0x17], kFree[index]);
        EXPECT_EQ(std::memcmp(BramCartridge + size - 0x10, "RAM_CARTRIDGE___", 16), 0);
    }
    BramCartridgeSize = kBramNoSize;
    BramCartridge[0] = 0x42;
    BramFormat(1);
    EXPECT_EQ(BramCartridge[0], 0x42) << "no size, no format";
}

class RamCartTest : public MediaLoadTest {
  protected:
    // Sets up the shared state by hand instead of loading a disc. The internal file is named but
    // not created, which the missing-file test at the end relies on.
    void StartSegaCd() {
        CurrentMachine = MachineKind::SegaCd;
        BatteryRamFile.Owner = MachineKind::SegaCd;
        std::snprintf(BatteryRamFile.Path, sizeof BatteryRamFile.Path, "%s", Path("internal_u.brm").c_str());
        BramFormat(0);
    }
};

struct CartSizeCase {
    const char* name;
    size_t length;
    uint8_t index;
    size_t saved;
};
// The index picks the smallest of 8, 16, 32 and 64 KB that holds the file, so 8193 bytes need
// index 1 and are saved back as 16384. Past 64 KB the index stays 3 and the file keeps its length;
// an empty file counts as 8 KB.
const CartSizeCase kCartSizeCases[] = {
    {"8k", 8192, 0, 8192},
    {"just_over_8k", 8193, 1, 16384},
    {"20000_bytes", 20000, 2, 32768},
    {"64k", 65536, 3, 65536},
    {"longer_than_64k_keeps_the_rest", 70000, 3, 70000},
    {"empty", 0, 0, 8192},
};
class RamCartSizeTest : public RamCartTest, public testing::WithParamInterface<CartSizeCase> {};
TEST_P(RamCartSizeTest, SizeIndexFromTheFileAndSavedBack) {
    const CartSizeCase& c = GetParam();
    StartSegaCd();
    chosenPath = Write("cart.brm", Bytes(c.length, 0x5A));
    ASSERT_EQ(SramLoadRamCart(), 1);
    EXPECT_EQ(BramCartridgeSize, c.index);
    // One save writes both the internal memory and the cartridge, the cartridge last, so its
    // message is the final one.
    SramSave();
    EXPECT_EQ(Read(chosenPath).size(), c.saved);
    EXPECT_EQ(Read(Path("internal_u.brm")).size(), 8192u);
    EXPECT_EQ(messages.back(), "Saved SegaCD Cartridge RAM");
}
INSTANTIATE_TEST_SUITE_P(Sizes, RamCartSizeTest, testing::ValuesIn(kCartSizeCases),
                         TaloCaseNames::CaseName());

TEST_F(RamCartTest, LoadingWhileAGenesisRunsReadsTheGenesisFile) {
    Write("game.srm", Bytes(32, 3));
    LoadGenesis(Write("game.bin", MakeGenesisImage(65536, 31)));
    // Drops the messages of the game load, so that the two counted below come from the command
    // alone.
    messages.clear();
    chosenPath = Write("cart.brm", Bytes(20000, 1));
    ASSERT_EQ(SramLoadRamCart(), 1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Saved Genesis SRAM");
    EXPECT_EQ(messages[1], "Loaded Genesis SRAM");
    EXPECT_EQ(BramCartridgeSize, kBramNoSize) << "no cartridge read";
}

TEST_F(RamCartTest, NewCartridgeIsFormattedAtTheChosenSize) {
    StartSegaCd();
    // The option is the size index: 8192 << 2 is 32768 bytes. The command writes the file itself,
    // with no separate save.
    chosenOption = 2;
    chosenPath = Path("new.brm");
    SramNewRamCart();
    EXPECT_EQ(BramCartridgeSize, 2);
    const Bytes file = Read(chosenPath);
    ASSERT_EQ(file.size(), 32768u);
    EXPECT_EQ(file[32768 - 64 + 0x11], 509 & 0xFF);
    EXPECT_EQ(std::string(BramCartridgePath), chosenPath);
}

TEST_F(RamCartTest, CancelledChoosersChangeNothing) {
    StartSegaCd();
    BramCartridgeSize = 1;
    std::snprintf(BramCartridgePath, sizeof BramCartridgePath, "%s", Path("old.brm").c_str());
    BramCartridge[0] = 0x99;
    chosenOption = -1; // the size chooser cancelled
    SramNewRamCart();
    // The size is already picked when the file chooser is cancelled, so it must not take effect
    // before a path is known.
    chosenOption = 3; // a size, then the file chooser cancelled
    chosenPath.clear();
    SramNewRamCart();
    EXPECT_EQ(BramCartridgeSize, 1);
    EXPECT_EQ(BramCartridge[0], 0x99);
    EXPECT_EQ(std::string(BramCartridgePath), Path("old.brm"));
    EXPECT_EQ(SramLoadRamCart(), 0);
}

TEST_F(RamCartTest, MissingInternalFileLoadsNoCartridgeEither) {
    StartSegaCd();
    // The cartridge file exists and is named, so only the absent internal file can be what stops
    // it from loading.
    Write("cart.brm", Bytes(8192, 4));
    std::snprintf(BramCartridgePath, sizeof BramCartridgePath, "%s", Path("cart.brm").c_str());
    SramLoad();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(BramCartridgeSize, kBramNoSize);
}

} // namespace
