// The machine switch and the frame dispatch.
#include "host/app_machine.h"

#include <cstdlib>
#include <cstring>

#include "common/host_services.h"
#include "common/shared_state.h"
#include "genesis/gen_machine.h"
#include "genesis/vdp.h"
#include "host/app_display.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "media/patch_codes.h"
#include "media/whole_file.h"
#include "segacd/scd_machine.h"
#include "sms/sms_machine.h"
#include "video/osd_cd.h"

namespace {

void GenesisStop() {
    char path[260];
    if (WholeFileGamePath(PatchFiles, LastGenesisROM, ".pat", path, sizeof path)) PatchSaveFile(path);
    PatchClearAll();
}

const char* GenesisShutdown() {
    return CurrentCountry == static_cast<uint8_t>(Country::Usa) ? "Genesis Shutdown" : "MegaDrive Shutdown";
}

int SmsPowerUp(uint8_t country, uint8_t rate, int power) {
    return SmsInit(country, rate, power != 0) ? 1 : 0;
}

const char* SmsShutdown() {
    return SmsCurrentModel == SmsModel::GameGear ? "GameGear Shutdown" : "Master System Shutdown";
}

const char* ScdShutdown() {
    return CurrentCountry == static_cast<uint8_t>(Country::Usa) ? "SegaCD Shutdown" : "MegaCD Shutdown";
}

// The drive lights, then the open tray's picture, which blinks by the frame counter in DiscStatus.
void ScdDrawOverlays() {
    if (LEDEnabled) OsdDrawCdLeds();
    if (DiscStatus & 0x10) OsdDrawTrayPicture();
}

void IdleFree() {
    std::free(AppStaticNoise);
    AppStaticNoise = nullptr;
}

} // namespace

AppMachineEntry AppMachines[4] = {
    {IdleInit, nullptr, nullptr, nullptr, IdleFree, nullptr, nullptr, nullptr},
    {GenPowerUp, GenHardReset, GenSoftReset, GenRunFrame, GenFreeMemories, GenesisStop, GenesisShutdown,
     nullptr},
    // The Sega CD restarts through the machine switch (the window's reset commands); it has no soft reset.
    {ScdPowerUp, ScdHardReset, nullptr, ScdRunFrame, ScdFreeMemories, nullptr, ScdShutdown, ScdDrawOverlays},
    {SmsPowerUp, SmsHardReset, SmsSoftReset, SmsRunFrame, SmsFreeMemories, nullptr, SmsShutdown, nullptr},
};

const char* AppGenesisName() {
    return CurrentCountry == static_cast<uint8_t>(Country::Usa) ? "Genesis" : "MegaDrive";
}

int AppSelectMachine(MachineKind machine, uint8_t country, uint8_t rate, int power) {
    const auto kind = static_cast<uint8_t>(machine);
    if (kind > 3) return 0;
    if (machine != CurrentMachine) {
        AppShutdownMachine();
        CurrentMachine = machine;
        power = 1;
    }
    const AppMachineEntry& entry = AppMachines[kind];
    if (entry.PowerUp && entry.PowerUp(country, rate, power)) return 1;
    // A kind that is not built, or whose memories could not be had, never runs: the idle machine takes
    // its place.
    if (machine != MachineKind::None) {
        AppShutdownMachine();
        ShowMessage("Not enough memory to start the machine");
        IdleInit(country, rate, 1);
    }
    return 0;
}

void AppShutdownMachine() {
    SramSave();
    std::memset(SoundMixBuffer, 0, sizeof(int16_t) * 2 * static_cast<size_t>(SamplesPerFrame));
    VdpInterlaceMode2 = 0;
    const AppMachineEntry& entry = AppMachines[static_cast<uint8_t>(CurrentMachine) & 3];
    if (entry.StopMachine) entry.StopMachine();
    if (entry.Shutdown) ShowMessage("%s", entry.Shutdown());
    BatteryRamFile.Owner = MachineKind::None;
    AppSmsImagePath[0] = '\0';
    // Every block goes: the running kind's first, then whatever any other power-up left allocated.
    if (entry.FreeMemories) entry.FreeMemories();
    for (const AppMachineEntry& each : AppMachines)
        if (each.FreeMemories) each.FreeMemories();
    CurrentMachine = MachineKind::None;
    if (AppMainWindowExists()) AppUpdateTitle();
    SurfaceClearCounter = 0;
    SurfaceClearState = 0x7F;
}

void AppHardReset() {
    const AppMachineEntry& entry = AppMachines[static_cast<uint8_t>(CurrentMachine) & 3];
    switch (CurrentMachine) {
    case MachineKind::None:
        // With no machine a Master System starts with an empty cartridge slot (its BIOS runs, when one
        // is configured).
        AppSelectMachine(MachineKind::MasterSystem, CurrentCountry, CurrentWaveFormat, 0);
        if (CurrentMachine != MachineKind::MasterSystem || !RomImage) break;
        SmsCurrentModel = SmsModel::MasterSystem;
        SmsGameSwitches = {true, false, false, false};
        SmsMachineState.SmsFirstFrameState = 0;
        std::memset(RomImage, 0xFF, kSmsRomImageSize);
        SmsHardReset();
        // No cartridge, so no game name: the title names the machine alone.
        std::memset(GameName, ' ', 48);
        if (AppMainWindowExists()) AppUpdateTitle();
        ShowMessage("Master System Startup");
        break;
    case MachineKind::Genesis:
    case MachineKind::MasterSystem:
        if (entry.HardReset) {
            entry.HardReset();
            ShowMessage("Hard Reset");
        }
        break;
    case MachineKind::SegaCd: break;
    }
}

void AppSoftReset() {
    if (CurrentMachine != MachineKind::Genesis && CurrentMachine != MachineKind::MasterSystem) return;
    const AppMachineEntry& entry = AppMachines[static_cast<uint8_t>(CurrentMachine)];
    if (!entry.SoftReset) return;
    entry.SoftReset();
    ShowMessage("Soft Reset");
}

void AppRunFrame() {
    const AppMachineEntry& entry = AppMachines[static_cast<uint8_t>(CurrentMachine) & 3];
    if (entry.RunFrame) entry.RunFrame();
}

void AppMachineDrawOverlays() {
    const AppMachineEntry& entry = AppMachines[static_cast<uint8_t>(CurrentMachine) & 3];
    if (entry.DrawOverlays) entry.DrawOverlays();
}
