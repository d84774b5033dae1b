// host/app_window.h: the main window, its menus and accelerators, and the commands they carry.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/app_platform.h"

// Command identifiers of the menus and accelerators.
enum AppCommand : int {
    kCmdSound22050 = 40001,
    kCmdLoadStateFile = 40002,
    kCmdSaveStateFile = 40003,
    kCmdLoadGenesis = 40004,
    kCmdExit = 40005,
    kCmdCountryUsa = 40006,
    kCmdCountryJapan = 40007,
    kCmdCountryEurope = 40008,
    kCmdBootCdDrive = 40009,
    kCmdReset = 40010,
    kCmdRenderDouble = 40011,
    kCmdRenderScanlines = 40012,
    kCmdRenderNormal = 40013,
    kCmdSound11025 = 40014,
    kCmdSound44100 = 40015,
    kCmdDriveFirst = 40016, // 16 drive entries, to 40031
    kCmdPerfectSync = 40032,
    kCmdConfiguration = 40033,
    kCmdCountryAutoDetect = 40034,
    kCmdLoadRamCart = 40035,
    kCmdCreateRamCart = 40036,
    kCmdAbout = 40037,
    kCmdSoundOverdrive = 40038,
    kCmdPowerOff = 40039,
    kCmdCountryOrderFirst = 40040, // 6 orders, to 40045
    kCmdSoundSuperHq = 40046,
    kCmdFullScreen = 40047,
    kCmdVSync = 40048,
    kCmdLoadSegaCd = 40049,
    kCmdQuickLoad = 40050,
    kCmdQuickSave = 40051,
    kCmdStateSlotFirst = 40052, // 10 slots, to 40061
    kCmdRenderTv = 40062,
    kCmdFps = 40063,
    kCmdLed = 40064,
    kCmdGameGenie = 40065,
    kCmdWavLog = 40067,
    kCmdStateSlotNext = 40085,
    kCmdStateSlotPrevious = 40086,
    kCmdLoadGameGear = 40088,
    kCmdLoadMasterSystem = 40089,
    kCmdAlternateTiming = 40091,
    kCmdHardReset = 40092,
    kCmdVgmLog = 40095,
};

struct AppAccelerator {
    int Key;       // PC virtual-key code
    int Modifiers; // kAppKeyShift, kAppKeyControl, kAppKeyAlt
    int Command;
};
constexpr int kAppAcceleratorCount = 36;
extern const AppAccelerator AppAccelerators[kAppAcceleratorCount];
extern const AppMenuEntry AppMenuDescription[];
extern const int AppMenuEntryCount;

extern uint8_t StateSlot; // the slot of the quick save and load commands, 0-9
// The Master System or Game Gear image the running cartridge was loaded from (its state files are named
// after it); empty when none was loaded.
extern char AppSmsImagePath[260];

long AppWindowProc(AppMessage message, long first, long second);
// Where accelerator keys send their commands: the window procedure (a test may listen in).
extern AppWindowProcedure AppAcceleratorTarget;
// Runs the command of an accelerator key; false when the key is none. While a machine runs a key press
// that plays a pad control fires no shortcut: a modifier held on a pad key (by the keys held, left and
// right told apart), or for a shortcut without modifiers its own key bound to a pad (pcScanCode: the
// key's scan code, 0 when unknown).
bool AppTranslateAccelerator(int virtualKey, int modifiers, int pcScanCode);
int AppEnterModal();
void AppLeaveModal();
void AppUpdateTitle();
// The title text AppUpdateTitle sets.
void AppFormatTitle(char* out, size_t size);
void AppCheckStateSlotMenu();
void AppCheckCountryMenu();
void AppCheckVideoMenu();
void AppCheckSoundMenu();
void AppCheckDriveMenu();
// The CD drive menu's items after "None" from AspiDriveList: one item per found drive, the unused ones
// hidden.
void AppBuildDriveMenu();
void AppCheckOptionsMenu();
void AppCheckAllMenus();
// The about box, with "TALO.WAV" of the stored archive playing while it is open.
void AppAboutProc();

// The main window's life.
bool AppCreateMainWindow();
bool AppMainWindowExists();
void AppDestroyWindow();
