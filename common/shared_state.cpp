/*
 * Storage for the state the machines, sound chips and host share. The start values agree with one
 * another: no machine, a 60 Hz frame of 262 lines and 44100 Hz sound.
 */
#include "common/shared_state.h"

MachineKind CurrentMachine = MachineKind::None;
int FrameRate = 60;
int FrameLine = 0;
int FrameLineCount = 262;
int32_t LineStartCycles[kMaxFrameLines];
int32_t AccessCyclesToLineEnd = 0;

// Room for two 50 Hz frames at the highest rate: 44100 / 50 = 882 pairs, twice that is 1764.
int16_t SoundMixBuffer[kSoundMixPairs * 2];
// 735, matching FrameRate 60 and CurrentWaveFormat 2 until AudioOpen recomputes it.
int SamplesPerFrame = 44100 / 60;
VgmLogMailboxRecord VgmLogMailbox = {};

SmsModel SmsCurrentModel = SmsModel::MasterSystem;
uint8_t GameGearStereo = 0xFF;

// Active low: all bits set means no button is pressed.
uint8_t PadButtons[4] = {0xFF, 0xFF, 0xFF, 0xFF};
uint8_t Joystick1Type = 1;
uint8_t Joystick2Type = 1;

uint8_t Z80BusRequest = 0;
uint8_t Z80ResetLine = 0;
uint8_t Z80Running = 0;
uint32_t Z80BankAddress = 0;

uint8_t SkipRender = 0;
uint8_t DisplayFormat = 0;
uint8_t CurrentCountry = 0;
uint8_t CurrentWaveFormat = 2;
uint8_t SoundSuperHQ = 0;
uint8_t SoundOverdrive = 0;
char GenesisBIOS[260] = "";

uint8_t* RomImage = nullptr;
uint8_t* LargeRomImage = nullptr;
uint32_t RomSize = 0;
char GameName[49] = "                                                ";
uint8_t BatteryRam[kBatteryRamSize];
uint8_t SramDisabled = 0;
BatteryRamRangeRecord BatteryRamRange = {0, 0};
BatteryRamFileRecord BatteryRamFile = {MachineKind::None, ""};

VgmLogHooksRecord VgmLogHooks = {};
void VgmLogEndFrame() {
    // The hook is null while no log is open, so frame loops can call this unconditionally.
    if (VgmLogHooks.EndFrame) VgmLogHooks.EndFrame();
}

char LastGenesisROM[260] = "";
char LastSMSROM[260] = "";
char LastGGROM[260] = "";
