// The property sheet's pages as plain code: what each control shows, what Apply stores, which events
// mark the sheet changed, the browse choosers and the controller page's device list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "common/host_dialogs.h"
#include "common/shared_state.h"
#include "host/config_file.h"
#include "host/config_sheet.h"
#include "host/input.h"
#include "host/input_capture.h"
#include "host/settings.h"
#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// Calls the page procedures directly on a plain ConfigPageControls, with no window involved. Open
// copies the global settings into the controls, the test changes the controls as a user would, and
// Apply copies them back; the other events return whether the sheet now counts as changed.
// Choosers, capture window and the sheet itself are replaced by hooks with lambdas that capture
// nothing, so file-level variables carry data in and out of them. The fixture loads default
// settings, and saves and restores the input device record and the capture hooks that tests
// overwrite.
class SheetPagesTest : public testing::Test {
  protected:
    // The capture hooks are saved before they are emptied, so a test that captures supplies its
    // own Create and reaches no real window.
    void SetUp() override {
        ConfigSetDefaults();
        savedDevice_ = InputDevice;
        savedCapture_ = InputCaptureWindow;
        InputCaptureWindow = {};
    }
    void TearDown() override {
        HostDialogs = {};
        InputDevice = savedDevice_;
        InputCaptureWindow = savedCapture_;
    }
    // Starts zeroed for each test: what a test reads from it after Open was put there by the page
    // and not by an earlier test.
    ConfigPageControls controls_ = {};
    InputDeviceRecord savedDevice_;
    InputCaptureWindowHooks savedCapture_;
};

// Position of the FM unit's box among the check boxes of the Master System page.
constexpr int kFmCheck = 2;

// One round trip: the setting before, whether the box shows ticked, what the user leaves it at,
// and the byte stored.
struct FmCase {
    const char* name;
    uint8_t before;
    bool shown;
    bool ticked;
    uint8_t after;
};
class SheetFmUnitTest : public SheetPagesTest, public testing::WithParamInterface<FmCase> {};
// Bit 0 is the box, bits 1 to 3 are kept from the old value, and the upper four are dropped. For
// 0xF4 the box shows clear; ticking it stores 0x04 + 1 = 0x05. For 0x0B it shows ticked, and
// clearing it stores 0x0A.
TEST_P(SheetFmUnitTest, ShowsBitZeroAndKeepsTheGameBits) {
    const FmCase& c = GetParam();
    SmsFmUnitState = c.before;
    ConfigSmsPageProc(ConfigPageEvent::Open, 0, controls_);
    EXPECT_EQ(controls_.Checks[kFmCheck], c.shown);
    controls_.Checks[kFmCheck] = c.ticked;
    ConfigSmsPageProc(ConfigPageEvent::Apply, 0, controls_);
    EXPECT_EQ(SmsFmUnitState, c.after);
}
INSTANTIATE_TEST_SUITE_P(Sheet, SheetFmUnitTest,
                         testing::Values(FmCase{"byte_244_ticked", 0xF4, false, true, 0x05},
                                         FmCase{"byte_244_cleared", 0xF4, false, false, 0x04},
                                         FmCase{"byte_11_cleared", 0x0B, true, false, 0x0A},
                                         FmCase{"byte_1_ticked", 0x01, true, true, 0x01},
                                         FmCase{"byte_255_ticked", 0xFF, true, true, 0x0F}),
                         TaloCaseNames::CaseName());

// The shown and chosen fields are positions among the four choices, with -1 for none selected; the
// setting and stored fields are the values themselves.
struct ReadAheadCase {
    const char* name;
    uint32_t setting;
    int shown;
    int chosen;
    uint32_t stored;
};
class SheetReadAheadTest : public SheetPagesTest, public testing::WithParamInterface<ReadAheadCase> {};
// Choices 0 to 3 stand for 1, 2, 4 and 8. A setting of 3 matches none, so it shows as -1, and
// applying with -1 stores 8.
TEST_P(SheetReadAheadTest, ShowsTheEqualChoiceAndStoresEightForTheRest) {
    const ReadAheadCase& c = GetParam();
    CDReadAhead = c.setting;
    ConfigSegaCdPageProc(ConfigPageEvent::Open, 0, controls_);
    EXPECT_EQ(controls_.ReadAhead, c.shown);
    controls_.ReadAhead = c.chosen;
    ConfigSegaCdPageProc(ConfigPageEvent::Apply, 0, controls_);
    EXPECT_EQ(CDReadAhead, c.stored);
}
// The last case starts from 4, which does have a choice, and still stores 8: the fallback depends
// on the missing selection and not on the old setting.
INSTANTIATE_TEST_SUITE_P(Sheet, SheetReadAheadTest,
                         testing::Values(ReadAheadCase{"one", 1, 0, 0, 1}, ReadAheadCase{"two", 2, 1, 1, 2},
                                         ReadAheadCase{"four", 4, 2, 2, 4},
                                         ReadAheadCase{"eight", 8, 3, 3, 8},
                                         ReadAheadCase{"three_unlisted", 3, -1, -1, 8},
                                         ReadAheadCase{"none_chosen", 4, 2, -1, 8}),
                         TaloCaseNames::CaseName());

TEST_F(SheetPagesTest, NamingChoiceAndFlagChecks) {
    // The naming choice runs opposite to the flag: BRMPerGame 0 shows as choice 1, and choice 0
    // stores 1.
    BRMPerGame = 0;
    AutoChecksums = 2; // only 1 shows ticked
    SramDisabled = 1;
    ConfigSegaCdPageProc(ConfigPageEvent::Open, 0, controls_);
    EXPECT_EQ(controls_.Naming, 1);
    controls_.Naming = 0;
    ConfigSegaCdPageProc(ConfigPageEvent::Apply, 0, controls_);
    EXPECT_EQ(BRMPerGame, 1);

    // A separate set of controls, so the values left by the Sega CD page cannot pass for the
    // Genesis page's own.
    ConfigPageControls genesis = {};
    ConfigGenesisPageProc(ConfigPageEvent::Open, 0, genesis);
    EXPECT_FALSE(genesis.Checks[0]);
    EXPECT_TRUE(genesis.Checks[1]);
    // Nothing was changed, yet AutoChecksums goes from 2 to 0: Apply writes what the box shows, so
    // a value other than 0 and 1 does not survive it.
    ConfigGenesisPageProc(ConfigPageEvent::Apply, 0, genesis);
    EXPECT_EQ(AutoChecksums, 0);
    EXPECT_EQ(SramDisabled, 1);
}

TEST_F(SheetPagesTest, TextFieldsShowTheirSettingsAndStoreAtMost259Bytes) {
    std::strcpy(SMSEURBIOS, "/bios/eur.sms");
    ConfigSmsPageProc(ConfigPageEvent::Open, 0, controls_);
    EXPECT_STREQ(controls_.Texts[2], "/bios/eur.sms");
    EXPECT_STREQ(controls_.Texts[4], SxMFiles);
    // What a field hands back is cut to the setting, never past it, and not inside a character.
    std::string longText(258, 'a');
    // Each of these characters is two bytes in UTF-8. After 258 letters, one byte is left of the
    // 259 allowed, which is half of the first character, so the text is cut back to 258 and not
    // split inside it.
    longText += "\xC3\xA9\xC3\xA9";
    ConfigStoreText(controls_.Texts[3], kSettingPathSize, longText.c_str());
    ConfigSmsPageProc(ConfigPageEvent::Apply, 0, controls_);
    EXPECT_EQ(std::string(GGBIOS), std::string(258, 'a'));
    // A field that was not edited is written back as it was loaded.
    EXPECT_STREQ(SMSEURBIOS, "/bios/eur.sms");
}

// The return value is what enables the Apply button. The last number names the control on its
// page, and a page answers false for a number it does not have, as with the Genesis page's check 2
// and field 4.
TEST_F(SheetPagesTest, EveryEditedControlMarksTheSheetChanged) {
    for (int check = 0; check < 4; ++check)
        EXPECT_TRUE(ConfigSmsPageProc(ConfigPageEvent::Check, check, controls_)) << check;
    EXPECT_TRUE(ConfigGenesisPageProc(ConfigPageEvent::Check, 0, controls_));
    EXPECT_TRUE(ConfigGenesisPageProc(ConfigPageEvent::Check, 1, controls_));
    EXPECT_FALSE(ConfigGenesisPageProc(ConfigPageEvent::Check, 2, controls_)) << "no such switch";
    EXPECT_TRUE(ConfigSmsPageProc(ConfigPageEvent::Edit, 5, controls_));
    EXPECT_TRUE(ConfigSegaCdPageProc(ConfigPageEvent::Edit, 0, controls_));
    EXPECT_FALSE(ConfigGenesisPageProc(ConfigPageEvent::Edit, 4, controls_)) << "no such field";
    EXPECT_TRUE(ConfigSegaCdPageProc(ConfigPageEvent::Choice, 0, controls_));
    EXPECT_TRUE(ConfigControllersPageProc(ConfigPageEvent::Select, 4, controls_));
    // Events that are no edit must not mark the sheet changed.
    EXPECT_FALSE(ConfigGenesisPageProc(ConfigPageEvent::Other, 0, controls_));
}

// Holds the arguments of the last chooser call. The texts are copied into strings because the path
// buffer is overwritten by the answer before the test looks at them.
struct ChooserCall {
    std::string title, filterName, pattern, start;
    const char* answer; // null: cancelled
    size_t size;
};
ChooserCall Call;

TEST_F(SheetPagesTest, FileBrowseStoresTheChoiceAtOnce) {
    HostDialogs.ChooseOpenFile = [](const char* title, const char* filterName, const char* pattern,
                                    char* path, size_t size) {
        // The path buffer works both ways: it comes in with the current setting, where the chooser
        // starts, and goes out with the answer. It has to be recorded before the strcpy on the
        // next line.
        Call = {title, filterName, pattern, path, nullptr, size};
        std::strcpy(path, "/bios/usa.bin");
        return true;
    };
    std::strcpy(SCDUSABIOS, "/old/usa.bin");
    ConfigSegaCdPageProc(ConfigPageEvent::Open, 0, controls_);
    EXPECT_TRUE(ConfigSegaCdPageProc(ConfigPageEvent::Browse, 0, controls_));
    EXPECT_EQ(Call.title, "Load SegaCD USA BIOS");
    EXPECT_EQ(Call.filterName, "SegaCD USA BIOS");
    EXPECT_EQ(Call.pattern, "*.bin");
    EXPECT_EQ(Call.start, "/old/usa.bin");
    // The buffer has 260 bytes, the 259 of the longest path and its terminator.
    EXPECT_EQ(Call.size, 260u);
    // No Apply was sent: the setting and the visible field both change as part of the Browse
    // event.
    EXPECT_STREQ(SCDUSABIOS, "/bios/usa.bin");
    EXPECT_STREQ(controls_.Texts[0], "/bios/usa.bin");
}

// A null answer and an empty one differ: null means cancelled, so the old folder stays, while an
// empty string is a choice and clears the setting.
struct FolderCase {
    const char* name;
    const char* answer; // null: the chooser is cancelled
    const char* stored;
    bool chosen;
};
class SheetFolderTest : public SheetPagesTest, public testing::WithParamInterface<FolderCase> {};
// Passes the current case's answer to the chooser lambda, which cannot capture it.
const char* FolderAnswer = nullptr;
// A separator at the end is removed, so "/home/user/saves/" is stored without its last slash, but
// "/" alone is kept because nothing would be left of the root. On cancel, Browse returns false and
// neither the setting nor the field changes.
TEST_P(SheetFolderTest, FolderChooserResult) {
    const FolderCase& c = GetParam();
    FolderAnswer = c.answer;
    HostDialogs.ChooseFolder = [](const char* title, char* path, size_t size) {
        Call = {title, "", "", path, FolderAnswer, size};
        if (!FolderAnswer) return false;
        std::strcpy(path, FolderAnswer);
        return true;
    };
    std::strcpy(PatchFiles, "/old/patches");
    ConfigGenesisPageProc(ConfigPageEvent::Open, 0, controls_);
    EXPECT_EQ(ConfigGenesisPageProc(ConfigPageEvent::Browse, 2, controls_), c.chosen);
    EXPECT_EQ(Call.title, "Select Patch File Folder");
    EXPECT_EQ(Call.start, "/old/patches");
    EXPECT_STREQ(PatchFiles, c.stored);
    EXPECT_STREQ(controls_.Texts[2], c.stored);
}
INSTANTIATE_TEST_SUITE_P(
    Sheet, SheetFolderTest,
    testing::Values(FolderCase{"folder", "/home/user/saves", "/home/user/saves", true},
                    FolderCase{"trailing_separator", "/home/user/saves/", "/home/user/saves", true},
                    FolderCase{"root", "/", "/", true}, FolderCase{"empty", "", "", true},
                    FolderCase{"cancelled", nullptr, "/old/patches", false}),
    TaloCaseNames::CaseName());

TEST_F(SheetPagesTest, TheDeviceListNamesTheDevicesItReads) {
    InputDevice.JoystickCount = 3;
    // A joystick without axes is left out, but the others keep their numbers. The list is
    // therefore Keyboard, Joystick 2, Joystick 3, and a position in it is not the same as a device
    // number.
    InputDevice.JoystickAxisCount[0] = 0; // no axes: not offered
    InputDevice.JoystickAxisCount[1] = 2;
    InputDevice.JoystickAxisCount[2] = 2;
    ConfigDeviceList list;
    ConfigListDevices(list);
    ASSERT_EQ(list.Count, 3);
    EXPECT_STREQ(list.Names[0], "Keyboard");
    EXPECT_STREQ(list.Names[1], "Joystick 2");
    EXPECT_STREQ(list.Names[2], "Joystick 3");

    // The setting counts joysticks from 1, with 0 for the keyboard. Device 3 stands at position 2
    // of the list; device 1 has no axes, is not listed, and so shows as -1.
    Joystick1Using = 3;
    Joystick2Using = 1; // the device without axes: not in the list
    Joystick2Type = 2;
    ConfigControllersPageProc(ConfigPageEvent::Open, 0, controls_);
    EXPECT_EQ(controls_.Devices[0], 2);
    EXPECT_EQ(controls_.Devices[4], -1);
    EXPECT_EQ(controls_.Types[4], 2);
    // Row 1 is a multitap row, which has no setting to show.
    EXPECT_EQ(controls_.Types[1], -1);
    // Translated back on Apply: position 1 is the entry "Joystick 2", so 2 is stored, not 1.
    controls_.Devices[0] = 1;
    controls_.Types[0] = 0;
    ConfigControllersPageProc(ConfigPageEvent::Apply, 0, controls_);
    EXPECT_EQ(Joystick1Using, 2); // position 1 is joystick 2
    EXPECT_EQ(Joystick1Type, 0);
    // Port 2 still has -1 in its device row, and Apply leaves such a setting alone. Otherwise a
    // joystick that is unusable for the moment would lose its assignment.
    EXPECT_EQ(Joystick2Using, 1); // nothing selected: kept
    EXPECT_EQ(Joystick2Type, 2);
}

std::string CaptureTitle;
TEST_F(SheetPagesTest, TheCaptureButtonStoresItsRowAndPicksKeysOrButtons) {
    InputDevice.JoystickCount = 1;
    InputDevice.JoystickAxisCount[0] = 2;
    // Notes the title and returns null, so the capture ends without a window and without waiting
    // for keys.
    InputCaptureWindow.Create = [](const char* title) -> void* {
        CaptureTitle = title;
        return nullptr;
    };
    ConfigControllersPageProc(ConfigPageEvent::Open, 0, controls_);
    controls_.Types[4] = 2;
    controls_.Devices[4] = 1;
    // Row 4 is port 2. The event stores that row's type and device without an Apply, as the
    // capture needs to know which device it is for; position 1 is a joystick, so buttons are asked
    // for.
    ConfigControllersPageProc(ConfigPageEvent::Capture, 4, controls_);
    EXPECT_EQ(Joystick2Type, 2);
    EXPECT_EQ(Joystick2Using, 1);
    EXPECT_EQ(CaptureTitle, "Set Joystick Buttons");
    EXPECT_EQ(Player2Keys[0], 0); // the joystick capture cleared the direction keys
    // Position 0 is the keyboard, so the same event on row 0 asks for keys. No key arrives, and
    // the existing binding of 200 stays.
    controls_.Devices[0] = 0;
    ConfigControllersPageProc(ConfigPageEvent::Capture, 0, controls_);
    EXPECT_EQ(CaptureTitle, "Set Keyboard Controls");
    EXPECT_EQ(Player1Keys[0], 200);
}

// How the sheet ends after port 2 was set to a 6-button pad on joystick 1 and its buttons captured.
struct SheetEndCase {
    const char* name;
    // When set, the page is applied after port 2 is captured and before port 1 is touched, so only
    // the first change should outlive a cancelled sheet.
    bool applyAfterPort2;
    bool captureKeysForPort1; // after the Apply, if any
    int result;
    bool port2Kept, port1Kept;
};
// Only kConfigSheetOk keeps everything; a result of 0 or -1 takes back what came after the last
// Apply. In the last row port 2 was applied and stays, while the keys captured for port 1
// afterwards are undone.
const SheetEndCase kSheetEndCases[] = {
    {"cancel", false, false, 0, false, false},
    {"ok", false, true, kConfigSheetOk, true, true},
    {"closed", false, true, -1, false, false},
    {"apply_then_cancel", true, false, 0, true, false},
    {"apply_more_then_cancel", true, true, 0, true, false},
};
class SheetEndTest : public SheetPagesTest, public testing::WithParamInterface<SheetEndCase> {};
const SheetEndCase* SheetEnd = nullptr;
ConfigPageControls* SheetControls = nullptr;
TEST_P(SheetEndTest, OnlyOkOrApplyKeepTheBindingsChangedInTheSheet) {
    SheetEnd = &GetParam();
    SheetControls = &controls_;
    InputDevice.JoystickCount = 1;
    InputDevice.JoystickAxisCount[0] = 2;
    // The capture windows stand for themselves: the joystick capture clears the direction keys, and the
    // buttons are set here as if captured.
    InputCaptureWindow.Create = [](const char*) -> void* { return nullptr; };
    // The fixture does not look after ConfigSheet, so the test saves it here and restores it
    // before the checks.
    const ConfigSheetHooks saved = ConfigSheet;
    // Plays a whole session inside ConfigShowPropertySheet: what it changes lies between the point
    // where the old bindings are remembered and the point where the returned result decides
    // whether they come back.
    ConfigSheet.Show = [] {
        ConfigPageControls& controls = *SheetControls;
        ConfigControllersPageProc(ConfigPageEvent::Open, 0, controls);
        controls.Types[4] = 2;
        controls.Devices[4] = 1;
        ConfigControllersPageProc(ConfigPageEvent::Capture, 4, controls);
        Player2Buttons[0] = 9;
        // Capture has already written the bindings to the settings; the Apply makes them the state
        // that a later cancel returns to.
        if (SheetEnd->applyAfterPort2) ConfigControllersPageProc(ConfigPageEvent::Apply, 0, controls);
        if (SheetEnd->captureKeysForPort1) {
            controls.Types[0] = 0;
            ConfigControllersPageProc(ConfigPageEvent::Capture, 0, controls);
            Player1Keys[4] = 99;
        }
        return SheetEnd->result;
    };
    const SheetEndCase& c = GetParam();
    ConfigShowPropertySheet();
    ConfigSheet = saved;
    // The second value in each check is the default from SetUp, so an undone change must bring
    // back exactly that, including the direction key 72 that the joystick capture had cleared.
    EXPECT_EQ(Joystick2Type, c.port2Kept ? 2 : 1);
    EXPECT_EQ(Joystick2Using, c.port2Kept ? 1 : 0);
    EXPECT_EQ(Player2Keys[0], c.port2Kept ? 0 : 72);
    EXPECT_EQ(Player2Buttons[0], c.port2Kept ? 9 : 0);
    EXPECT_EQ(Joystick1Type, c.port1Kept ? 0 : 1);
    EXPECT_EQ(Player1Keys[4], c.port1Kept ? 99 : 30);
}
INSTANTIATE_TEST_SUITE_P(Sheet, SheetEndTest, testing::ValuesIn(kSheetEndCases), TaloCaseNames::CaseName());

bool SavedBeforeTheSheet = false;
TEST_F(SheetPagesTest, TheSheetSavesTheBatteryRamBeforeItOpens) {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char folder[] = "/tmp/talo_sheet_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/game.srm";
    // The save needs an owner, a path and a range of used bytes; the one nonzero byte at 3 lies
    // inside the range 0 to 15.
    BatteryRamFile.Owner = MachineKind::Genesis;
    ConfigStoreText(BatteryRamFile.Path, sizeof BatteryRamFile.Path, path.c_str());
    BatteryRamRange = {0, 15};
    BatteryRam[3] = 0x5A;
    // Static so that the lambda below can use it without a capture.
    static std::string Path;
    Path = path;
    const ConfigSheetHooks saved = ConfigSheet;
    // Looks for the file while the sheet would be open. Checking after ConfigShowPropertySheet
    // returned could not tell a save before the sheet from one after it.
    ConfigSheet.Show = [] {
        FILE* file = std::fopen(Path.c_str(), "rb");
        SavedBeforeTheSheet = file != nullptr;
        if (file) std::fclose(file);
        return 1;
    };
    ConfigShowPropertySheet();
    ConfigSheet = saved;
    // Without an owner and a path, no later test can save into the folder that is removed below.
    BatteryRamFile = {MachineKind::None, ""};
    EXPECT_TRUE(SavedBeforeTheSheet);
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}

} // namespace
