// The menus and the accelerator keys of the main window, as plain data the platform builds them from.
#include "host/app_window.h"

namespace {
// Each modifier is its own bit (1, 2, 4), and AppTranslateAccelerator compares the whole value:
// Ctrl+Shift gives 3, which does not match an entry that asks for Ctrl alone.
constexpr int kShift = kAppKeyShift;
constexpr int kCtrl = kAppKeyControl;
constexpr int kAlt = kAppKeyAlt;
// Virtual-key codes. Letters and digits need no constant, as their codes equal the upper-case
// ASCII character: 'M' is 0x4D. A lower-case letter in the table would name another key.
constexpr int kTab = 0x09;
constexpr int kEsc = 0x1B;
// Function keys have consecutive virtual-key codes and n counts from 1: F(1) is 0x70, F(5) is
// 0x74, F(12) is 0x7B.
constexpr int F(int n) {
    return 0x6F + n;
}

// These macros fill an AppMenuEntry by position: kind, text, command, shortcut, checkable. A
// pop-up needs an END of its own after its last entry, or what follows would land inside it.
#define POPUP(text)                                                                                          \
    { AppMenuKind::Popup, text, 0, nullptr, false }
// key is just the text shown beside the item. The key press itself works through AppAccelerators,
// so a changed shortcut must be edited in both tables.
#define ITEM(text, command, key)                                                                             \
    { AppMenuKind::Item, text, command, key, false }
// An item that shows a check mark (one of the AppCheck*Menu routines sets it).
#define CHECK(text, command, key)                                                                            \
    { AppMenuKind::Item, text, command, key, true }
#define SEPARATOR                                                                                            \
    { AppMenuKind::Separator, nullptr, 0, nullptr, false }
// Closes the innermost pop-up still open, which lets one pop-up sit inside another.
#define END                                                                                                  \
    { AppMenuKind::End, nullptr, 0, nullptr, false }
} // namespace

// AppTranslateAccelerator takes the first entry whose key and modifiers both match, so one key can
// serve several commands: F8 alone quick-loads, Shift+F8 asks for a file. A second entry with the
// same pair would never be reached. The size is fixed by kAppAcceleratorCount: extra entries do
// not compile, and too few leave zeroed ones, which a press cannot match because key 0 is refused
// first.
const AppAccelerator AppAccelerators[kAppAcceleratorCount] = {
    {'M', kCtrl, kCmdLoadMasterSystem},
    {'A', kCtrl, kCmdLoadGameGear},
    {'G', kCtrl, kCmdLoadGenesis},
    {'C', kCtrl, kCmdLoadSegaCd},
    {'B', kCtrl, kCmdBootCdDrive},
    {kTab, 0, kCmdReset},
    {kTab, kShift, kCmdPowerOff},
    {kTab, kCtrl, kCmdHardReset},
    {'G', kAlt, kCmdGameGenie},
    {F(8), kShift, kCmdLoadStateFile},
    {F(5), kShift, kCmdSaveStateFile},
    {F(8), 0, kCmdQuickLoad},
    {F(5), 0, kCmdQuickSave},
    {F(6), 0, kCmdStateSlotNext},
    {F(7), 0, kCmdStateSlotPrevious},
    {F(1), 0, kCmdCountryUsa},
    {F(2), 0, kCmdCountryJapan},
    {F(3), 0, kCmdCountryEurope},
    {F(4), 0, kCmdCountryAutoDetect},
    {'1', kAlt, kCmdRenderNormal},
    {'2', kAlt, kCmdRenderDouble},
    {'3', kAlt, kCmdRenderScanlines},
    {'4', kAlt, kCmdRenderTv},
    {kEsc, 0, kCmdFullScreen},
    {kEsc, kShift, kCmdVSync},
    {F(9), 0, kCmdSound11025},
    {F(10), 0, kCmdSound22050},
    {F(11), 0, kCmdSound44100},
    {F(12), 0, kCmdSoundSuperHq},
    {F(12), kCtrl, kCmdSoundOverdrive},
    {'W', kCtrl, kCmdWavLog},
    {'V', kCtrl, kCmdVgmLog},
    {'P', kCtrl, kCmdPerfectSync},
    {'F', kCtrl, kCmdFps},
    {'L', kCtrl, kCmdLed},
    {'T', kCtrl, kCmdAlternateTiming},
};

// The menu tree as one flat list: File opens level 1, State Slot inside it level 2, the first END
// returns to level 1 and the END after Exit closes File. In the numbered runs label and offset
// must agree, because RunCommand subtracts the run's first identifier: kCmdStateSlotFirst + 3
// becomes SelectSlot(3). The F6/F7 beside slot 0 step through the slots rather than choose it. The
// "-" drive items are placeholders that AppBuildDriveMenu renames, or hides when there is no such
// drive.
const AppMenuEntry AppMenuDescription[] = {
    POPUP("&File"),
    ITEM("Load &Genesis ROM...", kCmdLoadGenesis, "Ctrl+G"),
    ITEM("Load &Master System ROM...", kCmdLoadMasterSystem, "Ctrl+M"),
    ITEM("Load G&ame Gear ROM...", kCmdLoadGameGear, "Ctrl+A"),
    ITEM("Load Sega &CD Image...", kCmdLoadSegaCd, "Ctrl+C"),
    ITEM("&Boot Sega CD from Drive", kCmdBootCdDrive, "Ctrl+B"),
    SEPARATOR,
    ITEM("&Reset", kCmdReset, "Tab"),
    ITEM("&Power On / Hard Reset", kCmdHardReset, "Ctrl+Tab"),
    ITEM("Power O&ff", kCmdPowerOff, "Shift+Tab"),
    SEPARATOR,
    ITEM("Game Ge&nie...", kCmdGameGenie, "Alt+G"),
    SEPARATOR,
    ITEM("&Load State...", kCmdLoadStateFile, "Shift+F8"),
    ITEM("&Save State...", kCmdSaveStateFile, "Shift+F5"),
    ITEM("&Quick Load", kCmdQuickLoad, "F8"),
    ITEM("Q&uick Save", kCmdQuickSave, "F5"),
    POPUP("S&tate Slot"),
    CHECK("Slot &0", kCmdStateSlotFirst + 0, "F6/F7"),
    CHECK("Slot &1", kCmdStateSlotFirst + 1, nullptr),
    CHECK("Slot &2", kCmdStateSlotFirst + 2, nullptr),
    CHECK("Slot &3", kCmdStateSlotFirst + 3, nullptr),
    CHECK("Slot &4", kCmdStateSlotFirst + 4, nullptr),
    CHECK("Slot &5", kCmdStateSlotFirst + 5, nullptr),
    CHECK("Slot &6", kCmdStateSlotFirst + 6, nullptr),
    CHECK("Slot &7", kCmdStateSlotFirst + 7, nullptr),
    CHECK("Slot &8", kCmdStateSlotFirst + 8, nullptr),
    CHECK("Slot &9", kCmdStateSlotFirst + 9, nullptr),
    END,
    SEPARATOR,
    ITEM("Load RAM Cartr&idge...", kCmdLoadRamCart, nullptr),
    ITEM("Cr&eate RAM Cartridge...", kCmdCreateRamCart, nullptr),
    SEPARATOR,
    ITEM("E&xit", kCmdExit, nullptr),
    END,
    POPUP("&Country"),
    CHECK("&USA", kCmdCountryUsa, "F1"),
    CHECK("&Japan", kCmdCountryJapan, "F2"),
    CHECK("&Europe", kCmdCountryEurope, "F3"),
    CHECK("Auto &Detect", kCmdCountryAutoDetect, "F4"),
    POPUP("&Preference Order"),
    CHECK("&1 USA, Japan, Europe", kCmdCountryOrderFirst + 0, nullptr),
    CHECK("&2 USA, Europe, Japan", kCmdCountryOrderFirst + 1, nullptr),
    CHECK("&3 Europe, USA, Japan", kCmdCountryOrderFirst + 2, nullptr),
    CHECK("&4 Europe, Japan, USA", kCmdCountryOrderFirst + 3, nullptr),
    CHECK("&5 Japan, USA, Europe", kCmdCountryOrderFirst + 4, nullptr),
    CHECK("&6 Japan, Europe, USA", kCmdCountryOrderFirst + 5, nullptr),
    END,
    END,
    POPUP("&Video"),
    CHECK("&Normal (320x240)", kCmdRenderNormal, "Alt+1"),
    CHECK("&Double (640x480)", kCmdRenderDouble, "Alt+2"),
    CHECK("&Scanlines (640x480)", kCmdRenderScanlines, "Alt+3"),
    CHECK("&TV (640x480)", kCmdRenderTv, "Alt+4"),
    SEPARATOR,
    CHECK("&Full Screen", kCmdFullScreen, "Esc"),
    CHECK("&VSync", kCmdVSync, "Shift+Esc"),
    END,
    POPUP("&Sound"),
    CHECK("&11025 Hz", kCmdSound11025, "F9"),
    CHECK("&22050 Hz", kCmdSound22050, "F10"),
    CHECK("&44100 Hz", kCmdSound44100, "F11"),
    CHECK("&SuperHQ", kCmdSoundSuperHq, "F12"),
    CHECK("&Overdrive", kCmdSoundOverdrive, "Ctrl+F12"),
    SEPARATOR,
    ITEM("&WAV Log...", kCmdWavLog, "Ctrl+W"),
    ITEM("&VGM Log...", kCmdVgmLog, "Ctrl+V"),
    END,
    // The drive items after "None" are named after the drives found at start-up.
    POPUP("C&D Drive"),
    CHECK("&None", kCmdDriveFirst + 0, nullptr),
    CHECK("-", kCmdDriveFirst + 1, nullptr),
    CHECK("-", kCmdDriveFirst + 2, nullptr),
    CHECK("-", kCmdDriveFirst + 3, nullptr),
    CHECK("-", kCmdDriveFirst + 4, nullptr),
    CHECK("-", kCmdDriveFirst + 5, nullptr),
    CHECK("-", kCmdDriveFirst + 6, nullptr),
    CHECK("-", kCmdDriveFirst + 7, nullptr),
    CHECK("-", kCmdDriveFirst + 8, nullptr),
    CHECK("-", kCmdDriveFirst + 9, nullptr),
    CHECK("-", kCmdDriveFirst + 10, nullptr),
    CHECK("-", kCmdDriveFirst + 11, nullptr),
    CHECK("-", kCmdDriveFirst + 12, nullptr),
    CHECK("-", kCmdDriveFirst + 13, nullptr),
    CHECK("-", kCmdDriveFirst + 14, nullptr),
    CHECK("-", kCmdDriveFirst + 15, nullptr),
    END,
    POPUP("&Options"),
    ITEM("&Configuration...", kCmdConfiguration, nullptr),
    CHECK("&Perfect Sync", kCmdPerfectSync, "Ctrl+P"),
    CHECK("&FPS Display", kCmdFps, "Ctrl+F"),
    CHECK("&LED Display", kCmdLed, "Ctrl+L"),
    CHECK("&Alternate Timing", kCmdAlternateTiming, "Ctrl+T"),
    END,
    POPUP("&Help"),
    ITEM("&About...", kCmdAbout, nullptr),
    END,
};
// Derived from the array, so it follows each added or removed entry, the last END included. It has
// to be computed here, where the initialiser gives the array its size.
const int AppMenuEntryCount = static_cast<int>(sizeof AppMenuDescription / sizeof AppMenuDescription[0]);
