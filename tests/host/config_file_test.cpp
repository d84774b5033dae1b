// The configuration file: defaults, the reader's line and value rules, the checks after reading, and the
// writer's layout and safety.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "host/config_file.h"
#include "host/settings.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// Gives each test its own temporary folder and points ConfigPath into it. The settings are globals
// shared by all tests, so every test starts from ConfigSetDefaults.
class ConfigFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/talo_config_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ConfigSetDefaults();
        // Must follow ConfigSetDefaults, which sets ConfigPath from the current directory. In the
        // other order the tests would read and write Talo.ini there.
        ConfigStoreText(ConfigPath, kConfigPathSize, (folder_ + "/Talo.ini").c_str());
        AspiDriveCount = 1;
    }
    void TearDown() override {
        // The removal is recursive because a test may leave a folder inside this one, as the
        // failed save test does.
        std::string command = "rm -rf '" + folder_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Binary mode keeps carriage returns and form feeds as given. The stream closes on return, so
    // the text is on disk before ConfigLoad opens the file.
    void WriteFile(const std::string& text) {
        std::ofstream out(ConfigPath, std::ios::binary);
        out << text;
    }
    // ConfigLoad works on top of the current values: a setting the text does not name is not put
    // back to its default.
    void Load(const std::string& text) {
        WriteFile(text);
        ConfigLoad();
    }
    // A file that cannot be opened gives an empty string, not a failure.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string folder_;
};

TEST_F(ConfigFileTest, DefaultsFollowTheCurrentDirectory) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    char* const bioses[] = {SMSUSABIOS,  SMSJAPBIOS, SMSEURBIOS, GGBIOS,
                            GenesisBIOS, SCDUSABIOS, SCDJAPBIOS, SCDEURBIOS};
    // Filled beforehand so that the empty strings checked below prove that ConfigSetDefaults
    // clears them.
    for (char* bios : bioses)
        std::strcpy(bios, "/old/bios.bin");
    ConfigSetDefaults();
    // The directory is restored before the checks, so a failed one cannot leave later tests
    // running in a folder that TearDown removes.
    ASSERT_EQ(chdir(previous), 0);
    // No BIOS image is configured at first, for any machine.
    for (const char* bios : bioses)
        EXPECT_STREQ(bios, "");
    EXPECT_EQ(std::string(ConfigPath), folder_ + "/Talo.ini");
    EXPECT_EQ(std::string(LastGenesisROM), folder_ + "/*");
    EXPECT_EQ(std::string(LastSegaCDImage), folder_ + "/*");
    EXPECT_EQ(std::string(SRMFiles), folder_);
    EXPECT_EQ(std::string(WAVFilesPath), folder_ + "/*.wav");
    EXPECT_EQ(std::string(VGMFilesPath), folder_ + "/*.vgm");
    EXPECT_STREQ(DefaultDrive, "X:X:X None");
    EXPECT_EQ(CDReadAhead, 4u);
    EXPECT_EQ(CurrentWaveFormat, 1);
    EXPECT_EQ(CurrentRenderMode, 1);
    const uint8_t keys2[16] = {72, 80, 75, 77, 36, 37, 38, 157, 49, 50, 51, 52, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(Player2Keys, keys2, 16), 0);
    EXPECT_EQ(Player1Keys[0], 200);
    EXPECT_EQ(Player1Buttons[7], 7);
    EXPECT_EQ(BRMPerGame, 1);
}

// The root path already ends in its separator, so adding another before the file name would give
// "//Talo.ini". StateFiles holds the folder itself and stays "/".
TEST_F(ConfigFileTest, DefaultsFromTheRootFolderKeepOneSeparator) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir("/"), 0);
    ConfigSetDefaults();
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_STREQ(ConfigPath, "/Talo.ini");
    EXPECT_STREQ(LastGenesisROM, "/*");
    EXPECT_STREQ(StateFiles, "/");
}

struct ReadAheadCase {
    const char* line;
    uint32_t readAhead;
};
// Google Test finds this through the type's namespace. Without it a failing case would be shown as
// raw bytes, pointer included, instead of its line.
void PrintTo(const ReadAheadCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}
// ConfigFileTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ConfigReadAheadTest : public ConfigFileTest, public testing::WithParamInterface<ReadAheadCase> {};
// Counts go up to the next of 1, 2, 4 and 8, and larger ones come down to 8. The low byte is taken
// first: 259 - 256 = 3 becomes 4, and 300 - 256 = 44 becomes 8. The lower-case key in the first
// row also shows that the case of a key is ignored.
TEST_P(ConfigReadAheadTest, RoundsToASupportedCount) {
    CDReadAhead = 4;
    Load(std::string(GetParam().line) + "\n");
    EXPECT_EQ(CDReadAhead, GetParam().readAhead);
}
INSTANTIATE_TEST_SUITE_P(ConfigFile, ConfigReadAheadTest,
                         testing::Values(ReadAheadCase{"cdreadahead=3", 4}, ReadAheadCase{"CDReadAhead=6", 8},
                                         ReadAheadCase{"CDReadAhead=0", 1}, ReadAheadCase{"CDReadAhead=2", 2},
                                         ReadAheadCase{"CDReadAhead=1", 1}, ReadAheadCase{"CDReadAhead=4", 4},
                                         // the file holds the low byte of the count
                                         ReadAheadCase{"CDReadAhead=259", 4},
                                         ReadAheadCase{"CDReadAhead=300", 8}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "CDReadAhead=6" becomes CDReadAhead_6.
                             std::string name = info.param.line;
                             for (char& c : name)
                                 if (c == '=') c = '_';
                             return name;
                         });

TEST_F(ConfigFileTest, ByteListsFillFromTheFirstByteAndStopAtTheirSize) {
    // Two values leave the other fourteen key bytes at their defaults, and twenty stop after
    // sixteen. 4294967297 is 2^32 + 1, so its low byte is 1; 256 gives 0. The x in "7x9" separates
    // two numbers just as a comma does, and the last two buttons keep their defaults 6 and 7.
    Load("Player1Keys=1,2\n"
         "Player2Keys=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n"
         "Player1Buttons=4294967297,256,1000000000000000000000003,,7x9\n");
    const uint8_t keys1[16] = {1, 2, 203, 205, 30, 31, 32, 28, 44, 45, 46, 47, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(Player1Keys, keys1, 16), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Player2Keys[i], i + 1);
    // Each element is the low byte of its number, however long; an empty place stores 0.
    const uint8_t buttons[8] = {1, 0, 3, 0, 7, 9, 6, 7};
    EXPECT_EQ(std::memcmp(Player1Buttons, buttons, 8), 0);
}

TEST_F(ConfigFileTest, LinesAreSplitAtTheFirstEqualsWithNothingTrimmed) {
    CountryOrder = 5;
    // The space before the equals sign belongs to the key, so "CountryOrder " matches nothing and
    // 5 stays. An empty text value is stored as empty. "General Settings" is the title of a
    // banner, which has no variable to store into. A key given twice, in whatever case, takes the
    // later value.
    Load("CountryOrder = 2\n"
         "LastSMSROM=\n"
         "GenesisBIOS=/roms/a=b.bin\n"
         "General Settings=1\n"
         ";SRMFiles=/commented\n"
         "NoEqualsHere\n"
         "\n"
         "UnknownKey=3\n"
         "statefiles=/first\n"
         "StateFiles=/second\n");
    EXPECT_EQ(CountryOrder, 5);
    EXPECT_STREQ(LastSMSROM, "");
    EXPECT_STREQ(GenesisBIOS, "/roms/a=b.bin");
    EXPECT_STRNE(SRMFiles, "/commented");
    EXPECT_STREQ(StateFiles, "/second");
}

// The carriage return must not become part of a path, or the BIOS file would not be found. A form
// feed ends the value, and the rest of that line is dropped, while the next line is still read.
TEST_F(ConfigFileTest, LineEndingsCrLfAndFormFeed) {
    Load("GenesisBIOS=/roms/boot.bin\r\nAutoChecksums=1\r\nPatchFiles=/pat\fignored\nCountryOrder=3\r\n");
    EXPECT_STREQ(GenesisBIOS, "/roms/boot.bin");
    EXPECT_EQ(AutoChecksums, 1);
    EXPECT_STREQ(PatchFiles, "/pat");
    EXPECT_EQ(CountryOrder, 3);
}

TEST_F(ConfigFileTest, AnOverLongLineIsCutToItsSettingAndNeverReadAsASecondLine) {
    // Long enough to overrun the setting: the slash and 258 of these letters make up the 259
    // characters that are kept.
    const std::string head(280, 'a');
    // Past the 291st character stands what would read as a line of its own if the line were split.
    Load("GenesisBIOS=/" + head + "StateFiles=/hijacked\nDefaultDrive=" + std::string(100, 'd') + "\n");
    EXPECT_EQ(std::strlen(GenesisBIOS), 259u);
    EXPECT_EQ(std::string(GenesisBIOS), ("/" + head).substr(0, 259));
    EXPECT_STRNE(StateFiles, "/hijacked");
    EXPECT_STREQ(DefaultDrive, "X:X:X None"); // cut to 47 characters, then unknown
}

// The comparison ignores case, but the setting keeps the spelling of the file and not that of the
// list.
TEST_F(ConfigFileTest, DefaultDriveMustBeAListedDrive) {
    std::strcpy(AspiDriveList[1], "1:2:0 VENDOR   PRODUCT          1.00");
    AspiDriveCount = 2;
    Load("DefaultDrive=1:2:0 vendor   product          1.00\n");
    EXPECT_STREQ(DefaultDrive, "1:2:0 vendor   product          1.00");
    Load("DefaultDrive=0:3:0 GONE\n");
    EXPECT_STREQ(DefaultDrive, "X:X:X None");
    // An unused entry of the list is not a drive.
    Load("DefaultDrive=\n");
    EXPECT_STREQ(DefaultDrive, "X:X:X None");
    // The fixture resets only AspiDriveCount, so the entry is emptied here for the tests that
    // follow.
    AspiDriveList[1][0] = '\0';
}

// No file exists in the new folder, so this also shows that the checks after reading run when
// there was nothing to read.
TEST_F(ConfigFileTest, FrameRateIsOneTheMachinesRun) {
    FrameRate = 0;
    ConfigLoad();
    EXPECT_EQ(FrameRate, 60);
}

// Every numeric key read with a value beyond what the program can use: the first byte it holds after
// reading "255", "-1", a 20-digit number whose low byte is 200, and an empty value (the default stays).
struct NumericKeyCase {
    const char* name; // the key
    uint8_t after255, afterMinusOne, afterLong, afterEmpty;
};
// Three rules meet here. Most switches turn a nonzero value into 1, so 200 gives 1; those marked
// "bit 0 only" give 0 for 200 because it is even. Choices are limited to their highest value, as
// CountryOrder is to 5. CDReadAhead is rounded, so the 0 read from "-1" becomes 1.
const NumericKeyCase kNumericKeyCases[] = {
    // key, then the byte after 255, -1, the long number and the empty value
    {"SMSSpriteLimitDisable", 1, 0, 1, 0},
    {"YM2413Disable", 255, 0, 200, 0}, // the machine's FM unit byte; the file keeps bit 0
    {"SMSBIOSDisable", 1, 0, 1, 0},
    {"TotallyPointlessMode", 1, 0, 1, 0},
    {"AutoChecksums", 1, 0, 1, 0},
    {"CDReadAhead", 8, 1, 8, 4},
    {"BRMPerGame", 1, 0, 1, 1},
    {"LEDEnabled", 1, 0, 1, 1},
    {"CurrentCountry", 2, 0, 2, 0},
    {"CountryAutoDetect", 1, 0, 1, 0},
    {"CountryOrder", 5, 0, 5, 0},
    {"CurrentWaveFormat", 2, 0, 2, 1},
    {"SoundOverdrive", 1, 0, 0, 0}, // bit 0 only
    {"SoundSuperHQ", 1, 0, 1, 0},
    {"CurrentRenderMode", 3, 0, 3, 1},
    {"FullScreen", 1, 0, 1, 0},
    {"VSyncEnabled", 1, 0, 1, 0},
    {"Player1Keys", 255, 0, 200, 200}, // every byte is a scan code of the keyboard state
    {"Player2Keys", 255, 0, 200, 72},
    {"Player1Buttons", 128, 0, 128, 0}, // no such button: the control reads its key
    {"Player2Buttons", 128, 0, 128, 0},
    {"Joystick1Type", 2, 0, 2, 1},
    {"Joystick2Type", 2, 0, 2, 1},
    {"Joystick1Using", 4, 0, 4, 0},
    {"Joystick2Using", 4, 0, 4, 0},
    {"FPSEnabled", 1, 0, 0, 1}, // bit 0 only
    {"AlternateTiming", 1, 0, 1, 0},
};

class ConfigNumericKeyTest : public ConfigFileTest, public testing::WithParamInterface<NumericKeyCase> {};

// A four-byte variable is read as a whole number and then narrowed, which gives its low byte
// whatever the byte order of the machine. Other sizes give their first byte, which for a list is
// its first element.
uint8_t FirstByte(const ConfigEntry& entry) {
    if (entry.VariableSize == 4) return static_cast<uint8_t>(*static_cast<const uint32_t*>(entry.Variable));
    return *static_cast<const uint8_t*>(entry.Variable);
}

TEST_P(ConfigNumericKeyTest, ValuesBeyondWhatTheProgramUsesAreBroughtBack) {
    const NumericKeyCase& c = GetParam();
    const ConfigEntry* entry = nullptr;
    for (const ConfigEntry& e : ConfigTable)
        if (std::strcmp(e.Key, c.name) == 0) entry = &e;
    ASSERT_NE(entry, nullptr);
    // The long number is 2^64 + 200: it does not fit in 64 bits, yet its low byte must still come
    // out as 200. An empty value leaves the default, unlike an empty place between the commas of a
    // list, which stores 0.
    const struct {
        const char* value;
        uint8_t expected;
    } reads[] = {{"255", c.after255},
                 {"-1", c.afterMinusOne},
                 {"18446744073709551816", c.afterLong},
                 {"", c.afterEmpty}};
    for (const auto& r : reads) {
        // Defaults are restored for each value, or the empty one would show what the previous read
        // left. This also resets ConfigPath, so the path is stored again before loading.
        ConfigSetDefaults();
        ConfigStoreText(ConfigPath, kConfigPathSize, (folder_ + "/Talo.ini").c_str());
        Load(std::string(c.name) + "=" + r.value + "\n");
        EXPECT_EQ(FirstByte(*entry), r.expected) << c.name << "=" << r.value;
    }
}
INSTANTIATE_TEST_SUITE_P(EveryKey, ConfigNumericKeyTest, testing::ValuesIn(kNumericKeyCases),
                         TaloCaseNames::CaseName());

// Guards the table above: a numeric key added to ConfigTable without a row of expected bytes fails
// here. Banners and text settings have no numeric range and are skipped.
TEST_F(ConfigFileTest, EveryNumericKeyIsInTheRangeTable) {
    for (const ConfigEntry& entry : ConfigTable) {
        if (entry.Type == kConfigBanner || entry.Type > kConfigStringBase) continue;
        bool listed = false;
        for (const NumericKeyCase& c : kNumericKeyCases)
            listed = listed || std::strcmp(c.name, entry.Key) == 0;
        EXPECT_TRUE(listed) << entry.Key;
    }
}

// Buttons 0 to 31 are kept. Everything above, from 32 to 255, becomes 128, the value for no
// button, and each of the eight bytes is checked on its own.
TEST_F(ConfigFileTest, EveryButtonOfAPadIsOneItCanRead) {
    Load("Player2Buttons=31,32,127,128,129,255,0,5\n");
    const uint8_t buttons[8] = {31, 128, 128, 128, 128, 128, 0, 5};
    EXPECT_EQ(std::memcmp(Player2Buttons, buttons, 8), 0);
}

// A mode the renderers do not know would draw no game (the idle static stays) and check no Video item.
TEST_F(ConfigFileTest, ARenderModeBeyondTvReadsAsTv) {
    static const struct {
        const char* line;
        uint8_t mode;
    } kCases[] = {{"CurrentRenderMode=0\n", 0},
                  {"CurrentRenderMode=3\n", 3},
                  {"CurrentRenderMode=4\n", 3},
                  {"CurrentRenderMode=9\n", 3},
                  {"CurrentRenderMode=255\n", 3}};
    for (const auto& c : kCases) {
        // No case expects 2, so a line that was not read at all cannot pass.
        CurrentRenderMode = 2;
        Load(c.line);
        EXPECT_EQ(CurrentRenderMode, c.mode) << c.line;
    }
}

TEST_F(ConfigFileTest, NoFileKeepsTheDefaults) {
    ConfigLoad();
    EXPECT_EQ(CDReadAhead, 4u);
    EXPECT_EQ(Player1Keys[0], 200);
}

TEST_F(ConfigFileTest, SavedFileHasTheBannersAndReadsBackTheSameSettings) {
    // The variable takes the whole 3, but the saved file holds only bit 0. The byte is therefore 3
    // after saving and 1 after the file is read back.
    Load("YM2413Disable=3\n");
    EXPECT_EQ(SmsFmUnitState, 3);
    std::strcpy(GenesisBIOS, "/roms/boot.bin");
    CountryOrder = 4;
    CDReadAhead = 2;
    Player2Buttons[3] = 0x80;
    ConfigSave();
    const std::string text = ReadFile(ConfigPath);
    // rfind with a start position of 0 can match only at the very beginning, so this checks how
    // the text starts without searching the rest of it.
    EXPECT_EQ(text.rfind("\n;---------------------------------\n; Talo Configuration File\n"
                         ";---------------------------------\n\n"
                         "\n;---------------------------------\n; SMS/GG Specific\n"
                         ";---------------------------------\n\nLastSMSROM=",
                         0),
              0u);
    EXPECT_NE(text.find("\nYM2413Disable=1\n"), std::string::npos);
    EXPECT_NE(text.find("\nCDReadAhead=2\n"), std::string::npos);
    EXPECT_NE(text.find("\nPlayer1Keys=200,208,203,205,30,31,32,28,44,45,46,47,0,0,0,0\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nPlayer2Buttons=0,1,2,128,4,5,6,7\n"), std::string::npos);
    EXPECT_NE(text.find("\n\n;---------------------------------\n; General Settings\n"
                        ";---------------------------------\n\nWAVFilesPath="),
              std::string::npos);
    // "AlternateTiming=0" and its line feed are 18 characters, so nothing may follow the last
    // setting.
    EXPECT_EQ(text.substr(text.size() - 18), "AlternateTiming=0\n");
    EXPECT_EQ(SmsFmUnitState, 3); // the byte itself is left as it was

    // Wipes the settings in memory, so that the values checked next can come only from the saved
    // file.
    ConfigSetDefaults();
    ConfigStoreText(ConfigPath, kConfigPathSize, (folder_ + "/Talo.ini").c_str());
    ConfigLoad();
    EXPECT_STREQ(GenesisBIOS, "/roms/boot.bin");
    EXPECT_EQ(CountryOrder, 4);
    EXPECT_EQ(CDReadAhead, 2u);
    EXPECT_EQ(Player2Buttons[3], 0x80);
    EXPECT_EQ(SmsFmUnitState, 1);
    // The save goes through a temporary file beside the real one, and none may be left once it
    // succeeds.
    EXPECT_FALSE(std::ifstream(std::string(ConfigPath) + ".tmp").good());
}

// Written as it stands, the text after the break would be read back as a GenesisBIOS setting. Only
// the part before the break returns.
TEST_F(ConfigFileTest, AValueWithALineBreakIsWrittenAsOneLine) {
    std::strcpy(SRMFiles, "/saves\nGenesisBIOS=/evil");
    ConfigSave();
    ConfigSetDefaults();
    ConfigStoreText(ConfigPath, kConfigPathSize, (folder_ + "/Talo.ini").c_str());
    ConfigLoad();
    EXPECT_STREQ(SRMFiles, "/saves");
    EXPECT_STREQ(GenesisBIOS, "");
}

TEST_F(ConfigFileTest, AFailedSaveKeepsTheOldFile) {
    WriteFile("CountryOrder=3\n");
    // The temporary file cannot be created where a folder of its name stands.
    ASSERT_EQ(mkdir((std::string(ConfigPath) + ".tmp").c_str(), 0700), 0);
    // ConfigSave reports nothing to its caller, so the unchanged text of the old file is what
    // shows that a save that could not begin did no damage.
    ConfigSave();
    EXPECT_EQ(ReadFile(ConfigPath), "CountryOrder=3\n");
    // No folder at all: nothing is written and nothing fails.
    ConfigStoreText(ConfigPath, kConfigPathSize, (folder_ + "/missing/Talo.ini").c_str());
    ConfigSave();
    EXPECT_FALSE(std::ifstream(ConfigPath).good());
}

TEST_F(ConfigFileTest, TableRowsAreUniqueAndSized) {
    int banners = 0;
    for (int i = 0; i < kConfigEntryCount; ++i) {
        const ConfigEntry& entry = ConfigTable[i];
        if (entry.Type == kConfigBanner) ++banners;
        // A null variable and the banner type must go together: code that walks the table tells by
        // the type whether there is a variable to read or store.
        EXPECT_EQ(entry.Variable == nullptr, entry.Type == kConfigBanner) << entry.Key;
        // Keys are compared without case because the reader matches them that way; two rows
        // differing only in case would compete for the same line.
        for (int j = 0; j < i; ++j)
            EXPECT_STRCASENE(entry.Key, ConfigTable[j].Key);
    }
    EXPECT_EQ(banners, 4);
    EXPECT_STREQ(ConfigTable[51].Key, "AlternateTiming");
    EXPECT_STREQ(ConfigTable[25].Key, "DefaultDrive");
    EXPECT_EQ(ConfigTable[25].Type, 304);
}

} // namespace
