// The window procedure: window events, the command table, the modal guards, the title and the check
// marks of the menus.
#include "host/app_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "archive/zip_reader.h"
#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/audio_output.h"
#include "media/battery_ram_files.h"
#include "media/gen_state_file.h"
#include "media/rom_load_segacd.h"
#include "media/sms_rom_load.h"
#include "media/sms_state_file.h"
#include "media/vgm_log.h"
#include "media/wav_log.h"
#include "media/whole_file.h"
#include "segacd/cd_drive.h"
#include "segacd/disc.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"

uint8_t StateSlot = 0;
char AppSmsImagePath[260] = "";
AppWindowProcedure AppAcceleratorTarget = AppWindowProc;

namespace {

bool MainWindowExists = false;
constexpr long kSysSize = 0xF000, kSysMove = 0xF010, kSysMaximize = 0xF030, kSysMonitorPower = 0xF170;

bool Running(MachineKind kind) {
    return CurrentMachine == kind;
}
bool Usa() {
    return CurrentCountry == static_cast<uint8_t>(Country::Usa);
}
bool Built(MachineKind kind) {
    return AppMachines[static_cast<uint8_t>(kind)].PowerUp != nullptr;
}

void NotImplemented(const char* text) {
    PlatformWindow.MessageBox(text, "Not Implemented.", true, false);
}
constexpr const char* kNoStates = "Save States are not yet supported for SegaCD/MegaCD.";

// ---- state files ------------------------------------------------------------------------------------------
// What the Genesis and the Master System family differ in for their state files; index 0 of each pair is
// for loading, 1 for saving.
struct StateFileKind {
    const char* Folder;        // the setting that names the folder of a chosen file
    const char* FilterName[2]; // of the load chooser, of the save chooser
    const char* Pattern[2];
    const char* Extension; // of a chosen file to save
    bool (*SlotPath)(uint8_t slot, char* path, size_t size);
    bool (*Load)(const char* path);
    bool (*Save)(const char* path);
};

bool GenesisSlotPath(uint8_t slot, char* path, size_t size) {
    char extension[5] = ".gs0";
    extension[3] = static_cast<char>('0' + slot);
    return WholeFileGamePath(StateFiles, LastGenesisROM, extension, path, size);
}
bool SmsSlotPath(uint8_t slot, char* path, size_t size) {
    return AppSmsImagePath[0] && StateSmsSlotFileName(SMSStateFiles, AppSmsImagePath, slot, path, size);
}

const StateFileKind kGenesisStates = {
    .Folder = StateFiles,
    .FilterName = {"Genesis State Files (.GS?)", "Genesis State Files (.GSX)"},
    .Pattern = {"*.gs?", "*.gsx"},
    .Extension = "gsx",
    .SlotPath = GenesisSlotPath,
    .Load = StateLoadGenesisFile,
    .Save = StateSaveGenesisFile};
const StateFileKind kMasterSystemStates = {.Folder = SMSStateFiles,
                                           .FilterName = {"SMS State Files (SS?)", "SMS State Files (SSX)"},
                                           .Pattern = {"*.ss?", "*.ssx"},
                                           .Extension = "ssx",
                                           .SlotPath = SmsSlotPath,
                                           .Load = StateLoadSmsFile,
                                           .Save = StateSaveSmsFile};
const StateFileKind kGameGearStates = {.Folder = SMSStateFiles,
                                       .FilterName = {"GG State Files (SG?)", "GG State Files (SGX)"},
                                       .Pattern = {"*.sg?", "*.sgx"},
                                       .Extension = "sgx",
                                       .SlotPath = SmsSlotPath,
                                       .Load = StateLoadSmsFile,
                                       .Save = StateSaveSmsFile};

// Slot 0-9 uses the game's slot file; 255 lets the user choose the file.
void StateFile(const StateFileKind& kind, uint8_t slot, bool save) {
    char path[260];
    if (slot <= 9) {
        if (!kind.SlotPath(slot, path, sizeof path)) {
            ShowMessage(save ? "ERROR Saving State!" : "ERROR Loading State!");
            return;
        }
    } else {
        const char* pattern = kind.Pattern[save];
        if (std::snprintf(path, sizeof path, "%.250s/%s", kind.Folder, pattern) < 0) return;
        const bool chosen =
            save ? HostChooseSaveFile("Save State", kind.FilterName[1], pattern, kind.Extension, path,
                                      sizeof path)
                 : HostChooseOpenFile("Load State", kind.FilterName[0], pattern, path, sizeof path);
        if (!chosen) return;
    }
    if (!(save ? kind.Save : kind.Load)(path))
        ShowMessage(save ? "ERROR Saving State!" : "ERROR Loading State!");
    else if (slot <= 9)
        ShowMessage(save ? "State Slot %d Saved" : "State Slot %d Loaded", slot);
    else
        ShowMessage(save ? "State Saved" : "State Loaded");
}

// Loads or saves a state of the running machine; slot 255 lets the user choose the file.
void StateCommand(uint8_t slot, bool save, bool guarded) {
    const bool genesis = Running(MachineKind::Genesis);
    if (genesis || Running(MachineKind::MasterSystem)) {
        const StateFileKind& kind = genesis                                 ? kGenesisStates
                                    : SmsCurrentModel == SmsModel::GameGear ? kGameGearStates
                                                                            : kMasterSystemStates;
        if (!guarded || AppEnterModal()) StateFile(kind, slot, save);
        if (guarded) AppLeaveModal();
        return;
    }
    if (AppEnterModal()) {
        if (Running(MachineKind::None))
            PlatformWindow.MessageBox("No game is running.", "Save States", true, false);
        else
            NotImplemented(kNoStates);
    }
    AppLeaveModal();
}

void SelectSlot(int slot) {
    StateSlot = static_cast<uint8_t>(slot);
    AppCheckStateSlotMenu();
    ShowMessage("State Slot %d Selected", StateSlot);
}

// ---- sound logs
// ----------------------------------------------------------------------------------------------
void LogCommand(bool wav) {
    if (wav ? WavLogFile != nullptr : VgmLogFile != nullptr) {
        if (wav)
            WavLogStop();
        else
            VgmLogStop();
        ShowMessage(wav ? "WAV Logging Stopped" : "VGM Logging Stopped");
        return;
    }
    if (AppEnterModal()) {
        char* setting = wav ? WAVFilesPath : VGMFilesPath;
        char path[260];
        std::snprintf(path, sizeof path, "%s", setting);
        const bool chosen =
            wav ? HostChooseSaveFile("WAV Log", "WAV Files", "*.wav", "wav", path, sizeof path)
                : HostChooseSaveFile("VGM Log", "VGM Files", "*.vgm", "vgm", path, sizeof path);
        if (chosen) {
            std::memcpy(setting, path, sizeof path);
            if (wav ? WavLogStart(path) : VgmLogStart(path))
                ShowMessage(wav ? "WAV Logging Started" : "VGM Logging Started");
        }
    }
    AppLeaveModal();
}

// ---- video
// ----------------------------------------------------------------------------------------------------
void ClearSurfaceNextFrames() {
    SurfaceClearCounter = 0;
    SurfaceClearState = static_cast<uint8_t>(CurrentRenderMode ^ 1);
}

void OpenWindowedSized() {
    if (DisplayOpenWindowed()) AppSizeWindow(DisplayWidth(), DisplayHeight());
}

void RenderModeCommand(RenderMode mode, const char* message) {
    AudioStop();
    const auto m = static_cast<uint8_t>(mode);
    const bool normalNow = CurrentRenderMode == static_cast<uint8_t>(RenderMode::Normal);
    if ((mode == RenderMode::Normal) != normalNow) {
        CurrentRenderMode = m;
        const bool full = FullScreen == 1;
        DisplayClose();
        if (full)
            DisplayOpenFullScreen();
        else
            OpenWindowedSized();
    }
    CurrentRenderMode = m;
    ClearSurfaceNextFrames();
    AppCheckVideoMenu();
    ShowMessage("%s", message);
    GgBorderLoad(); // the Game Gear's border picture, converted for the new mode
}

void ShowCursorForMode() {
    PlatformWindow.SetCursorVisible(FullScreen != 1);
}

void FullScreenCommand() {
    AudioStop();
    const bool wasFull = FullScreen == 1;
    DisplayClose();
    if (!wasFull) {
        if (!DisplayOpenFullScreen()) OpenWindowedSized();
    } else {
        OpenWindowedSized();
        if (!DisplayOpen) DisplayOpenFullScreen();
    }
    ClearSurfaceNextFrames();
    AppCheckVideoMenu();
    GgBorderLoad();
    ShowCursorForMode();
}

void VSyncCommand() {
    AudioStop();
    VSyncEnabled ^= 1;
    if (FullScreen == 1) {
        DisplayClose();
        DisplayOpenFullScreen();
    }
    ClearSurfaceNextFrames();
    AppCheckVideoMenu();
    ShowMessage(VSyncEnabled ? "VSync Enabled" : "VSync Disabled");
    GgBorderLoad();
    ShowCursorForMode();
}

// ---- machines
// ----------------------------------------------------------------------------------------------------
void SelectRate(uint8_t rate) {
    AppSelectMachine(CurrentMachine, CurrentCountry, rate, 0);
    AppCheckSoundMenu();
}

void SelectCountry(Country country, const char* message) {
    AppSelectMachine(CurrentMachine, static_cast<uint8_t>(country), CurrentWaveFormat, 0);
    AppCheckCountryMenu();
    ShowMessage("%s", message);
}

// Every load command reads and checks the chosen file before the running game is touched: a refused file
// leaves that game running as it was (its memories, battery RAM, patch codes, title and the settings that
// name its files). Only then does the running machine stop and the new one power up and take the file.
void LoadGenesisCommand() {
    if (AppEnterModal() && RomOpenGenesisDialog()) {
        RomFileRecord file;
        if (RomReadGenesis(file)) {
            // The old game's patch codes go to its own file before the setting names the new one.
            AppShutdownMachine();
            RomKeepChosenPath(LastGenesisROM);
            AppSelectMachine(MachineKind::Genesis, CurrentCountry, CurrentWaveFormat, 0);
            if (Running(MachineKind::Genesis)) {
                RomInstallGenesis(file);
                AppHardReset();
                ShowMessage(Usa() ? "Genesis Startup" : "MegaDrive Startup");
            }
        }
    }
    AppLeaveModal();
}

// File > Load SMS ROM (model 0) and Load Game Gear ROM (model 1); the model that runs is the file's.
void LoadSmsCommand(uint8_t model) {
    if (AppEnterModal() && RomOpenSmsDialog(model)) {
        RomFileRecord file;
        if (RomReadSms(file)) {
            AppShutdownMachine();
            RomKeepChosenPath(model == 1 ? LastGGROM : LastSMSROM);
            AppSelectMachine(MachineKind::MasterSystem, CurrentCountry, CurrentWaveFormat, 0);
            if (Running(MachineKind::MasterSystem)) {
                RomInstallSms(file);
                std::snprintf(AppSmsImagePath, sizeof AppSmsImagePath, "%s", LoadFilePath);
                AppHardReset();
                ShowMessage(SmsCurrentModel == SmsModel::GameGear ? "GameGear Startup"
                                                                  : "Master System Startup");
            }
        }
    }
    AppLeaveModal();
}

// Powers the Sega CD up with a reset: its BIOS, then the disc of DiscSource.
void PowerUpSegaCd() {
    AppSelectMachine(MachineKind::SegaCd, CurrentCountry, CurrentWaveFormat, 1);
    if (!Running(MachineKind::SegaCd)) return;
    AppUpdateTitle(); // the disc, when one was identified, has named itself already
    ShowMessage(Usa() ? "SegaCD Startup" : "MegaCD Startup");
}

// Stops whatever runs and starts the Sega CD afresh.
void StartSegaCd() {
    AppShutdownMachine();
    PowerUpSegaCd();
}

void LoadSegaCdCommand() {
    if (AppEnterModal()) {
        // A running Sega CD keeps reading its disc until another file has been accepted; with none running
        // nothing reads the old image, which is closed at once.
        const bool running = Running(MachineKind::SegaCd);
        if (!running) DiscCloseImage();
        RomSegaCdDiscRecord disc;
        if (RomChooseSegaCdDisc(disc)) {
            if (running && (DiscStatus & kDiscStatusTrayOpen)) {
                // With the tray open the running machine reads the new disc when the tray closes.
                RomInstallSegaCdDisc(disc);
            } else {
                AppShutdownMachine();
                RomInstallSegaCdDisc(disc);
                PowerUpSegaCd();
            }
        }
    }
    AppLeaveModal();
}

void BootCdDriveCommand() {
    DiscSource = DiscSourceKind::Drive;
    AppShutdownMachine();
    DiscCloseImage();
    StartSegaCd();
}

void SelectDrive(int index) {
    if (index < 0 || static_cast<uint32_t>(index) >= AspiDriveCount) return;
    std::snprintf(DefaultDrive, sizeof DefaultDrive, "%s", AspiDriveList[index]);
    AppCheckDriveMenu();
}

void SelectCountryOrder(int order) {
    CountryOrder = static_cast<uint8_t>(order);
    AppCheckCountryMenu();
}

// A one-bit setting: flipped, its menu group's check marks renewed, its new state shown.
void Toggle(uint8_t& setting, void (*checkMenu)(), const char* on, const char* off) {
    setting ^= 1;
    checkMenu();
    ShowMessage("%s", setting ? on : off);
}

// A dialog between the modal guards; refused in the 320x240 full screen.
template <auto Dialog> void Guarded() {
    if (AppEnterModal()) Dialog();
    AppLeaveModal();
}

void GameGenieCommand() {
    if (Running(MachineKind::Genesis))
        PlatformWindow.PatchDialog();
    else
        NotImplemented("Game Genie currently works for Genesis/MegaDrive only.");
}

void PowerOffCommand() {
    AppSelectMachine(MachineKind::None, CurrentCountry, CurrentWaveFormat, 0);
    DisplayClearBackBuffer();
    DisplayPresent();
}

void AlternateTimingCommand() {
    AlternateTiming ^= 1;
    if (!AudioBufferPresent) AlternateTiming = 1;
    AppCheckOptionsMenu();
    AudioStop();
    ShowMessage(AlternateTiming == 1 ? "Alternate Timing Enabled" : "Standard Timing Enabled");
}

// The runs of identifiers whose command takes its index in the run.
struct CommandRun {
    int First, Count;
    void (*Run)(int index);
};
constexpr CommandRun kCommandRuns[] = {
    {kCmdDriveFirst, 16, SelectDrive},
    {kCmdStateSlotFirst, 10, SelectSlot},
    {kCmdCountryOrderFirst, 6, SelectCountryOrder},
};

struct CommandEntry {
    int Id;
    void (*Run)();
};
constexpr CommandEntry kCommands[] = {
    // File
    {kCmdLoadGenesis, LoadGenesisCommand},
    {kCmdLoadMasterSystem, [] { LoadSmsCommand(0); }},
    {kCmdLoadGameGear, [] { LoadSmsCommand(1); }},
    {kCmdLoadSegaCd, LoadSegaCdCommand},
    {kCmdBootCdDrive, BootCdDriveCommand},
    {kCmdLoadRamCart, Guarded<SramLoadRamCart>},
    {kCmdCreateRamCart, Guarded<SramNewRamCart>},
    {kCmdReset, [] { Running(MachineKind::SegaCd) ? StartSegaCd() : AppSoftReset(); }},
    {kCmdPowerOff, PowerOffCommand},
    {kCmdHardReset, [] { Running(MachineKind::SegaCd) ? StartSegaCd() : AppHardReset(); }},
    {kCmdGameGenie, Guarded<GameGenieCommand>},
    {kCmdLoadStateFile, [] { StateCommand(255, false, true); }},
    {kCmdSaveStateFile, [] { StateCommand(255, true, true); }},
    {kCmdQuickLoad, [] { StateCommand(StateSlot, false, false); }},
    {kCmdQuickSave, [] { StateCommand(StateSlot, true, false); }},
    {kCmdStateSlotNext, [] { SelectSlot(StateSlot >= 9 ? 0 : StateSlot + 1); }},
    {kCmdStateSlotPrevious, [] { SelectSlot(StateSlot == 0 || StateSlot > 9 ? 9 : StateSlot - 1); }},
    {kCmdExit, AppDestroyWindow},
    // Country
    {kCmdCountryUsa, [] { SelectCountry(Country::Usa, "Country set to USA"); }},
    {kCmdCountryJapan, [] { SelectCountry(Country::Japan, "Country set to JAP"); }},
    {kCmdCountryEurope, [] { SelectCountry(Country::Europe, "Country set to EUR"); }},
    {kCmdCountryAutoDetect,
     [] {
         Toggle(CountryAutoDetect, AppCheckCountryMenu, "Country AutoDetect ON", "Country AutoDetect OFF");
     }},
    // Video
    {kCmdRenderNormal, [] { RenderModeCommand(RenderMode::Normal, "NORMAL Render Mode"); }},
    {kCmdRenderDouble, [] { RenderModeCommand(RenderMode::Double, "DOUBLE Render Mode"); }},
    {kCmdRenderScanlines, [] { RenderModeCommand(RenderMode::Scanlines, "SCANLINES Render Mode"); }},
    {kCmdRenderTv, [] { RenderModeCommand(RenderMode::Tv, "TV Render Mode"); }},
    {kCmdFullScreen, FullScreenCommand},
    {kCmdVSync, VSyncCommand},
    // Sound: the two lower rates leave SuperHQ, 44100 Hz keeps it
    {kCmdSound11025,
     [] {
         SoundSuperHQ = 0;
         SelectRate(0);
         ShowMessage("11025hz Sound Selected");
     }},
    {kCmdSound22050,
     [] {
         SoundSuperHQ = 0;
         SelectRate(1);
         ShowMessage("22050hz Sound Selected");
     }},
    {kCmdSound44100,
     [] {
         SelectRate(2);
         ShowMessage("44100hz Sound Selected");
     }},
    {kCmdSoundSuperHq,
     [] {
         SoundSuperHQ ^= 1;
         SelectRate(2);
         ShowMessage(SoundSuperHQ ? "SuperHQ Sound Enabled" : "SuperHQ Sound Disabled");
     }},
    {kCmdSoundOverdrive,
     [] {
         Toggle(SoundOverdrive, AppCheckSoundMenu, "Sound Overdrive Enabled", "Sound Overdrive Disabled");
     }},
    {kCmdWavLog, [] { LogCommand(true); }},
    {kCmdVgmLog, [] { LogCommand(false); }},
    // Options
    {kCmdConfiguration, Guarded<ConfigShowPropertySheet>},
    {kCmdPerfectSync,
     [] { Toggle(PerfectSync, AppCheckOptionsMenu, "Perfect Sync Enabled", "Perfect Sync Disabled"); }},
    {kCmdFps, [] { Toggle(FPSEnabled, AppCheckOptionsMenu, "FPS Display Enabled", "FPS Display Disabled"); }},
    {kCmdLed, [] { Toggle(LEDEnabled, AppCheckOptionsMenu, "LED Display Enabled", "LED Display Disabled"); }},
    {kCmdAlternateTiming, AlternateTimingCommand},
    // Help
    {kCmdAbout, Guarded<AppAboutProc>},
};

void RunCommand(int id) {
    for (const CommandRun& run : kCommandRuns)
        if (id >= run.First && id < run.First + run.Count) return run.Run(id - run.First);
    for (const CommandEntry& command : kCommands)
        if (command.Id == id) return command.Run();
}

void Check(int command, bool checked) {
    PlatformWindow.SetMenuCheck(command, checked);
}

long DefaultProcedure(AppMessage message) {
    if (message == AppMessage::Close) AppDestroyWindow();
    return 0;
}

} // namespace

long AppWindowProc(AppMessage message, long first, long second) {
    switch (message) {
    case AppMessage::Create: AppMinimized = 0; return 0;
    case AppMessage::Destroy:
        MainWindowExists = false;
        AppQuitPosted = true;
        return 0;
    case AppMessage::Move:
    case AppMessage::Activate: return 0;
    case AppMessage::Size:
        if (first == kAppSizeMinimized) {
            AppMinimized = 1;
            AudioStop();
        } else if (first == kAppSizeRestored || first == kAppSizeMaximized) {
            AppMinimized = 0;
            DisplayRestoreSurfaces();
            AudioRestore();
            InputReacquireKeyboard();
        }
        return 0;
    case AppMessage::Paint:
        AppInPaint = 1;
        DisplayPresent();
        AppInPaint = 0;
        return 0;
    case AppMessage::ContextMenu:
        if (AppEnterModal())
            PlatformWindow.ShowPopupMenu(static_cast<int16_t>(first), static_cast<int16_t>(second));
        AppLeaveModal();
        return DefaultProcedure(message);
    case AppMessage::Command: RunCommand(static_cast<int>(first)); return 0;
    case AppMessage::SysCommand:
        if (first == kSysSize || first == kSysMove || first == kSysMaximize || first == kSysMonitorPower)
            return 1;
        return DefaultProcedure(message);
    case AppMessage::EnterMenuLoop:
    case AppMessage::EnterSizeMove: AudioStop(); return 0;
    case AppMessage::Close: return DefaultProcedure(message);
    }
    return 0;
}

namespace {

// The left and right keys of each modifier, by PC scan code.
struct ModifierKeys {
    int Modifier;
    int Left, Right;
};
constexpr ModifierKeys kModifierKeys[] = {
    {kAppKeyShift, 0x2A, 0x36},
    {kAppKeyControl, 0x1D, 0x9D},
    {kAppKeyAlt, 0x38, 0xB8},
};

// A modifier is the user's when a key of it that is held plays no pad control. When neither key is
// seen held (it went down before the window had the keyboard) nothing says a pad uses it.
bool ModifierIsTheUsers(const ModifierKeys& keys) {
    bool held = false;
    for (int code : {keys.Left, keys.Right}) {
        if (!InputKeyHeld(code)) continue;
        if (!InputKeyPlaysPad(code)) return true;
        held = true;
    }
    return !held;
}

// While a game runs a key press that plays a pad control is the game's, never also a shortcut: a
// shortcut with modifiers needs each modifier held on a key of its own (right Ctrl is pad 2's Start by
// default, and right Ctrl with pad 1's A must not read as Ctrl+A), one without needs its own key free.
bool AcceleratorIsTheUsers(int modifiers, int pcScanCode) {
    if (CurrentMachine == MachineKind::None) return true;
    if (modifiers == 0) return !InputKeyPlaysPad(pcScanCode);
    for (const ModifierKeys& keys : kModifierKeys)
        if ((modifiers & keys.Modifier) && !ModifierIsTheUsers(keys)) return false;
    return true;
}

} // namespace

bool AppTranslateAccelerator(int virtualKey, int modifiers, int pcScanCode) {
    if (virtualKey == 0) return false;
    for (const AppAccelerator& a : AppAccelerators) {
        if (a.Key == virtualKey && a.Modifiers == modifiers) {
            if (!AcceleratorIsTheUsers(modifiers, pcScanCode)) return false;
            AppAcceleratorTarget(AppMessage::Command, a.Command, 0);
            return true;
        }
    }
    return false;
}

int AppEnterModal() {
    AudioStop();
    if (FullScreen != 1) return 1;
    if (CurrentRenderMode == static_cast<uint8_t>(RenderMode::Normal)) return 0;
    PlatformWindow.SetCursorVisible(true);
    return 1;
}

void AppLeaveModal() {
    if (FullScreen != 1) return;
    ClearSurfaceNextFrames();
    PlatformWindow.SetCursorVisible(false);
}

void AppFormatTitle(char* out, size_t size) {
    size_t at = static_cast<size_t>(std::snprintf(out, size, "Talo Velmora QX R2 "));
    auto append = [&](const char* text) {
        if (at < size) at += static_cast<size_t>(std::snprintf(out + at, size - at, "%s", text));
    };
    switch (CurrentMachine) {
    case MachineKind::None: append("- no game running"); break;
    case MachineKind::Genesis: append(Usa() ? "- Genesis" : "- MegaDrive"); break;
    case MachineKind::SegaCd: append(Usa() ? "- SegaCD" : "- MegaCD"); break;
    case MachineKind::MasterSystem:
        if (SmsVdpCurrentMode != SmsVdpMode::Mode4)
            append("- Sega Game 1000");
        else
            append(SmsCurrentModel == SmsModel::GameGear ? "- GameGear" : "- Master System");
        break;
    }
    int last = 0;
    for (int i = 46; i >= 1; --i) {
        if (GameName[i] != ' ') {
            last = i;
            break;
        }
    }
    if (last == 0) return;
    append(" - ");
    // The header's name bytes are Latin-1; control characters are shown as '?'.
    for (int i = 0; i <= last && at + 1 < size; ++i) {
        const auto c = static_cast<uint8_t>(GameName[i]);
        out[at++] = static_cast<char>(c < 0x20 || (c >= 0x7F && c < 0xA0) ? '?' : c);
    }
    if (at < size) out[at] = '\0';
}

void AppUpdateTitle() {
    char title[160];
    AppFormatTitle(title, sizeof title);
    PlatformWindow.SetTitle(title);
}

void AppCheckStateSlotMenu() {
    for (int i = 0; i < 10; ++i)
        Check(kCmdStateSlotFirst + i, StateSlot == i);
}

void AppCheckCountryMenu() {
    if (CurrentCountry <= 2) {
        Check(kCmdCountryUsa, CurrentCountry == 0);
        Check(kCmdCountryJapan, CurrentCountry == 1);
        Check(kCmdCountryEurope, CurrentCountry == 2);
    }
    Check(kCmdCountryAutoDetect, CountryAutoDetect != 0);
    for (int i = 0; i < 6; ++i)
        Check(kCmdCountryOrderFirst + i, CountryOrder == i);
}

void AppCheckVideoMenu() {
    if (CurrentRenderMode <= 3) {
        Check(kCmdRenderNormal, CurrentRenderMode == 0);
        Check(kCmdRenderDouble, CurrentRenderMode == 1);
        Check(kCmdRenderScanlines, CurrentRenderMode == 2);
        Check(kCmdRenderTv, CurrentRenderMode == 3);
    }
    Check(kCmdFullScreen, FullScreen == 1);
    Check(kCmdVSync, VSyncEnabled == 1);
}

void AppCheckSoundMenu() {
    if (CurrentWaveFormat <= 2) {
        Check(kCmdSound11025, CurrentWaveFormat == 0);
        Check(kCmdSound22050, CurrentWaveFormat == 1);
        Check(kCmdSound44100, CurrentWaveFormat == 2);
    }
    Check(kCmdSoundOverdrive, SoundOverdrive != 0);
    Check(kCmdSoundSuperHq, SoundSuperHQ != 0);
}

void AppCheckDriveMenu() {
    for (int i = 0; i < 16; ++i)
        Check(kCmdDriveFirst + i,
              static_cast<uint32_t>(i) < AspiDriveCount && strcasecmp(AspiDriveList[i], DefaultDrive) == 0);
    AspiSelectDrive();
}

void AppBuildDriveMenu() {
    // Entry 0 is the menu's own "None" item; the list's text for it is what the setting stores.
    for (uint32_t i = 1; i < 16; ++i)
        PlatformWindow.SetMenuText(kCmdDriveFirst + static_cast<int>(i),
                                   i < AspiDriveCount ? AspiDriveList[i] : nullptr);
}

void AppCheckOptionsMenu() {
    Check(kCmdPerfectSync, PerfectSync != 0);
    Check(kCmdFps, FPSEnabled != 0);
    Check(kCmdLed, LEDEnabled != 0);
    Check(kCmdAlternateTiming, AlternateTiming != 0);
}

void AppCheckAllMenus() {
    AppCheckStateSlotMenu();
    AppCheckCountryMenu();
    AppCheckVideoMenu();
    AppCheckSoundMenu();
    AppCheckDriveMenu();
    AppCheckOptionsMenu();
}

void AppAboutProc() {
    static const char kAboutText[] =
        "Talo Velmora QX R2 (built " __DATE__ ")\n\n"
        "Written from the hardware up by the Talo developers.\n"
        "A Genesis / Mega Drive, Sega CD and Master System emulator.\n\n"
        "Thanks to everyone who documented these machines and wrote test programs for them.\n\n"
        "For the players who kept their cartridges.";
    uint8_t* sound = ZipLoadEntry("TALO.WAV", nullptr);
    const uint32_t length = sound ? ZipEntrySize("TALO.WAV", nullptr) : 0;
    PlatformWindow.About(kAboutText, sound, length);
    std::free(sound);
}

bool AppCreateMainWindow() {
    if (!PlatformWindow.Create("Talo", AppMenuDescription, AppMenuEntryCount, AppWindowProc)) return false;
    MainWindowExists = true;
    AppQuitPosted = false;
    // Menu items of the machines not built into this program stay disabled.
    const bool sms = Built(MachineKind::MasterSystem), cd = Built(MachineKind::SegaCd);
    PlatformWindow.SetMenuEnabled(kCmdLoadMasterSystem, sms);
    PlatformWindow.SetMenuEnabled(kCmdLoadGameGear, sms);
    for (int id : {kCmdLoadSegaCd, kCmdBootCdDrive, kCmdLoadRamCart, kCmdCreateRamCart})
        PlatformWindow.SetMenuEnabled(id, cd);
    for (int i = 0; i < 16; ++i)
        PlatformWindow.SetMenuEnabled(kCmdDriveFirst + i, cd);
    return true;
}

bool AppMainWindowExists() {
    return MainWindowExists;
}

void AppDestroyWindow() {
    if (!MainWindowExists) return;
    PlatformWindow.Destroy();
    // A platform whose window goes without telling (the tests' fakes) still ends the loop.
    MainWindowExists = false;
    AppQuitPosted = true;
}
