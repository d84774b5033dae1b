// The Master System family and the Sega CD in the program: their commands by machine state, a Master System
// cartridge loaded through File > Load SMS ROM and played with its state and save files, and the Sega CD
// started on a firmware of our own with a generated CUE disc.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "app_game_support.h"
#include "common/disc_links.h"
#include "common/host_dialogs.h"
#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "media/battery_ram_files.h"
#include "save_memory_cartridge.h"
#include "segacd/cd_drive.h"
#include "segacd/disc.h"
#include "segacd/scd_machine.h"
#include "sms/sms_machine.h"

namespace {

class ConsoleTest : public GameTest {
  protected:
    ConsoleTest() : GameTest("talo_consoles_") {}
    // The colour that covers most of the 320x240 picture (the on-screen messages cover little of it).
    static uint16_t MainColour() {
        std::map<uint16_t, int> counts;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                ++counts[FakePlatform.Surface[static_cast<size_t>(y) * 640 + x]];
        auto most = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->second > most->second) most = it;
        return most->second > 320 * 240 / 2 ? most->first : 0xFFFF;
    }
};

// ---- the commands by machine state
// --------------------------------------------------------------------------
TEST_F(ConsoleTest, CommandsByMachineState) {
    struct Case {
        const char* name;
        MachineKind before; // None, SegaCd (no BIOS: the box, then the machine loops) or MasterSystem
        uint8_t country;
        int command;
        MachineKind after;
        const char* message; // the last message, "" for none
    };
    const Case cases[] = {
        {"Ctrl+M cancelled", MachineKind::None, 0, kCmdLoadMasterSystem, MachineKind::None, ""},
        {"Ctrl+A cancelled", MachineKind::MasterSystem, 0, kCmdLoadGameGear, MachineKind::MasterSystem, ""},
        {"Ctrl+C cancelled", MachineKind::None, 0, kCmdLoadSegaCd, MachineKind::None, ""},
        {"Ctrl+B", MachineKind::None, 0, kCmdBootCdDrive, MachineKind::SegaCd, "SegaCD Startup"},
        {"Ctrl+B abroad", MachineKind::MasterSystem, 2, kCmdBootCdDrive, MachineKind::SegaCd,
         "MegaCD Startup"},
        {"Tab restarts the Sega CD", MachineKind::SegaCd, 1, kCmdReset, MachineKind::SegaCd,
         "MegaCD Startup"},
        {"Tab on no machine", MachineKind::None, 0, kCmdReset, MachineKind::None, ""},
        {"Tab on the Master System", MachineKind::MasterSystem, 0, kCmdReset, MachineKind::MasterSystem,
         "Soft Reset"},
        {"Ctrl+Tab restarts the Sega CD", MachineKind::SegaCd, 0, kCmdHardReset, MachineKind::SegaCd,
         "SegaCD Startup"},
        {"Ctrl+Tab on the Master System", MachineKind::MasterSystem, 0, kCmdHardReset,
         MachineKind::MasterSystem, "Hard Reset"},
        {"Shift+Tab stops the Sega CD", MachineKind::SegaCd, 0, kCmdPowerOff, MachineKind::None,
         "SegaCD Shutdown"},
        {"Shift+Tab stops the Mega CD", MachineKind::SegaCd, 1, kCmdPowerOff, MachineKind::None,
         "MegaCD Shutdown"},
        {"Ctrl+G cancelled keeps the Sega CD", MachineKind::SegaCd, 0, kCmdLoadGenesis, MachineKind::SegaCd,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentCountry = c.country;
        if (c.before == MachineKind::MasterSystem) Command(kCmdHardReset); // a Master System, empty slot
        if (c.before == MachineKind::SegaCd) Command(kCmdBootCdDrive);
        ASSERT_EQ(CurrentMachine, c.before);
        AppLastMessage[0] = '\0';
        Command(c.command);
        EXPECT_EQ(CurrentMachine, c.after);
        EXPECT_STREQ(AppLastMessage, c.message);
        if (c.after == MachineKind::SegaCd) {
            EXPECT_EQ(DiscSource, DiscSourceKind::Drive);
            Frames(3); // no BIOS: the main CPU loops at 0, frames run
        }
        AppSelectMachine(MachineKind::None, 0, 2, 0);
    }
    CurrentCountry = 0;
}

TEST_F(ConsoleTest, TheSegaCdWithoutABiosShowsTheBoxAndRunsIdle) {
    AppTranslateAccelerator('B', kAppKeyControl, 0);
    ASSERT_EQ(CurrentMachine, MachineKind::SegaCd);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "BIOS Not Found|Please configure USA BIOS in Options > Configuration, page Sega CD");
    EXPECT_NE(FakePlatform.Title.find("- SegaCD"), std::string::npos) << FakePlatform.Title;
    Frames(30);
    EXPECT_EQ(MainColour(), 0) << "a black picture";
    // Save states are refused with their box.
    Command(kCmdQuickSave);
    ASSERT_FALSE(FakePlatform.Boxes.empty());
    EXPECT_EQ(FakePlatform.Boxes.back(),
              "Not Implemented.|Save States are not yet supported for SegaCD/MegaCD.");
}

TEST_F(ConsoleTest, TheDriveMenuListsTheDrivesAndSelectsOne) {
    std::memset(AspiDriveList, 0, sizeof AspiDriveList);
    std::strcpy(AspiDriveList[0], "X:X:X None");
    std::strcpy(AspiDriveList[1], "1:2:0 MAKER    CD-ROM DRIVE     1.00");
    AspiDriveCount = 2;
    FakePlatform.MenuTexts.clear();
    AppBuildDriveMenu();
    // The no-drive item keeps the menu's own "None"; the list's entry text is only what is stored.
    EXPECT_EQ(FakePlatform.MenuTexts.count(kCmdDriveFirst), 0u);
    EXPECT_EQ(FakePlatform.MenuTexts[kCmdDriveFirst + 1], "1:2:0 MAKER    CD-ROM DRIVE     1.00");
    EXPECT_EQ(FakePlatform.MenuTexts[kCmdDriveFirst + 2], "") << "hidden";
    Command(kCmdDriveFirst + 1);
    EXPECT_STREQ(DefaultDrive, AspiDriveList[1]);
    EXPECT_TRUE(FakePlatform.Checks[kCmdDriveFirst + 1]);
    EXPECT_FALSE(FakePlatform.Checks[kCmdDriveFirst]);
    EXPECT_EQ(AspiSelectedDrive.Adapter, 1);
    EXPECT_EQ(AspiSelectedDrive.Target, 2);
    Command(kCmdDriveFirst + 5); // no such drive: nothing changes
    EXPECT_STREQ(DefaultDrive, AspiDriveList[1]);
    Command(kCmdDriveFirst);
    EXPECT_STREQ(DefaultDrive, "X:X:X None");
    // The setting matches its entry whatever the letter case.
    std::strcpy(DefaultDrive, "x:x:x none");
    AppCheckDriveMenu();
    EXPECT_TRUE(FakePlatform.Checks[kCmdDriveFirst]);
    EXPECT_EQ(AspiSelectedDrive.Adapter, 0xFF);
    std::memset(AspiDriveList, 0, sizeof AspiDriveList);
    std::strcpy(AspiDriveList[0], "X:X:X None");
    AspiDriveCount = 1;
}

TEST_F(ConsoleTest, TheConsolesMenuItemsAreEnabled) {
    for (int id : {kCmdLoadMasterSystem, kCmdLoadGameGear, kCmdLoadSegaCd, kCmdBootCdDrive, kCmdLoadRamCart,
                   kCmdCreateRamCart, kCmdDriveFirst})
        EXPECT_TRUE(FakePlatform.Enabled[id]) << id;
}

TEST_F(ConsoleTest, RamCartridgeCommandsAreGuarded) {
    ChosenFile = (folder / "cart.brm").string();
    WriteFile(ChosenFile, std::vector<uint8_t>(0x2000, 0));
    FullScreen = 1; // 320x240 full screen: guarded commands do nothing
    Command(kCmdLoadRamCart);
    EXPECT_EQ(BramCartridgePath[0], '\0');
    FullScreen = 0;
    Command(kCmdLoadRamCart);
    EXPECT_STREQ(BramCartridgePath, ChosenFile.c_str());
    SramInit();
}

// ---- a Master System cartridge
// ------------------------------------------------------------------------------ Mode 4 with the display on
// and blue as colour 0, then 16 bytes into the cartridge RAM at 0x8000.
std::vector<uint8_t> SmsProgram() {
    std::vector<uint8_t> image(0x8000, 0x00);
    const uint8_t code[] = {
        0xF3, 0x31, 0xF0, 0xDF,                         // di; ld sp, 0xDFF0
        0x3E, 0x04, 0xD3, 0xBF, 0x3E, 0x80, 0xD3, 0xBF, // register 0: mode 4
        0x3E, 0xFF, 0xD3, 0xBF, 0x3E, 0x82, 0xD3, 0xBF, // register 2: name table at 0x3800
        0x3E, 0x00, 0xD3, 0xBF, 0x3E, 0xC0, 0xD3, 0xBF, // colour RAM address 0
        0x3E, 0x30, 0xD3, 0xBE,                         // colour 0: blue
        0x3E, 0x40, 0xD3, 0xBF, 0x3E, 0x81, 0xD3, 0xBF, // register 1: display on
        0x3E, 0x08, 0x32, 0xFC, 0xFF,                   // cartridge RAM at 0x8000
        0x21, 0x00, 0x80, 0x06, 0x10, 0x3E, 0x11,       // hl = 0x8000, b = 16, a = 0x11
        0x77, 0x23, 0x3C, 0x10, 0xFB,                   // loop: ld (hl), a; inc hl; inc a; djnz loop
        0x18, 0xFE,                                     // jr $
    };
    std::copy(std::begin(code), std::end(code), image.begin());
    return image;
}

TEST_F(ConsoleTest, AMasterSystemCartridgePlaysWithItsStateAndSaveFiles) {
    const std::filesystem::path image = folder / "blue.sms";
    WriteFile(image, SmsProgram());
    std::snprintf(LastGGROM, sizeof LastGGROM, "%s", (folder / "other.gg").c_str());
    ChosenFile = image.string();
    AppTranslateAccelerator('M', kAppKeyControl, 0);
    ASSERT_EQ(CurrentMachine, MachineKind::MasterSystem);
    EXPECT_EQ(SmsCurrentModel, SmsModel::MasterSystem);
    EXPECT_STREQ(AppLastMessage, "Master System Startup");
    EXPECT_NE(FakePlatform.Title.find("- Master System"), std::string::npos) << FakePlatform.Title;
    Frames(20);
    const uint16_t blue = MainColour();
    EXPECT_NE(blue, 0xFFFF) << "one colour covers the picture";
    EXPECT_NE(blue, 0) << "the blue backdrop";
    EXPECT_EQ(blue & 0x001F, blue) << "blue only";

    // The state slot files are named after the loaded image.
    StateSlot = 2;
    AppTranslateAccelerator(0x74, 0, 0); // F5
    EXPECT_STREQ(AppLastMessage, "State Slot 2 Saved");
    EXPECT_TRUE(std::filesystem::exists(folder / "blue.ss2"));
    AppTranslateAccelerator(0x77, 0, 0); // F8
    EXPECT_STREQ(AppLastMessage, "State Slot 2 Loaded");
    Frames(2);

    AppShutdown();
    const std::vector<uint8_t> saved = ReadFile(folder / "blue.ssm");
    ASSERT_GE(saved.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(saved[static_cast<size_t>(i)], 0x11 + i) << i;
}

TEST_F(ConsoleTest, AGameGearFileStartsAGameGearThatARefusedFileLeavesRunning) {
    const std::filesystem::path image = folder / "blue.gg";
    WriteFile(image, SmsProgram());
    ChosenFile = image.string();
    AppTranslateAccelerator('A', kAppKeyControl, 0);
    ASSERT_EQ(CurrentMachine, MachineKind::MasterSystem);
    EXPECT_EQ(SmsCurrentModel, SmsModel::GameGear);
    EXPECT_STREQ(AppLastMessage, "GameGear Startup");
    Frames(5);
    StateSlot = 0;
    AppTranslateAccelerator(0x74, 0, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "blue.sg0"));

    // A file of no known kind is refused with its box; the game goes on.
    const std::filesystem::path text = folder / "notes.txt";
    WriteFile(text, SmsProgram());
    ChosenFile = text.string();
    Boxes.clear();
    AppTranslateAccelerator('M', kAppKeyControl, 0);
    EXPECT_EQ(CurrentMachine, MachineKind::MasterSystem);
    EXPECT_EQ(SmsCurrentModel, SmsModel::GameGear);
    EXPECT_EQ(Boxes.size(), 1u);
    // After a power-off, Ctrl+Tab starts a Master System with an empty slot: the title names the machine
    // and no game, and a quick save does not use the last game's file.
    Command(kCmdPowerOff);
    AppTranslateAccelerator(0x09, kAppKeyControl, 0);
    ASSERT_EQ(CurrentMachine, MachineKind::MasterSystem);
    const std::string machine = "- Master System";
    EXPECT_TRUE(
        FakePlatform.Title.size() > machine.size() &&
        FakePlatform.Title.compare(FakePlatform.Title.size() - machine.size(), machine.size(), machine) == 0)
        << FakePlatform.Title;
    AppTranslateAccelerator(0x74, 0, 0);
    EXPECT_STREQ(AppLastMessage, "ERROR Saving State!");
}

// ---- state files of each machine
// ----------------------------------------------------------------------------------
struct ChooserCall {
    std::string title, filter, pattern, extension, path;
    bool operator==(const ChooserCall&) const = default;
};
std::vector<ChooserCall> ChooserCalls;

bool Answer(char* path, size_t size) {
    if (ChosenFile.empty() || ChosenFile.size() + 1 > size) return false;
    std::snprintf(path, size, "%s", ChosenFile.c_str());
    return true;
}
bool RecordOpen(const char* title, const char* filter, const char* pattern, char* path, size_t size) {
    ChooserCalls.push_back({title, filter, pattern, "", path});
    return Answer(path, size);
}
bool RecordSave(const char* title, const char* filter, const char* pattern, const char* extension, char* path,
                size_t size) {
    ChooserCalls.push_back({title, filter, pattern, extension, path});
    return Answer(path, size);
}

// Each machine saves and loads its slot files and files chosen by name through its own chooser, and a
// cancelled choice does nothing.
TEST_F(ConsoleTest, StateFilesUseTheRunningMachinesNamesAndChoosers) {
    struct Case {
        const char* name;
        const char* image;
        int load;
        const char* slotFile;  // of slot 5
        const char* filter[2]; // load, save
        const char* pattern[2];
        const char* extension;
    };
    const Case cases[] = {
        {"Genesis",
         "game.bin",
         kCmdLoadGenesis,
         "gen/game.gs5",
         {"Genesis State Files (.GS?)", "Genesis State Files (.GSX)"},
         {"*.gs?", "*.gsx"},
         "gsx"},
        {"MasterSystem",
         "blue.sms",
         kCmdLoadMasterSystem,
         "sms/blue.ss5",
         {"SMS State Files (SS?)", "SMS State Files (SSX)"},
         {"*.ss?", "*.ssx"},
         "ssx"},
        {"GameGear",
         "blue.gg",
         kCmdLoadGameGear,
         "sms/blue.sg5",
         {"GG State Files (SG?)", "GG State Files (SGX)"},
         {"*.sg?", "*.sgx"},
         "sgx"},
    };
    const std::filesystem::path genesisStates = folder / "gen", smsStates = folder / "sms";
    std::filesystem::create_directories(genesisStates);
    std::filesystem::create_directories(smsStates);
    std::snprintf(StateFiles, kSettingPathSize, "%s", genesisStates.c_str());
    std::snprintf(SMSStateFiles, kSettingPathSize, "%s", smsStates.c_str());
    HostDialogs.ChooseOpenFile = RecordOpen;
    HostDialogs.ChooseSaveFile = RecordSave;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path image = folder / c.image;
        if (c.load == kCmdLoadGenesis)
            ASSERT_TRUE(WriteSaveMemoryCartridge(image)) << "the assembled test program is missing";
        else
            WriteFile(image, SmsProgram());
        ChosenFile = image.string();
        Command(c.load);
        ASSERT_NE(CurrentMachine, MachineKind::None);
        Frames(2);

        StateSlot = 5;
        Command(kCmdQuickSave);
        EXPECT_STREQ(AppLastMessage, "State Slot 5 Saved");
        EXPECT_TRUE(std::filesystem::exists(folder / c.slotFile));
        Command(kCmdQuickLoad);
        EXPECT_STREQ(AppLastMessage, "State Slot 5 Loaded");

        const std::string states = (c.load == kCmdLoadGenesis ? genesisStates : smsStates).string();
        const std::filesystem::path chosen = folder / (std::string("chosen.") + c.extension);
        ChosenFile = chosen.string();
        ChooserCalls.clear();
        Command(kCmdSaveStateFile);
        EXPECT_STREQ(AppLastMessage, "State Saved");
        EXPECT_TRUE(std::filesystem::exists(chosen));
        Command(kCmdLoadStateFile);
        EXPECT_STREQ(AppLastMessage, "State Loaded");
        const std::vector<ChooserCall> expected = {
            {"Save State", c.filter[1], c.pattern[1], c.extension, states + "/" + c.pattern[1]},
            {"Load State", c.filter[0], c.pattern[0], "", states + "/" + c.pattern[0]},
        };
        EXPECT_EQ(ChooserCalls, expected);

        ChosenFile.clear();
        AppLastMessage[0] = '\0';
        Command(kCmdSaveStateFile);
        Command(kCmdLoadStateFile);
        EXPECT_STREQ(AppLastMessage, "");
        AppShutdownMachine();
    }
}

// ---- the Sega CD with a disc
// --------------------------------------------------------------------------------
uint8_t Bcd(int n) {
    return static_cast<uint8_t>((n / 10) << 4 | (n % 10));
}

// A raw data track of 300 sectors with its boot sector, an audio track of silence, and the sheet.
std::filesystem::path WriteDisc(const std::filesystem::path& folder, const char* title) {
    std::vector<uint8_t> data(300 * 2352, 0);
    for (int lba = 0; lba < 300; ++lba) {
        uint8_t* s = &data[static_cast<size_t>(lba) * 2352];
        std::memset(s + 1, 0xFF, 10);
        const int at = lba + 150;
        s[12] = Bcd(at / 4500);
        s[13] = Bcd(at / 75 % 60);
        s[14] = Bcd(at % 75);
        s[15] = 1;
        for (int i = 0; i < 2048; ++i)
            s[16 + i] = static_cast<uint8_t>(lba * 7 + i);
    }
    uint8_t* boot = &data[16];
    std::memset(boot, 0, 2048);
    std::memcpy(boot, "SEGADISCSYSTEM  ", 16);
    std::memcpy(boot + 0x100, "SEGA", 4);
    boot[0x104] = 'S';
    boot[0x105] = 'G';
    boot[0x20B] = 0x7A;
    std::memset(boot + 0x150, ' ', 48);
    std::memcpy(boot + 0x150, title, std::strlen(title));
    WriteFile(folder / "data.bin", data);
    WriteFile(folder / "audio.bin", std::vector<uint8_t>(200 * 2352, 0));
    const std::filesystem::path cue = folder / "disc.cue";
    std::ofstream(cue) << "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                          "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    return cue;
}

// The test firmware configured as the USA BIOS, then Ctrl+C with a generated sheet; false without the
// firmware.
bool BootDisc(const std::filesystem::path& folder) {
    const std::string bios = std::string(TALO_PROGRAM_DIR) + "/disc_read_bios.bin";
    if (!std::ifstream(bios).good()) return false;
    std::snprintf(SCDUSABIOS, kSettingPathSize, "%s", bios.c_str());
    ChosenFile = WriteDisc(folder, "HOST DISC").string();
    AppTranslateAccelerator('C', kAppKeyControl, 0);
    return true;
}

TEST_F(ConsoleTest, TheSegaCdBootsADiscOnItsFirmwareAndKeepsItsBackupRam) {
    ASSERT_TRUE(BootDisc(folder)) << "the assembled test firmware is missing";
    ASSERT_EQ(CurrentMachine, MachineKind::SegaCd);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    EXPECT_EQ(DiscSource, DiscSourceKind::Cue);
    EXPECT_STREQ(AppLastMessage, "SegaCD Startup");
    EXPECT_NE(FakePlatform.Title.find("- SegaCD - HOST DISC"), std::string::npos) << FakePlatform.Title;
    ASSERT_NE(DiscToc, nullptr);
    for (int frame = 0; frame < 120 && GateArrayMainRegisters[0x20] != 0x44; ++frame)
        Frames(1);
    EXPECT_EQ(GateArrayMainRegisters[0x20], 0x44) << "the firmware read its sectors";
    // The drive lights are drawn over the picture while LEDEnabled is set.
    LEDEnabled = 1;
    Frames(2);
    AppShutdown();
    EXPECT_EQ(ReadFile(folder / "HOST DISC.brm").size(), kBramInternalSize);
    LEDEnabled = 0;
}

TEST_F(ConsoleTest, ADiscChosenWithTheTrayOpenIsSwappedWithoutARestart) {
    ASSERT_TRUE(BootDisc(folder)) << "the assembled test firmware is missing";
    ASSERT_EQ(CurrentMachine, MachineKind::SegaCd);
    Frames(5);
    DiscStatus = kDiscStatusTrayOpen | 0x10;
    const uint8_t* prg = PrgRam;
    AppLastMessage[0] = '\0';
    AppTranslateAccelerator('C', kAppKeyControl, 0);
    EXPECT_EQ(CurrentMachine, MachineKind::SegaCd);
    EXPECT_EQ(PrgRam, prg) << "the machine kept running";
    EXPECT_STREQ(AppLastMessage, "");
    EXPECT_EQ(DiscSource, DiscSourceKind::Cue);
    Frames(2);
    // The open tray's picture shows while bit 4 of the blink counter is set.
    DiscStatus = kDiscStatusTrayOpen;
    AppPresentFrame();
    const std::vector<uint16_t> closedPhase = FakePlatform.Surface;
    AppPresentFrame();
    EXPECT_EQ(FakePlatform.Surface, closedPhase);
    DiscStatus = kDiscStatusTrayOpen | 0x10;
    AppPresentFrame();
    EXPECT_NE(FakePlatform.Surface, closedPhase);
}

} // namespace
