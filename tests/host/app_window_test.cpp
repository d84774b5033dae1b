// The window procedure: commands by machine state, accelerators, modal guards, title and check marks.
#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "host/audio_output.h"
#include "platform_fake.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"

namespace {

class WindowTest : public testing::Test {
  protected:
    HostFixture host;
    void Command(int id) { AppWindowProc(AppMessage::Command, id, 0); }
};

TEST_F(WindowTest, ThereAreThirtySixDistinctAcceleratorsEachWithAKnownCommand) {
    std::set<std::pair<int, int>> keys;
    for (const AppAccelerator& a : AppAccelerators) {
        keys.insert({a.Key, a.Modifiers});
        EXPECT_GE(a.Command, 40001);
        EXPECT_LE(a.Command, 40095);
    }
    EXPECT_EQ(keys.size(), 36u);
}

TEST_F(WindowTest, OnlyTheItemsThatGetACheckMarkShowACheckBox) {
    FakePlatform.Checks.clear();
    AppCheckAllMenus();
    std::set<int> marked, checkable;
    for (const auto& [command, checked] : FakePlatform.Checks)
        marked.insert(command);
    for (int i = 0; i < AppMenuEntryCount; ++i)
        if (AppMenuDescription[i].Kind == AppMenuKind::Item && AppMenuDescription[i].Checkable)
            checkable.insert(AppMenuDescription[i].Command);
    EXPECT_EQ(checkable, marked);
    EXPECT_EQ(checkable.count(kCmdExit), 0u);
}

// The mnemonic of a menu text: the character after a single '&' ("&&" shows one '&'), upper case.
char Mnemonic(const std::string& text, int* marks) {
    char mnemonic = 0;
    *marks = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') {
            mnemonic = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
            ++*marks;
        }
        ++i;
    }
    return mnemonic;
}

// Checks the menu that starts at entry at; returns the entry after its end.
int CheckMnemonics(int at, const std::set<char>& reserved) {
    std::set<char> used;
    while (at < AppMenuEntryCount) {
        const AppMenuEntry& entry = AppMenuDescription[at++];
        if (entry.Kind == AppMenuKind::End) return at;
        if (entry.Kind == AppMenuKind::Separator) continue;
        if (std::string(entry.Text) == "-") continue; // a drive's place, named after the drive
        int marks = 0;
        const char mnemonic = Mnemonic(entry.Text, &marks);
        EXPECT_EQ(marks, 1) << entry.Text;
        EXPECT_TRUE(used.insert(mnemonic).second) << entry.Text << ": " << mnemonic << " twice in one menu";
        EXPECT_EQ(reserved.count(mnemonic), 0u) << entry.Text << ": Alt+" << mnemonic << " is an accelerator";
        if (entry.Kind == AppMenuKind::Popup) at = CheckMnemonics(at, {});
    }
    return at;
}

TEST_F(WindowTest, EveryMenuAndItemHasItsOwnMnemonicAndNoMenuTakesAnAcceleratorsAltKey) {
    std::set<char> altKeys;
    for (const AppAccelerator& a : AppAccelerators)
        if (a.Modifiers == kAppKeyAlt) altKeys.insert(static_cast<char>(a.Key));
    EXPECT_EQ(altKeys, (std::set<char>{'G', '1', '2', '3', '4'}));
    EXPECT_EQ(CheckMnemonics(0, altKeys), AppMenuEntryCount);
}

TEST_F(WindowTest, StateSlotKeysWrapBothWays) {
    AppTranslateAccelerator(0x76, 0, 0); // F7
    EXPECT_EQ(StateSlot, 9);
    EXPECT_STREQ(AppLastMessage, "State Slot 9 Selected");
    EXPECT_TRUE(FakePlatform.Checks[kCmdStateSlotFirst + 9]);
    EXPECT_FALSE(FakePlatform.Checks[kCmdStateSlotFirst + 0]);
    AppTranslateAccelerator(0x75, 0, 0); // F6
    EXPECT_EQ(StateSlot, 0);
    Command(kCmdStateSlotFirst + 4);
    EXPECT_EQ(StateSlot, 4);
}

TEST_F(WindowTest, SoundRateCommands) {
    struct Case {
        int command;
        uint8_t superHqBefore;
        uint8_t rate;
        uint8_t superHqAfter;
        const char* message;
    };
    const Case cases[] = {
        {kCmdSound11025, 1, 0, 0, "11025hz Sound Selected"},
        {kCmdSound22050, 1, 1, 0, "22050hz Sound Selected"},
        {kCmdSound44100, 1, 2, 1, "44100hz Sound Selected"},
        {kCmdSoundSuperHq, 0, 2, 1, "SuperHQ Sound Enabled"},
        {kCmdSoundSuperHq, 1, 2, 0, "SuperHQ Sound Disabled"},
    };
    for (const Case& c : cases) {
        CurrentWaveFormat = 0;
        SoundSuperHQ = c.superHqBefore;
        Command(c.command);
        EXPECT_EQ(CurrentWaveFormat, c.rate) << c.message;
        EXPECT_EQ(SoundSuperHQ, c.superHqAfter) << c.message;
        EXPECT_STREQ(AppLastMessage, c.message);
        EXPECT_EQ(FakePlatform.AudioRate, OutputWaveFormats[c.rate].SamplesPerSecond) << c.message;
    }
}

TEST_F(WindowTest, CountryDuringAGameChangesTheFrameRateWithoutAReset) {
    host.StartFakeMachine();
    const int resets = FakeMachine.HardResets;
    AppTranslateAccelerator(0x72, 0, 0); // F3
    EXPECT_EQ(FrameRate, 50);
    EXPECT_EQ(FakeMachine.HardResets, resets);
    EXPECT_STREQ(AppLastMessage, "Country set to EUR");
    EXPECT_TRUE(FakePlatform.Checks[kCmdCountryEurope]);
    EXPECT_FALSE(FakePlatform.Checks[kCmdCountryUsa]);
}

TEST_F(WindowTest, TogglesShowTheirState) {
    const std::tuple<int, uint8_t*, const char*, const char*> cases[] = {
        {kCmdFps, &FPSEnabled, "FPS Display Enabled", "FPS Display Disabled"},
        {kCmdLed, &LEDEnabled, "LED Display Enabled", "LED Display Disabled"},
        {kCmdPerfectSync, &PerfectSync, "Perfect Sync Enabled", "Perfect Sync Disabled"},
        {kCmdCountryAutoDetect, &CountryAutoDetect, "Country AutoDetect ON", "Country AutoDetect OFF"},
        {kCmdSoundOverdrive, &SoundOverdrive, "Sound Overdrive Enabled", "Sound Overdrive Disabled"},
    };
    for (auto [command, setting, on, off] : cases) {
        *setting = 0;
        Command(command);
        EXPECT_EQ(*setting, 1);
        EXPECT_STREQ(AppLastMessage, on);
        EXPECT_TRUE(FakePlatform.Checks[command]);
        Command(command);
        EXPECT_STREQ(AppLastMessage, off);
        EXPECT_FALSE(FakePlatform.Checks[command]);
    }
}

TEST_F(WindowTest, TimingCommandInvertsOnlyBitZeroAndIsForcedWithoutSound) {
    AlternateTiming = 2;
    Command(kCmdAlternateTiming);
    EXPECT_EQ(AlternateTiming, 3);
    AlternateTiming = 0;
    Command(kCmdAlternateTiming);
    EXPECT_STREQ(AppLastMessage, "Alternate Timing Enabled");
    Command(kCmdAlternateTiming);
    EXPECT_STREQ(AppLastMessage, "Standard Timing Enabled");
    FakePlatform.AudioOpens = false;
    AppSelectMachine(MachineKind::None, 0, 2, 0);
    Command(kCmdAlternateTiming);
    EXPECT_EQ(AlternateTiming, 1);
    EXPECT_EQ(SoundStopped, 1);
}

TEST_F(WindowTest, RenderModeCommandsReopenTheDisplayOnlyWhenTheSizeChanges) {
    CurrentRenderMode = 1;
    Command(kCmdRenderScanlines);
    EXPECT_EQ(CurrentRenderMode, 2);
    EXPECT_EQ(FakePlatform.Width, 640); // opened by the fixture, not again
    EXPECT_STREQ(AppLastMessage, "SCANLINES Render Mode");
    Command(kCmdRenderNormal);
    EXPECT_EQ(FakePlatform.Width, 320);
    EXPECT_EQ(FakePlatform.ClientWidth, 320);
    EXPECT_EQ(SurfaceClearState, 1);
    EXPECT_TRUE(FakePlatform.Checks[kCmdRenderNormal]);
    EXPECT_FALSE(FakePlatform.Checks[kCmdRenderScanlines]);
}

TEST_F(WindowTest, FullScreenTogglesAndFallsBack) {
    Command(kCmdFullScreen);
    EXPECT_EQ(FullScreen, 1);
    EXPECT_TRUE(FakePlatform.FullScreen);
    EXPECT_FALSE(FakePlatform.CursorVisible);
    EXPECT_TRUE(FakePlatform.Checks[kCmdFullScreen]);
    Command(kCmdFullScreen);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_TRUE(FakePlatform.CursorVisible);
}

TEST_F(WindowTest, GuardedCommandsAreRefusedInSmallFullScreen) {
    CurrentRenderMode = 0;
    Command(kCmdFullScreen);
    ASSERT_EQ(FullScreen, 1);
    Command(kCmdAbout);
    AppWindowProc(AppMessage::ContextMenu, 10, 10);
    Command(kCmdGameGenie);
    EXPECT_EQ(FakePlatform.Abouts, 0);
    EXPECT_EQ(FakePlatform.Popups, 0);
    EXPECT_TRUE(FakePlatform.Boxes.empty());
    // In a 640x480 full screen they run.
    Command(kCmdRenderDouble);
    Command(kCmdAbout);
    EXPECT_EQ(FakePlatform.Abouts, 1);
}

TEST_F(WindowTest, CommandsOfOtherMachinesAreRefusedWithABox) {
    Command(kCmdGameGenie);
    ASSERT_EQ(FakePlatform.Boxes.size(), 1u);
    EXPECT_EQ(FakePlatform.Boxes[0],
              "Not Implemented.|Game Genie currently works for Genesis/MegaDrive only.");
    // With no machine running, each state command says there is no game.
    for (int command : {kCmdQuickSave, kCmdQuickLoad, kCmdSaveStateFile, kCmdLoadStateFile}) {
        FakePlatform.Boxes.clear();
        Command(command);
        ASSERT_EQ(FakePlatform.Boxes.size(), 1u) << command;
        EXPECT_EQ(FakePlatform.Boxes[0], "Save States|No game is running.") << command;
    }
    host.StartFakeMachine();
    Command(kCmdGameGenie);
    EXPECT_EQ(FakePlatform.PatchDialogs, 1);
}

TEST_F(WindowTest, MachinesNotBuiltInHaveTheirItemsDisabledAndTheirKeysDoNothing) {
    const AppMachineEntry segaCd = AppMachines[2], masterSystem = AppMachines[3];
    AppMachines[2] = AppMachines[3] = {};
    AppDestroyWindow();
    AppCreateMainWindow();
    EXPECT_FALSE(FakePlatform.Enabled[kCmdLoadMasterSystem]);
    EXPECT_FALSE(FakePlatform.Enabled[kCmdLoadSegaCd]);
    EXPECT_FALSE(FakePlatform.Enabled[kCmdDriveFirst + 3]);
    AppTranslateAccelerator('B', kAppKeyControl, 0);
    EXPECT_EQ(CurrentMachine, MachineKind::None);
    AppTranslateAccelerator(0x09, 0, 0); // Tab with no machine
    EXPECT_EQ(CurrentMachine, MachineKind::None);
    AppMachines[2] = segaCd;
    AppMachines[3] = masterSystem;
}

TEST_F(WindowTest, CtrlTabWithNoMachineStartsAMasterSystemWithAnEmptySlot) {
    AppTranslateAccelerator(0x09, kAppKeyControl, 0);
    ASSERT_EQ(CurrentMachine, MachineKind::MasterSystem);
    EXPECT_STREQ(AppLastMessage, "Master System Startup");
    ASSERT_NE(RomImage, nullptr);
    for (uint32_t i = 0; i < kSmsRomImageSize; i += 4099)
        ASSERT_EQ(RomImage[i], 0xFF) << i;
    for (int frames = 0; frames < 20;)
        frames += host.PlayOneSegment();
    AppTranslateAccelerator(0x09, kAppKeyShift, 0); // power off
    EXPECT_STREQ(AppLastMessage, "Master System Shutdown");
    EXPECT_EQ(RomImage, nullptr);
}

TEST_F(WindowTest, PowerOffStopsTheGameAndClearsThePicture) {
    host.StartFakeMachine();
    const int clears = FakePlatform.Clears;
    AppTranslateAccelerator(0x09, kAppKeyShift, 0);
    EXPECT_EQ(CurrentMachine, MachineKind::None);
    EXPECT_STREQ(AppLastMessage, "Genesis Shutdown");
    EXPECT_EQ(FakePlatform.Clears, clears + 1);
}

TEST_F(WindowTest, AKeyBoundToAPadNeverFiresAnAcceleratorWhileAGameRuns) {
    // Pad 1's A is the A key (scan code 30); with right Ctrl held for pad 2's Start it reads as Ctrl+A.
    EXPECT_TRUE(AppTranslateAccelerator(0x76, 0, 65)); // F7, no pad key: idle or not, it runs
    host.StartFakeMachine();
    EXPECT_FALSE(AppTranslateAccelerator('A', kAppKeyControl, 30));
    EXPECT_FALSE(AppTranslateAccelerator(0x76, 0, Player1Keys[0]));
    EXPECT_TRUE(AppTranslateAccelerator(0x76, 0, 65));
}

TEST_F(WindowTest, SystemCommandsThatResizeMoveByKeyboardOrPowerDownAreSwallowed) {
    for (long command : {0xF000L, 0xF010L, 0xF030L, 0xF170L})
        EXPECT_EQ(AppWindowProc(AppMessage::SysCommand, command, 0), 1) << command;
    EXPECT_EQ(AppWindowProc(AppMessage::SysCommand, 0xF012, 0), 0); // a caption drag
}

TEST_F(WindowTest, TitleShowsTheMachineAndTheGameName) {
    host.StartFakeMachine();
    std::memset(GameName, ' ', 48);
    std::memcpy(GameName, "MY GAME", 7);
    AppUpdateTitle();
    EXPECT_NE(FakePlatform.Title.find("- Genesis - MY GAME"), std::string::npos) << FakePlatform.Title;
    EXPECT_EQ(FakePlatform.Title.substr(FakePlatform.Title.size() - 7), "MY GAME");
    CurrentCountry = 1;
    GameName[0] = 'X';
    std::memset(GameName + 1, ' ', 47);
    GameName[47] = 'Z'; // character 47 is never shown; a name of one character is not shown
    AppUpdateTitle();
    EXPECT_EQ(FakePlatform.Title.substr(FakePlatform.Title.size() - 11), "- MegaDrive");
    // The Master System family by its video mode and model.
    CurrentMachine = MachineKind::MasterSystem;
    for (auto [mode, model, text] :
         {std::tuple{SmsVdpMode::Graphics1, SmsModel::MasterSystem, "- Sega Game 1000"},
          {SmsVdpMode::Mode4, SmsModel::MasterSystem, "- Master System"},
          {SmsVdpMode::Mode4, SmsModel::GameGear, "- GameGear"}}) {
        SmsVdpCurrentMode = mode;
        SmsCurrentModel = model;
        AppUpdateTitle();
        EXPECT_NE(FakePlatform.Title.find(text), std::string::npos) << FakePlatform.Title;
    }
    SmsVdpCurrentMode = SmsVdpMode::Mode4;
    SmsCurrentModel = SmsModel::MasterSystem;
    CurrentMachine = MachineKind::Genesis;
    std::memcpy(GameName, "A\x01\xE9", 3);
    AppUpdateTitle();
    EXPECT_EQ(FakePlatform.Title.substr(FakePlatform.Title.size() - 6), " - A?\xE9");
    std::memset(GameName, ' ', 48);
}

TEST_F(WindowTest, MinimiseStopsTheSoundAndExitEndsTheLoop) {
    AudioStart();
    AppWindowProc(AppMessage::Size, kAppSizeMinimized, 0);
    EXPECT_EQ(SoundStopped, 1);
    AppWindowProc(AppMessage::Size, kAppSizeRestored, 0);
    EXPECT_EQ(AppMinimized, 0);
    Command(kCmdExit);
    EXPECT_TRUE(AppQuitPosted);
    EXPECT_FALSE(FakePlatform.WindowExists);
}

} // namespace
