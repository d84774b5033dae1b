// The program's life: start-up, the main loop and the shutdown sequence.
#include "host/app_main.h"

#include <algorithm>
#include <csignal>
#include <cstring>

#include "common/disc_links.h"
#include "common/host_services.h"
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_neighbours.h"
#include "host/app_platform.h"
#include "host/app_window.h"
#include "host/audio_output.h"
#include "media/battery_ram_files.h"
#include "media/patch_codes.h"
#include "media/rom_load.h"
#include "media/vgm_log.h"
#include "media/wav_log.h"
#include "segacd/cd_drive.h"
#include "segacd/disc.h"

uint64_t AppPerfFrequency = 1;
uint64_t AppFpsStamp = 0;
uint64_t AppPacingStamp = 0;
uint32_t AppFramesShown = 0;
int32_t AppMinimized = 0;
bool AppQuitPosted = false;

namespace {

// Set by the signal handler, taken by the main loop.
volatile std::sig_atomic_t QuitSignalled = 0;
// The main loop took a signal: the shutdown that follows must not wait for the user either.
bool SignalTaken = false;
bool SignalledShutdown = false;

// SIGINT (Ctrl+C), SIGTERM and SIGHUP (the terminal that started the program was closed) end it as
// closing the window does. A signal the program was started with ignored (nohup) stays ignored.
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
void (*PreviousHandlers[3])(int) = {};

// A stall longer than this many periods (a debugger, a suspended process) restarts the pacing instead
// of emulating every missed frame at once.
constexpr uint64_t kMaxCatchUpPeriods = 8;

void AppSelectMachineForLoader(MachineKind kind, uint8_t country, uint8_t rate, int power) {
    AppSelectMachine(kind, country, rate, power);
}

// A disc of another region: the Sega CD powers up again for it (its BIOS, a hard reset).
void AppSelectSegaCdForCountry(uint8_t country) {
    AppSelectMachine(MachineKind::SegaCd, country, CurrentWaveFormat, 1);
    AppCheckCountryMenu();
}

void AppFormatBackupRam(int which) {
    BramFormat(static_cast<uint8_t>(which));
}

void OnSignal(int) {
    QuitSignalled = 1;
}

void InstallSignalHandlers() {
    for (int i = 0; i < 3; ++i) {
        PreviousHandlers[i] = std::signal(kQuitSignals[i], OnSignal);
        if (PreviousHandlers[i] == SIG_IGN) std::signal(kQuitSignals[i], SIG_IGN);
    }
}

void RestoreSignalHandlers() {
    for (int i = 0; i < 3; ++i)
        std::signal(kQuitSignals[i], PreviousHandlers[i] == SIG_ERR ? SIG_DFL : PreviousHandlers[i]);
}

void ReadInput() {
    InputReadKeyboard();
    InputReadJoysticks();
    InputMapPads();
}

void AdvanceWriteSegment() {
    if (WavLogFile) WavLogWriteFrame(SoundMixBuffer, SamplesPerFrame);
    SoundWriteSegment = static_cast<uint8_t>((SoundWriteSegment + 1) % 8);
}

void TrayBlink() {
    if (DiscStatus & 0x40) DiscStatus = static_cast<uint8_t>((DiscStatus & 0xC0) | ((DiscStatus + 1) & 0x3F));
}

void RestartPacing() {
    AppFpsStamp = 0;
    AppPacingStamp = 0;
}

void StartSoundWhenStopped() {
    if (!SoundStopped) return;
    AudioStart();
    RestartPacing();
}

uint64_t FramesPerSecond() {
    return static_cast<uint64_t>(FrameRate > 0 ? FrameRate : 60);
}

// How long the loop sleeps after a batch, in microseconds; 0 when the next frame is due already.
// In standard timing the next frame is due when the play cursor reaches the next segment; the play
// position is read once more here, since a segment may have been played while the frames ran.
// In alternate timing the next frame is due one period after the pacing stamp. Otherwise (the sound
// stopped, no sound buffer, no pacing) the loop looks every millisecond.
int IdleWaitMicroseconds() {
    constexpr int kLookAgain = 1000;
    if (AlternateTiming == 0 && !SoundStopped && AudioBufferPresent) {
        AudioReadPlaySegment();
        if (SoundPlaySegment != SoundWriteSegment) return 0;
        // The next frame is due when the play cursor enters the next segment. A device that has stopped
        // taking sound holds the cursor back: the wait then looks again a millisecond later, never
        // sooner, and never sleeps past a frame.
        const int frame = static_cast<int>(1'000'000 / FramesPerSecond());
        const int left = AudioMicrosecondsToNextSegment();
        return left < 0 ? frame : std::clamp(left, kLookAgain, frame);
    }
    if (AlternateTiming == 1 && AppPacingStamp != 0 && AppPerfFrequency != 0) {
        const uint64_t period = AppPerfFrequency / FramesPerSecond();
        const uint64_t elapsed = PlatformClock.Counter() - AppPacingStamp;
        if (elapsed >= period) return 0;
        const uint64_t left = (period - elapsed) * 1'000'000 / AppPerfFrequency;
        return static_cast<int>(std::max<uint64_t>(left, kLookAgain));
    }
    return kLookAgain;
}

// A signal ends the program as closing the window does.
void CheckSignal() {
    if (!QuitSignalled || AppQuitPosted) return;
    QuitSignalled = 0;
    SignalTaken = true;
    if (AppMainWindowExists())
        AppDestroyWindow();
    else
        AppQuitPosted = true;
}

} // namespace

void AppInstallHostHooks() {
    AudioInstallHostHooks();
    AppInstallMessageHook();
    RomLoadHostHooks = {AppSelectMachineForLoader, AppCheckCountryMenu, AppUpdateTitle};
    SmsUpdateTitleHook = AppUpdateTitle;
    DiscHostLinks = {RomSanitizeGameName, AppSelectSegaCdForCountry, AppFormatBackupRam, SramLoad,
                     AppUpdateTitle};
}

void AppRequestQuit() {
    QuitSignalled = 1;
}

bool AppQuitSignalled() {
    return QuitSignalled != 0 || SignalledShutdown;
}

int AppStandardBatch() {
    StartSoundWhenStopped();
    AudioReadPlaySegment();
    if (SoundPlaySegment == SoundWriteSegment) return 0;
    ReadInput();
    int frames = 0;
    while (SoundPlaySegment != SoundWriteSegment) {
        AudioWriteSegment(SoundMixBuffer);
        AdvanceWriteSegment();
        SkipRender = SoundPlaySegment != SoundWriteSegment ? 1 : 0;
        AppRunFrame();
        ++frames;
        TrayBlink();
        if (!(SkipRender & 1)) {
            AppPresentFrame();
            ++AppFramesShown;
            AppFrameRateStep();
        }
    }
    return frames;
}

int AppAlternateBatch() {
    StartSoundWhenStopped();
    const uint64_t now = PlatformClock.Counter();
    if (AppPacingStamp == 0) {
        AppPacingStamp = now;
        return 0;
    }
    uint64_t elapsed = now - AppPacingStamp;
    const uint64_t period = AppPerfFrequency / FramesPerSecond();
    if (elapsed < period) return 0;
    if (elapsed / period > kMaxCatchUpPeriods) {
        AppPacingStamp = now;
        elapsed = period;
    }
    AppPacingStamp = now;
    ReadInput();
    int frames = 0;
    for (;;) {
        elapsed -= period;
        const bool catchUp = elapsed >= period;
        SkipRender = catchUp ? 1 : 0;
        AudioWriteSegmentChecked(SoundMixBuffer);
        AdvanceWriteSegment();
        AppRunFrame();
        ++frames;
        TrayBlink();
        if (catchUp) continue;
        const bool shown = !(SkipRender & 1);
        if (shown) {
            AppPresentFrame();
            ++AppFramesShown;
        }
        AppPacingStamp -= elapsed;
        if (shown) AppFrameRateStep();
        return frames;
    }
}

void AppFrameRateStep() {
    const uint64_t now = PlatformClock.Counter();
    if (AppFpsStamp == 0) {
        AppFpsStamp = now;
        AppFramesShown = 0;
        return;
    }
    const uint64_t e = now - AppFpsStamp;
    if (e < AppPerfFrequency / 2) return;
    AppFpsStamp = now;
    if (FPSEnabled & 1) {
        const double rate =
            static_cast<double>(AppPerfFrequency) / static_cast<double>(e) * AppFramesShown * 320.0;
        ShowFps(8 + static_cast<uint32_t>(rate));
    }
    AppFramesShown = 0;
}

bool AppMainLoopStep() {
    CheckSignal();
    if (AppQuitPosted) return false;
    if (AlternateTiming == 0)
        AppStandardBatch();
    else if (AlternateTiming == 1)
        AppAlternateBatch();
    // Until the next frame is due the loop sleeps rather than spins, so that a running game wakes the
    // program about once a frame and an idle one does not hold a core. The pump then dispatches what came
    // meanwhile, before the next frame runs.
    if (AppMinimized != 1) {
        const int wait = IdleWaitMicroseconds();
        if (wait > 0) PlatformWindow.WaitIdle(wait);
    }
    PlatformWindow.PumpMessages();
    CheckSignal();
    if (AppQuitPosted) return false;
    if (AppMinimized == 1) {
        // Minimised: block on the window's events (waking now and then for a signal) until restored.
        while (AppMinimized == 1 && !AppQuitPosted) {
            PlatformWindow.WaitMessages(100);
            CheckSignal();
        }
        RestartPacing();
        return !AppQuitPosted;
    }
    return true;
}

void AppShutdown() {
    ConfigSave();
    if (WavLogFile) WavLogStop();
    if (VgmLogFile) VgmLogStop();
    AspiClose();
    AudioClose();
    InputClose();
    DisplayClose();
    AppShutdownMachine();
    PatchRelease();
}

int AppMain() {
    DisplaySourceRect = {0, 0, 640, 480};
    std::memset(GameName, ' ', 48);
    GameName[48] = '\0';
    AppQuitPosted = false;
    QuitSignalled = 0;
    SignalTaken = false;
    InstallSignalHandlers();
    AppInstallHostHooks();
    ConfigSetDefaults();
    // Real CD-ROM drives (the platform installed their pass-through): no drive is a normal case; only a
    // missing pass-through service is reported.
    DiscInstall();
    if (!AspiOpen())
        PlatformWindow.MessageBox("Unable to initialise ASPI driver.\nCD-ROM drives will not be available.",
                                  "Talo : WARNING", false, true);
    if (!AppCreateMainWindow()) {
        RestoreSignalHandlers();
        return 0;
    }
    AspiScanDrives();
    AppBuildDriveMenu();
    ConfigLoad();
    SurfaceClearCounter = 0;
    SurfaceClearState = static_cast<uint8_t>(CurrentRenderMode ^ 1);
    if (CurrentRenderMode == static_cast<uint8_t>(RenderMode::Normal)) AppSizeWindow(320, 240);
    SramInit();
    PatchInit();
    if (DisplayOpenWindowed()) {
        AppSizeWindow(DisplayWidth(), DisplayHeight());
        AppUpdateTitle();
        DisplayClearBackBuffer();
        if (InputOpen()) {
            CurrentMachine = MachineKind::None;
            AppSelectMachine(MachineKind::None, CurrentCountry, CurrentWaveFormat, 1);
            AppCheckAllMenus();
            AppPerfFrequency = PlatformClock.Frequency();
            AppFpsStamp = 0;
            AppPacingStamp = 0;
            AppFramesShown = 0;
            if (!AudioBufferPresent) AlternateTiming = 1;
            while (AppMainLoopStep()) {
            }
        }
    }
    SignalledShutdown = SignalTaken || QuitSignalled;
    AppShutdown();
    if (AppMainWindowExists()) AppDestroyWindow();
    RestoreSignalHandlers();
    SignalledShutdown = false;
    QuitSignalled = 0;
    return 1;
}
