// The window procedure: commands by machine state, accelerators, modal guards, title and check marks.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/host_dialogs.h"
#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "host/audio_output.h"
#include "host/input_platform.h"
#include "input_fake_support.h"
#include "media/vgm_log.h"
#include "media/wav_log.h"
#include "platform_fake.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// Sends commands and window messages to AppWindowProc and keys to AppTranslateAccelerator, then
// checks the settings, AppLastMessage and what reached FakePlatform. Check marks are read from
// FakePlatform.Checks by command, and a box is recorded as its title and text joined by a bar. The
// shortcut tests have a fixture of their own that puts a recorder in place of the window
// procedure, so an accelerator is noted without running its command. Settings and machine tables
// are globals, so a test sets the values it starts from and puts back the tables it empties.
class WindowTest : public testing::Test {
  protected:
    HostFixture host;
    void Command(int id) { AppWindowProc(AppMessage::Command, id, 0); }
};

TEST_F(WindowTest, ThereAreThirtySixDistinctAcceleratorsEachWithAKnownCommand) {
    // A set keeps equal pairs once, so two accelerators on the same key and modifiers would bring
    // the count below the number of entries.
    std::set<std::pair<int, int>> keys;
    for (const AppAccelerator& a : AppAccelerators) {
        keys.insert({a.Key, a.Modifiers});
        EXPECT_GE(a.Command, 40001);
        EXPECT_LE(a.Command, 40095);
    }
    EXPECT_EQ(keys.size(), 36u);
}

TEST_F(WindowTest, OnlyTheItemsThatGetACheckMarkShowACheckBox) {
    // Removes the marks set while the window was created, so that only those from AppCheckAllMenus
    // are counted.
    FakePlatform.Checks.clear();
    AppCheckAllMenus();
    std::set<int> marked, checkable;
    // Only the command matters here: an item that was told to show no mark counts as marked too.
    for (const auto& [command, checked] : FakePlatform.Checks)
        marked.insert(command);
    for (int i = 0; i < AppMenuEntryCount; ++i)
        if (AppMenuDescription[i].Kind == AppMenuKind::Item && AppMenuDescription[i].Checkable)
            checkable.insert(AppMenuDescription[i].Command);
    // Equality works both ways: it finds a check box that is never updated as well as a mark on an
    // item without a box.
    EXPECT_EQ(checkable, marked);
    EXPECT_EQ(checkable.count(kCmdExit), 0u);
}

// The mnemonic of a menu text: the character after a single '&' ("&&" shows one '&'), upper case.
char Mnemonic(const std::string& text, int* marks) {
    // Stays 0 when the text has no mark. With several marks the last one wins, but the caller
    // accepts only texts with exactly one.
    char mnemonic = 0;
    *marks = 0;
    // Adding 1 to i rather than taking 1 from size() keeps an empty text from wrapping round; a
    // lone '&' at the very end is ignored.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') {
            // toupper is defined only for unsigned char values and EOF, so a negative char must be
            // converted first.
            mnemonic = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
            ++*marks;
        }
        // Steps over the character after '&', so the second half of "&&" is not read as a new
        // mark. In "A && &B" the pair is skipped as one and only B counts.
        ++i;
    }
    return mnemonic;
}

// Checks the menu that starts at entry at; returns the entry after its end.
int CheckMnemonics(int at, const std::set<char>& reserved) {
    // Each call has its own set, so a letter may appear again in another menu but not twice in the
    // same one.
    std::set<char> used;
    while (at < AppMenuEntryCount) {
        // The index moves on before the entry is examined, so at the End entry it already points
        // behind it, which is the value to return.
        const AppMenuEntry& entry = AppMenuDescription[at++];
        if (entry.Kind == AppMenuKind::End) return at;
        if (entry.Kind == AppMenuKind::Separator) continue;
        if (std::string(entry.Text) == "-") continue; // a drive's place, named after the drive
        int marks = 0;
        const char mnemonic = Mnemonic(entry.Text, &marks);
        EXPECT_EQ(marks, 1) << entry.Text;
        EXPECT_TRUE(used.insert(mnemonic).second) << entry.Text << ": " << mnemonic << " twice in one menu";
        EXPECT_EQ(reserved.count(mnemonic), 0u) << entry.Text << ": Alt+" << mnemonic << " is an accelerator";
        // The recursive call consumes the submenu up to its End, and this loop goes on behind it.
        // Nothing is reserved inside, because Alt with a letter opens only the menus of the bar.
        if (entry.Kind == AppMenuKind::Popup) at = CheckMnemonics(at, {});
    }
    return at;
}

TEST_F(WindowTest, EveryMenuAndItemHasItsOwnMnemonicAndNoMenuTakesAnAcceleratorsAltKey) {
    std::set<char> altKeys;
    // Only accelerators with Alt alone compete with the menu bar; Alt combined with another
    // modifier does not.
    for (const AppAccelerator& a : AppAccelerators)
        if (a.Modifiers == kAppKeyAlt) altKeys.insert(static_cast<char>(a.Key));
    EXPECT_EQ(altKeys, (std::set<char>{'G', '1', '2', '3', '4'}));
    // Arriving at the entry count shows that the walk covered the whole table and that no surplus
    // End stopped it early.
    EXPECT_EQ(CheckMnemonics(0, altKeys), AppMenuEntryCount);
}

TEST_F(WindowTest, StateSlotKeysWrapBothWays) {
    // From slot 0 one step down wraps to 9, and F6 then steps up from 9 back to 0.
    AppTranslateAccelerator(0x76, 0, 0); // F7
    EXPECT_EQ(StateSlot, 9);
    EXPECT_STREQ(AppLastMessage, "State Slot 9 Selected");
    // The new slot's mark must be set and the old one's removed, since the ten items act as one
    // choice.
    EXPECT_TRUE(FakePlatform.Checks[kCmdStateSlotFirst + 9]);
    EXPECT_FALSE(FakePlatform.Checks[kCmdStateSlotFirst + 0]);
    AppTranslateAccelerator(0x75, 0, 0); // F6
    EXPECT_EQ(StateSlot, 0);
    Command(kCmdStateSlotFirst + 4);
    EXPECT_EQ(StateSlot, 4);
}

TEST_F(WindowTest, SoundRateCommands) {
    // superHqBefore is put in place before the command; rate and superHqAfter are what it must
    // leave.
    struct Case {
        int command;
        uint8_t superHqBefore;
        uint8_t rate;
        uint8_t superHqAfter;
        const char* message;
    };
    // The two lower rates switch SuperHQ off, while 44100 leaves it on. The SuperHQ command itself
    // selects rate 2 both when it enables and when it disables.
    const Case cases[] = {
        {kCmdSound11025, 1, 0, 0, "11025hz Sound Selected"},
        {kCmdSound22050, 1, 1, 0, "22050hz Sound Selected"},
        {kCmdSound44100, 1, 2, 1, "44100hz Sound Selected"},
        {kCmdSoundSuperHq, 0, 2, 1, "SuperHQ Sound Enabled"},
        {kCmdSoundSuperHq, 1, 2, 0, "SuperHQ Sound Disabled"},
    };
    for (const Case& c : cases) {
        // Starting from rate 0 makes each change to a higher rate visible, including the one that
        // the SuperHQ command brings about.
        CurrentWaveFormat = 0;
        SoundSuperHQ = c.superHqBefore;
        Command(c.command);
        EXPECT_EQ(CurrentWaveFormat, c.rate) << c.message;
        EXPECT_EQ(SoundSuperHQ, c.superHqAfter) << c.message;
        EXPECT_STREQ(AppLastMessage, c.message);
        // Looks at the rate given to the audio device, not just at the setting, so a command that
        // stored the rate without reopening the sound would fail.
        EXPECT_EQ(FakePlatform.AudioRate, OutputWaveFormats[c.rate].SamplesPerSecond) << c.message;
    }
}

TEST_F(WindowTest, CountryDuringAGameChangesTheFrameRateWithoutAReset) {
    host.StartFakeMachine();
    // The running game's count is the base: the country change must alter the timing and leave the
    // game going.
    const int resets = FakeMachine.HardResets;
    AppTranslateAccelerator(0x72, 0, 0); // F3
    EXPECT_EQ(FrameRate, 50);
    EXPECT_EQ(FakeMachine.HardResets, resets);
    EXPECT_STREQ(AppLastMessage, "Country set to EUR");
    EXPECT_TRUE(FakePlatform.Checks[kCmdCountryEurope]);
    EXPECT_FALSE(FakePlatform.Checks[kCmdCountryUsa]);
}

TEST_F(WindowTest, TogglesShowTheirState) {
    // Each row points at the setting itself, so the loop can force it to 0 first and knows that
    // the first command enables it.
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
    // With a value of 2 the command must give 3: bit 0 flips and bit 1 stays. Writing plain 0 or 1
    // would lose the upper bit.
    AlternateTiming = 2;
    Command(kCmdAlternateTiming);
    EXPECT_EQ(AlternateTiming, 3);
    AlternateTiming = 0;
    Command(kCmdAlternateTiming);
    EXPECT_STREQ(AppLastMessage, "Alternate Timing Enabled");
    Command(kCmdAlternateTiming);
    EXPECT_STREQ(AppLastMessage, "Standard Timing Enabled");
    // The sound is opened again when a machine is selected, so this takes effect with the
    // AppSelectMachine call below. After that the command can no longer choose standard timing.
    FakePlatform.AudioOpens = false;
    AppSelectMachine(MachineKind::None, 0, 2, 0);
    Command(kCmdAlternateTiming);
    EXPECT_EQ(AlternateTiming, 1);
    EXPECT_EQ(SoundStopped, 1);
}

TEST_F(WindowTest, RenderModeCommandsReopenTheDisplayOnlyWhenTheSizeChanges) {
    // Set directly, without opening the display, which is still 640 wide. Scanlines uses the same
    // width, so only the later change to the normal mode, 320 wide, opens it anew.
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
    // The cursor is hidden with the full screen and must come back with the window.
    EXPECT_FALSE(FakePlatform.CursorVisible);
    EXPECT_TRUE(FakePlatform.Checks[kCmdFullScreen]);
    Command(kCmdFullScreen);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_TRUE(FakePlatform.CursorVisible);
}

TEST_F(WindowTest, GuardedCommandsAreRefusedInSmallFullScreen) {
    // Mode 0 is the 320-wide one. It is set before going to full screen, so the guard meets a
    // small full screen.
    CurrentRenderMode = 0;
    Command(kCmdFullScreen);
    ASSERT_EQ(FullScreen, 1);
    Command(kCmdAbout);
    AppWindowProc(AppMessage::ContextMenu, 10, 10);
    Command(kCmdGameGenie);
    EXPECT_EQ(FakePlatform.Abouts, 0);
    EXPECT_EQ(FakePlatform.Popups, 0);
    // The refusal is silent: not even the Game Genie box that appears with no Genesis running may
    // open here.
    EXPECT_TRUE(FakePlatform.Boxes.empty());
    // In a 640x480 full screen they run.
    Command(kCmdRenderDouble);
    // The same command as before, now accepted, which shows that the size and not the full screen
    // itself was the obstacle.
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
        // Emptied for each command, so that exactly one box can be put down to it.
        FakePlatform.Boxes.clear();
        Command(command);
        ASSERT_EQ(FakePlatform.Boxes.size(), 1u) << command;
        EXPECT_EQ(FakePlatform.Boxes[0], "Save States|No game is running.") << command;
    }
    // The fake runs as a Genesis, so the same command now opens the dialog instead of the box.
    host.StartFakeMachine();
    Command(kCmdGameGenie);
    EXPECT_EQ(FakePlatform.PatchDialogs, 1);
}

TEST_F(WindowTest, MachinesNotBuiltInHaveTheirItemsDisabledAndTheirKeysDoNothing) {
    // The entries are copied and put back at the end because the table outlives the test. The
    // checks between use EXPECT, which does not leave the test, so a failure still reaches the
    // lines that restore them.
    const AppMachineEntry segaCd = AppMachines[2], masterSystem = AppMachines[3];
    AppMachines[2] = AppMachines[3] = {};
    // The items' enabled state is set when the window is created, so the window is built again
    // from the emptied table.
    AppDestroyWindow();
    AppCreateMainWindow();
    EXPECT_FALSE(FakePlatform.Enabled[kCmdLoadMasterSystem]);
    EXPECT_FALSE(FakePlatform.Enabled[kCmdLoadSegaCd]);
    // The drive items start a Sega CD, so they go grey together with its load command.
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
    // Samples the image rather than reading all of it. 4099 is 4096 + 3, so each probe falls three
    // bytes further into its 4 KB page than the last.
    for (uint32_t i = 0; i < kSmsRomImageSize; i += 4099)
        ASSERT_EQ(RomImage[i], 0xFF) << i;
    // PlayOneSegment returns how many frames it ran, and that moves the loop on. The machine must
    // survive at least 20 frames with nothing but 0xFF in its slot.
    for (int frames = 0; frames < 20;)
        frames += host.PlayOneSegment();
    AppTranslateAccelerator(0x09, kAppKeyShift, 0); // power off
    EXPECT_STREQ(AppLastMessage, "Master System Shutdown");
    // Powering off gives up the cartridge window, so code that reads RomImage must expect null
    // with no machine running.
    EXPECT_EQ(RomImage, nullptr);
}

TEST_F(WindowTest, PowerOffStopsTheGameAndClearsThePicture) {
    host.StartFakeMachine();
    // The picture may have been cleared during the start, so the test asks for exactly one more.
    const int clears = FakePlatform.Clears;
    AppTranslateAccelerator(0x09, kAppKeyShift, 0);
    EXPECT_EQ(CurrentMachine, MachineKind::None);
    EXPECT_STREQ(AppLastMessage, "Genesis Shutdown");
    EXPECT_EQ(FakePlatform.Clears, clears + 1);
}

TEST_F(WindowTest, CountryAndPreferenceCommandsSetAndCheckTheirItem) {
    Command(kCmdCountryJapan);
    EXPECT_EQ(CurrentCountry, 1);
    EXPECT_STREQ(AppLastMessage, "Country set to JAP");
    EXPECT_TRUE(FakePlatform.Checks[kCmdCountryJapan]);
    EXPECT_FALSE(FakePlatform.Checks[kCmdCountryUsa]);
    // Going down from 5 to 0 makes each step a change from the one before, and the inner loop
    // checks that exactly one of the six marks is set.
    for (int order = 5; order >= 0; --order) {
        Command(kCmdCountryOrderFirst + order);
        EXPECT_EQ(CountryOrder, order);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(FakePlatform.Checks[kCmdCountryOrderFirst + i], i == order) << order << " " << i;
    }
}

TEST_F(WindowTest, VSyncTogglesWithItsMessageAndCheckMark) {
    // Fixes the starting value, so that the first command is known to enable.
    VSyncEnabled = 0;
    Command(kCmdVSync);
    EXPECT_EQ(VSyncEnabled, 1);
    EXPECT_STREQ(AppLastMessage, "VSync Enabled");
    EXPECT_TRUE(FakePlatform.Checks[kCmdVSync]);
    Command(kCmdVSync);
    EXPECT_EQ(VSyncEnabled, 0);
    EXPECT_STREQ(AppLastMessage, "VSync Disabled");
    EXPECT_FALSE(FakePlatform.Checks[kCmdVSync]);
}

// The answer ChooseLog gives for the save dialog; an empty string means the user cancelled.
std::string LogChoice;
bool ChooseLog(const char*, const char*, const char*, const char*, char* path, size_t size) {
    if (LogChoice.empty()) return false;
    // snprintf never writes past size and always ends the text with a zero, so a path that is too
    // long is cut.
    std::snprintf(path, size, "%s", LogChoice.c_str());
    return true;
}

// A log command starts its log in the chosen file and keeps the path; the next one stops it; a cancelled
// choice starts nothing.
TEST_F(WindowTest, LogCommandsStartInTheChosenFileAndStop) {
    struct Case {
        const char* name;
        int command;
        // Points at the global and not at its value, because the file is opened and closed while
        // the case runs and each check must read it afresh.
        FILE* const* file;
        char* setting;
        const char* started;
        const char* stopped;
    };
    const Case cases[] = {
        {"wav", kCmdWavLog, &WavLogFile, WAVFilesPath, "WAV Logging Started", "WAV Logging Stopped"},
        {"vgm", kCmdVgmLog, &VgmLogFile, VGMFilesPath, "VGM Logging Started", "VGM Logging Stopped"},
    };
    HostDialogs.ChooseSaveFile = ChooseLog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The process id keeps test programs that run at the same time from sharing a file.
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("talo_log_" + std::to_string(getpid()) + "." + c.name);
        // The cancelled choice is tried first, while no log is running: no file may open and no
        // message may appear.
        LogChoice.clear();
        AppLastMessage[0] = '\0';
        Command(c.command);
        EXPECT_EQ(*c.file, nullptr);
        EXPECT_STREQ(AppLastMessage, "");
        LogChoice = file.string();
        Command(c.command);
        EXPECT_NE(*c.file, nullptr);
        EXPECT_STREQ(AppLastMessage, c.started);
        EXPECT_EQ(std::string(c.setting), LogChoice);
        // The same command stops a running log without asking for a file, and the log's file stays
        // on disk.
        Command(c.command);
        EXPECT_EQ(*c.file, nullptr);
        EXPECT_STREQ(AppLastMessage, c.stopped);
        EXPECT_TRUE(std::filesystem::exists(file));
        std::filesystem::remove(file);
    }
}

// The PC scan code of an accelerator's key.
int ScanCodeOfKey(int virtualKey) {
    // Scan codes follow the keyboard's rows and not the alphabet, so letters need a table indexed
    // from 'A'. 'A' gives 30, the code that the last shortcut test passes by hand.
    static constexpr uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (virtualKey >= 'A' && virtualKey <= 'Z') return kLetters[virtualKey - 'A'];
    // The digits are consecutive: '1' gives 2 and '9' gives 10. '0' is not covered.
    if (virtualKey >= '1' && virtualKey <= '9') return 2 + (virtualKey - '1');
    // F1 gives 59 and F10 gives 68. F11 and F12 do not continue the run, so they have lines of
    // their own.
    if (virtualKey >= 0x70 && virtualKey <= 0x79) return 59 + (virtualKey - 0x70); // F1-F10
    if (virtualKey == 0x7A) return 87;
    if (virtualKey == 0x7B) return 88;
    // Any key not handled above comes out as 1, the code of Esc, so an accelerator on a new kind
    // of key needs a branch here first.
    return virtualKey == 0x09 ? 15 : 1; // Tab, Esc
}

// A state of machine, pad keys and hand, with the expected result for each of three groups of
// accelerators: with Ctrl, with Shift or Alt but no Ctrl, and with no modifier.
struct ShortcutCase {
    const char* name;
    bool running;
    bool padsTakeShortcutKeys; // the left modifiers and every key of a shortcut without modifiers
    bool rightHand;            // the modifiers are held on their right-hand keys
    bool ctrlFires, shiftAltFires, plainFires;
};
// With the default keys right Ctrl is pad 2's Start, and A, C, L, M and V are pad keys.
const ShortcutCase kShortcutCases[] = {
    // name                          running pads  right  Ctrl   Shift/Alt plain
    {"idle_default_keys_right_hand", false, false, true, true, true, true},
    {"idle_shortcut_keys_on_pads", false, true, false, true, true, true},
    {"running_default_keys_left_hand", true, false, false, true, true, true},
    {"running_default_keys_right_hand", true, false, true, false, true, true},
    {"running_shortcut_keys_on_pads_left_hand", true, true, false, false, false, false},
    {"running_shortcut_keys_on_pads_right_hand", true, true, true, true, true, false},
};

// Replaces the keyboard with a fake desktop and the accelerators' target with a recorder, and puts
// the hooks back afterwards. The test sees which command an accelerator would send, without loads,
// dialogs or power changes taking place.
class ShortcutFixture : public testing::Test {
  protected:
    void SetUp() override {
        // The hooks are copied before Install changes them; saving them later would make TearDown
        // restore the fake ones.
        savedInput_ = InputPlatform;
        savedDialogs_ = HostDialogs;
        desktop_.Install();
        // The target is a plain function pointer, so the lambda may capture nothing. That is why
        // Fired is a static member.
        AppAcceleratorTarget = [](AppMessage message, long first, long) -> long {
            if (message == AppMessage::Command) Fired.push_back(static_cast<int>(first));
            return 0;
        };
    }
    void TearDown() override {
        AppAcceleratorTarget = AppWindowProc;
        InputPlatform = savedInput_;
        HostDialogs = savedDialogs_;
        FakeInput = nullptr;
        // Fired is static and outlives the test object, so it is emptied for the next test.
        Fired.clear();
    }
    static inline std::vector<int> Fired;
    HostFixture host;
    InputPlatformHooks savedInput_;
    HostDialogHooksRecord savedDialogs_;
    FakeInputDesktop desktop_;
};
// Runs the accelerator table once for each row of kShortcutCases.
class ShortcutTest : public ShortcutFixture, public testing::WithParamInterface<ShortcutCase> {};

TEST_P(ShortcutTest, EveryAcceleratorFiresUnlessAPadKeyIsPressedForIt) {
    const ShortcutCase& c = GetParam();
    if (c.padsTakeShortcutKeys) {
        // Left Ctrl, Shift and Alt, Tab, F1-F8 and Esc on pad 1, F9-F12 on pad 2 (no right-hand key).
        const uint8_t pad1[12] = {0x1D, 0x2A, 0x38, 15, 59, 60, 61, 62, 63, 64, 65, 66};
        const uint8_t pad2[12] = {67, 68, 87, 88, 1, 0, 0, 0, 0, 0, 0, 0};
        // The pads' keys are in place before the machine starts, so the running case sees them
        // from its first moment.
        std::memcpy(Player1Keys, pad1, 12);
        std::memcpy(Player2Keys, pad2, 12);
    }
    if (c.running) host.StartFakeMachine();
    for (const AppAccelerator& a : AppAccelerators) {
        // Keys pressed for the previous accelerator would otherwise still be held and change the
        // result of this one.
        std::memset(desktop_.Keys, 0, sizeof desktop_.Keys);
        // The right Ctrl and Alt have the left key's code plus 0x80, so 0x1D becomes 0x9D and 0x38
        // becomes 0xB8; the right Shift has the separate code 0x36.
        if (a.Modifiers & kAppKeyControl) desktop_.Press(c.rightHand ? 0x9D : 0x1D);
        if (a.Modifiers & kAppKeyShift) desktop_.Press(c.rightHand ? 0x36 : 0x2A);
        if (a.Modifiers & kAppKeyAlt) desktop_.Press(c.rightHand ? 0xB8 : 0x38);
        const int code = ScanCodeOfKey(a.Key);
        desktop_.Press(code);
        // Ctrl is asked before Shift and Alt, so a shortcut with Ctrl and Shift is judged by
        // ctrlFires. With default keys and the right hand in a running game that is false, because
        // right Ctrl belongs to pad 2.
        const bool fires = a.Modifiers == 0                 ? c.plainFires
                           : (a.Modifiers & kAppKeyControl) ? c.ctrlFires
                                                            : c.shiftAltFires;
        Fired.clear();
        // Both the return value and the recorded command are checked: a refused key must send
        // nothing, an accepted one exactly its own command, once.
        EXPECT_EQ(AppTranslateAccelerator(a.Key, a.Modifiers, code), fires) << a.Command;
        EXPECT_EQ(Fired, fires ? std::vector<int>{a.Command} : std::vector<int>{}) << a.Command;
    }
}
INSTANTIATE_TEST_SUITE_P(Window, ShortcutTest, testing::ValuesIn(kShortcutCases), TaloCaseNames::CaseName());

TEST_F(ShortcutFixture, AModifierNotSeenHeldCountsAsTheUsers) {
    // Ctrl went down before the window had the keyboard: nothing says a pad uses it.
    host.StartFakeMachine();
    // No key is down on the fake desktop, so Ctrl is known only from the argument. 30 is the scan
    // code of A.
    EXPECT_TRUE(AppTranslateAccelerator('A', kAppKeyControl, 30));
    EXPECT_EQ(Fired, std::vector<int>{kCmdLoadGameGear});
}

TEST_F(WindowTest, SystemCommandsThatResizeMoveByKeyboardOrPowerDownAreSwallowed) {
    // A result of 1 means that the window procedure has dealt with the command itself.
    for (long command : {0xF000L, 0xF010L, 0xF030L, 0xF170L})
        EXPECT_EQ(AppWindowProc(AppMessage::SysCommand, command, 0), 1) << command;
    // 0xF012 differs from the swallowed 0xF010 only in its low four bits, so the procedure must
    // compare the whole value; masking those bits would block the drag as well.
    EXPECT_EQ(AppWindowProc(AppMessage::SysCommand, 0xF012, 0), 0); // a caption drag
}

TEST_F(WindowTest, TitleShowsTheMachineAndTheGameName) {
    host.StartFakeMachine();
    // The name is a field of 48 characters padded with spaces, without a terminator.
    std::memset(GameName, ' ', 48);
    std::memcpy(GameName, "MY GAME", 7);
    AppUpdateTitle();
    EXPECT_NE(FakePlatform.Title.find("- Genesis - MY GAME"), std::string::npos) << FakePlatform.Title;
    // The title ends with the name itself, so the padding must have been trimmed.
    EXPECT_EQ(FakePlatform.Title.substr(FakePlatform.Title.size() - 7), "MY GAME");
    CurrentCountry = 1;
    GameName[0] = 'X';
    std::memset(GameName + 1, ' ', 47);
    GameName[47] = 'Z'; // character 47 is never shown; a name of one character is not shown
    AppUpdateTitle();
    // Character 47 is left out, which leaves only the X, and a single character is dropped. The
    // title therefore ends with the machine, now named by country 1.
    EXPECT_EQ(FakePlatform.Title.substr(FakePlatform.Title.size() - 11), "- MegaDrive");
    // The Master System family by its video mode and model.
    CurrentMachine = MachineKind::MasterSystem;
    // The video mode decides first: Graphics1 on a Master System model reads as Sega Game 1000,
    // while Mode4 leaves the choice to the model.
    for (auto [mode, model, text] :
         {std::tuple{SmsVdpMode::Graphics1, SmsModel::MasterSystem, "- Sega Game 1000"},
          {SmsVdpMode::Mode4, SmsModel::MasterSystem, "- Master System"},
          {SmsVdpMode::Mode4, SmsModel::GameGear, "- GameGear"}}) {
        SmsVdpCurrentMode = mode;
        SmsCurrentModel = model;
        AppUpdateTitle();
        EXPECT_NE(FakePlatform.Title.find(text), std::string::npos) << FakePlatform.Title;
    }
    // The mode, model and kind were set by hand while the fake Genesis was running, so they are
    // put back before anything else acts on them.
    SmsVdpCurrentMode = SmsVdpMode::Mode4;
    SmsCurrentModel = SmsModel::MasterSystem;
    CurrentMachine = MachineKind::Genesis;
    std::memcpy(GameName, "A\x01\xE9", 3);
    AppUpdateTitle();
    // The control character 0x01 is shown as a question mark, while 0xE9 passes unchanged. The six
    // characters are the separator, A, the question mark and that byte.
    EXPECT_EQ(FakePlatform.Title.substr(FakePlatform.Title.size() - 6), " - A?\xE9");
    std::memset(GameName, ' ', 48);
}

TEST_F(WindowTest, MinimiseStopsTheSoundAndExitEndsTheLoop) {
    // The sound must be running first, or the stop on minimising would show no change.
    AudioStart();
    AppWindowProc(AppMessage::Size, kAppSizeMinimized, 0);
    EXPECT_EQ(SoundStopped, 1);
    AppWindowProc(AppMessage::Size, kAppSizeRestored, 0);
    EXPECT_EQ(AppMinimized, 0);
    // Exit has to do both: destroy the window and set the flag that ends the main loop.
    Command(kCmdExit);
    EXPECT_TRUE(AppQuitPosted);
    EXPECT_FALSE(FakePlatform.WindowExists);
}

} // namespace
