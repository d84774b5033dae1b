/*
 * Stands in for the platform layer and the Genesis machine so that host code can be tested without
 * a window, sound device or real clock. InstallFakePlatform points the platform tables at small
 * functions that answer from FakePlatform and record into it what the host asked for. A test
 * therefore scripts a result by setting a field before the call and checks the effect by reading
 * fields afterwards. HostFixture builds on this: it installs the fakes first, then the host's
 * hooks, window, display and idle machine, and its destructor takes them down again.
 */
#include "platform_fake.h"

#include <cstring>

#include "common/host_dialogs.h"
#include "host/app_platform.h"
#include "host/app_window.h"

FakePlatformRecord FakePlatform;

namespace {

// Kept outside FakePlatform, so a reset of the record does not clear it; WindowExists decides
// whether it may be called.
AppWindowProcedure Procedure = nullptr;

bool AudioOpen(int rate, uint32_t bytes) {
    if (!FakePlatform.AudioOpens) return false;
    FakePlatform.AudioOpen = true;
    FakePlatform.AudioRate = rate;
    FakePlatform.AudioBytes = bytes;
    // The nonzero fill lets a test tell bytes that were never written from the zeros that
    // AudioClear leaves.
    FakePlatform.Ring.assign(bytes, 0xAA);
    return true;
}
void AudioClose() {
    FakePlatform.AudioOpen = false;
}
void AudioPlay() {
    FakePlatform.Playing = true;
}
void AudioStop() {
    FakePlatform.Playing = false;
}
bool AudioCursors(uint32_t* play, uint32_t* write) {
    if (FakePlatform.CursorsFail) return false;
    *play = FakePlatform.PlayCursor;
    *write = FakePlatform.WriteCursor;
    return true;
}
bool AudioWrite(uint32_t offset, const uint8_t* data, uint32_t length) {
    // A write must fit before the end of the ring, as nothing wraps here. A refused write copies
    // nothing and leaves no entry in WriteOffsets.
    if (offset + length > FakePlatform.Ring.size()) return false;
    std::memcpy(FakePlatform.Ring.data() + offset, data, length);
    FakePlatform.WriteOffsets.push_back(offset);
    return true;
}
void AudioClear() {
    std::fill(FakePlatform.Ring.begin(), FakePlatform.Ring.end(), 0);
}

bool DisplayOpen(int width, int height, bool fullScreen, uint8_t* format) {
    if (!FakePlatform.DisplayOpens) return false;
    FakePlatform.DisplayIsOpen = true;
    FakePlatform.FullScreen = fullScreen;
    FakePlatform.Width = width;
    FakePlatform.Height = height;
    *format = FakePlatform.Format;
    return true;
}
void DisplayClose() {
    FakePlatform.DisplayIsOpen = false;
}
// The pitch is 640 pixels of two bytes whatever size was opened, so a narrower picture uses only
// the start of each row.
bool DisplayLock(uint16_t** pixels, int32_t* pitch) {
    if (FakePlatform.LockFails) return false;
    *pixels = FakePlatform.Surface.data();
    *pitch = 1280;
    return true;
}
void DisplayUnlock() {}
bool DisplayBlit(const int32_t*) {
    ++FakePlatform.Blits;
    return true;
}
void DisplayClear() {
    ++FakePlatform.Clears;
    std::fill(FakePlatform.Surface.begin(), FakePlatform.Surface.end(), 0);
}

bool WindowCreate(const char*, const AppMenuEntry*, int, AppWindowProcedure procedure) {
    // Stored before Create is delivered, so a handler that destroys the window at once already
    // finds a procedure to call.
    Procedure = procedure;
    FakePlatform.WindowExists = true;
    procedure(AppMessage::Create, 0, 0);
    return true;
}
void WindowDestroy() {
    if (!FakePlatform.WindowExists) return;
    // Cleared before the message goes out, so a nested or repeated call returns early and each
    // window gets one Destroy.
    FakePlatform.WindowExists = false;
    Procedure(AppMessage::Destroy, 0, 0);
}
void SetTitle(const char* text) {
    FakePlatform.Title = text;
}
void SetClientSize(int w, int h) {
    FakePlatform.ClientWidth = w;
    FakePlatform.ClientHeight = h;
}
void SetCheck(int command, bool checked) {
    FakePlatform.Checks[command] = checked;
}
void SetEnabled(int command, bool enabled) {
    FakePlatform.Enabled[command] = enabled;
}
void SetText(int command, const char* text) {
    FakePlatform.MenuTexts[command] = text ? text : "";
}
void Popup(int, int) {
    ++FakePlatform.Popups;
}
void Cursor(bool visible) {
    FakePlatform.CursorVisible = visible;
}
void Pump() {
    ++FakePlatform.Pumps;
    FakePlatform.Calls += 'p';
}
void Wait(int) {
    ++FakePlatform.Waits;
    // Delivers Destroy from inside the wait, as if the window were closed while the host slept.
    if (FakePlatform.DestroyOnWait) WindowDestroy();
}
void WaitIdle(int microseconds) {
    ++FakePlatform.IdleWaits;
    FakePlatform.Calls += 'w';
    FakePlatform.LastIdleWait = microseconds;
}
void Box(const char* text, const char* caption, bool, bool) {
    FakePlatform.Boxes.push_back(std::string(caption) + "|" + text);
}
void About(const char*, const uint8_t*, uint32_t) {
    ++FakePlatform.Abouts;
}
void PatchDialog() {
    ++FakePlatform.PatchDialogs;
}
uint64_t Frequency() {
    return FakePlatform.Frequency;
}
uint64_t Counter() {
    // Time stands still until the test changes Now.
    return FakePlatform.Now;
}

bool NoChoice(const char*, const char*, const char*, char*, size_t) {
    return false;
}

} // namespace

void InstallFakePlatform() {
    FakePlatform = FakePlatformRecord{};
    // Must follow the reset above, which leaves Surface empty; DisplayLock hands out a pointer
    // into this storage.
    FakePlatform.Surface.assign(640 * 480, 0);
    PlatformResetHooks();
    PlatformClock = {Frequency, Counter};
    PlatformAudio = {AudioOpen, AudioClose, AudioPlay, AudioStop, AudioCursors, AudioWrite, AudioClear};
    PlatformDisplay = {DisplayOpen, DisplayClose, DisplayLock, DisplayUnlock, DisplayBlit, DisplayClear};
    PlatformWindow = {WindowCreate, WindowDestroy, SetTitle, SetClientSize, SetCheck,
                      SetEnabled,   Popup,         Cursor,   Pump,          Wait,
                      WaitIdle,     Box,           About,    PatchDialog,   SetText};
    HostDialogs = {NoChoice, nullptr, nullptr, nullptr, nullptr};
}

#include "common/host_services.h"
#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/audio_output.h"

FakeMachineRecord FakeMachine;

namespace {

AppMachineEntry SavedGenesis;

// A scripted failure is still counted, but returns before the shared state or the sound changes.
// Country 2 runs at 50 frames a second, the others at 60.
int FakePowerUp(uint8_t country, uint8_t rate, int power) {
    ++FakeMachine.PowerUps;
    FakeMachine.LastPower = power;
    if (FakeMachine.PowerUpFails) return 0;
    FrameRate = country == 2 ? 50 : 60;
    CurrentCountry = country;
    // The leading :: on the next calls picks the host's own sound functions; without it the names
    // would find the fakes above.
    CurrentWaveFormat = rate;
    ::AudioClose();
    ::AudioOpen();
    if (power) ++FakeMachine.HardResets;
    return 1;
}
void FakeHardReset() {
    ++FakeMachine.HardResets;
}
void FakeSoftReset() {
    ++FakeMachine.SoftResets;
}
void FakeRunFrame() {
    const int frame = static_cast<int>(FakeMachine.FrameSkips.size());
    // The frame's index is the number of frames recorded so far. With SetSkipOnFrame at 2, the
    // third frame sets SkipRender before it is recorded, so FrameSkips[2] is 1; the default of -1
    // matches no frame.
    if (frame == FakeMachine.SetSkipOnFrame) SkipRender = 1;
    FakeMachine.FrameSkips.push_back(SkipRender);
    FakePlatform.Calls += 'f';
    if (FakeMachine.OnFrame) FakeMachine.OnFrame();
    for (int i = 0; i < SamplesPerFrame * 2; ++i)
        SoundMixBuffer[i] = 1000;
}
void FakeFree() {
    ++FakeMachine.Frees;
}
const char* FakeShutdown() {
    return CurrentCountry == 0 ? "Genesis Shutdown" : "MegaDrive Shutdown";
}

} // namespace

HostFixture::HostFixture(bool fakeMachine) {
    InstallFakePlatform();
    ConfigSetDefaults();
    FakeMachine = FakeMachineRecord{};
    // Saved before the entry is replaced, for the destructor to put back. There is one slot, so
    // fixtures must not overlap.
    SavedGenesis = AppMachines[1];
    if (fakeMachine)
        AppMachines[1] = {FakePowerUp, FakeHardReset, FakeSoftReset, FakeRunFrame,
                          FakeFree,    nullptr,       FakeShutdown,  nullptr};
    AppInstallHostHooks();
    CurrentMachine = MachineKind::None;
    CurrentCountry = 0;
    CurrentWaveFormat = 2;
    CurrentRenderMode = 1;
    FullScreen = 0;
    AlternateTiming = 0;
    FPSEnabled = 1;
    SoundSuperHQ = 0;
    StateSlot = 0;
    AppLastMessage[0] = '\0';
    AppMinimized = 0;
    AppCreateMainWindow();
    DisplayOpenWindowed();
    AppSelectMachine(MachineKind::None, 0, 2, 1);
    AppPerfFrequency = FakePlatform.Frequency;
    AppFpsStamp = AppPacingStamp = 0;
    AppFramesShown = 0;
}

HostFixture::~HostFixture() {
    // The machine and window go while the fake entry and tables are still in place; the hooks are
    // reset last.
    AppShutdownMachine();
    AppDestroyWindow();
    AppMachines[1] = SavedGenesis;
    PlatformResetHooks();
}

void HostFixture::StartFakeMachine() {
    AppSelectMachine(MachineKind::Genesis, CurrentCountry, CurrentWaveFormat, 0);
    // Drops frames run during the switch, so SetSkipOnFrame counts from here.
    FakeMachine.FrameSkips.clear();
}

int HostFixture::PlayOneSegment() {
    const uint32_t segment = AudioSegmentBytes();
    // Moves to the start of the next of eight segments, wrapping at the end. With segments of 1000
    // bytes, 2500 becomes 3000 and 7000 becomes 0. The segment size must not be zero, and
    // WriteCursor stays where the test put it.
    FakePlatform.PlayCursor = ((FakePlatform.PlayCursor / segment + 1) % 8) * segment;
    return AppStandardBatch();
}
