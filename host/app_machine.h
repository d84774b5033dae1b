// host/app_machine.h: the machine switch and the frame dispatch. One machine runs at a time; each kind
// is one entry of AppMachines, which its subsystem fills (the idle machine and the Genesis here).
#pragma once
#include <cstdint>

#include "common/machine_types.h"

struct AppMachineEntry {
    int (*PowerUp)(uint8_t country, uint8_t rate, int power); // 1 done, 0 an allocation failed
    void (*HardReset)();
    void (*SoftReset)();
    void (*RunFrame)();
    void (*FreeMemories)();    // frees what the power-up allocated
    void (*StopMachine)();     // the kind's own steps when it stops (before its memories go)
    const char* (*Shutdown)(); // the kind's shutdown message, null for none
    void (*DrawOverlays)();    // drawn over the picture while the surface is locked; may be null
};
// By MachineKind; an entry whose PowerUp is null is a kind not built into this program.
extern AppMachineEntry AppMachines[4];

int AppSelectMachine(MachineKind machine, uint8_t country, uint8_t rate, int power);
void AppShutdownMachine();
void AppHardReset();
void AppSoftReset();
void AppRunFrame();
// The running kind's overlays (the Sega CD's lights and tray picture).
void AppMachineDrawOverlays();
// "Genesis" or "MegaDrive" and the like by CurrentCountry.
const char* AppGenesisName();
