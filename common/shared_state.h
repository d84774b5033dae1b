// common/shared_state.h: the records that several subsystems read and write: the running machine and its
// frame position, the frame's sound buffer, the pads, the Z80 bus lines, and the host settings that the
// emulation libraries consult. Each is a plain variable, defined in shared_state.cpp.
#pragma once
#include <cstdint>

#include "common/machine_types.h"

// ---- the running machine and its frame ---------------------------------------------------------------
extern MachineKind CurrentMachine; // changed only by the host's machine switch
extern int FrameRate;              // 60, or 50 for a European console; never 0
extern int FrameLine;              // the line being run in the current frame
extern int FrameLineCount;         // 262, or 313 for a 50 Hz frame
// Genesis line timing: the 68000 cycle at which each line of the frame starts (lines 0-313); filled by
// the Genesis lookup-table builder, read by the YM2612 as its time base.
constexpr int kMaxFrameLines = 314;
extern int32_t LineStartCycles[kMaxFrameLines];
// 68000 cycles from the present YM2612 access to the end of the line; set by the memory hooks just
// before every YM2612 access.
extern int32_t AccessCyclesToLineEnd;

// ---- sound ----------------------------------------------------------------------------------------------
constexpr int kSoundMixPairs = 1764;
extern int16_t SoundMixBuffer[kSoundMixPairs * 2]; // interleaved left, right
extern int SamplesPerFrame;                        // output rate / FrameRate
// The bytes through which a sound chip hands one logged register write to the VGM log.
struct VgmLogMailboxRecord {
    uint8_t PsgByte;        // every byte written to the PSG port
    uint8_t GameGearStereo; // the Game Gear stereo byte
    uint8_t Ym2413Register; // the YM2413 register latched at its address port
    uint8_t Value;          // the byte written to the YM2413 or the YM2612
    uint32_t Ym2612Port;    // YM2612 port 0-3: address and data of part I, then of part II
};
extern VgmLogMailboxRecord VgmLogMailbox;

// ---- the Master System family, as the PSG sees it --------------------------------------------------------
extern SmsModel SmsCurrentModel; // the running model, set by the cartridge loader and the machine switch
// The Game Gear stereo register (port 6): bit n puts PSG channel n on the right, bit n + 4 on the left;
// 0xFF after reset. Honoured only on the Game Gear.
extern uint8_t GameGearStereo;

// ---- pads -------------------------------------------------------------------------------------------------
// Active low. Per pad a main byte (up, down, left, right, B, C, A, Start in bits 0-7) and an extra byte
// (Z, Y, X, Mode in bits 0-3): [0] pad 1 main, [1] pad 1 extra, [2] pad 2 main, [3] pad 2 extra.
extern uint8_t PadButtons[4];
// What each controller port holds (settings): 0 nothing, 1 a 3-button pad, 2 a 6-button pad; any other
// value reads as nothing.
extern uint8_t Joystick1Type;
extern uint8_t Joystick2Type;

// ---- the Z80 bus (Genesis and Sega CD) --------------------------------------------------------------------
extern uint8_t Z80BusRequest;   // bit 0: the 68000 holds the Z80's bus
extern uint8_t Z80ResetLine;    // bit 0 clear: the Z80 (and the YM2612) held in reset
extern uint8_t Z80Running;      // the Z80 runs this line
extern uint32_t Z80BankAddress; // the 68000 address of the Z80's 32 KB bank window

// ---- host flags and settings read by the machines -----------------------------------------------------
extern uint8_t SkipRender;        // bit 0: this frame will not be shown
extern uint8_t DisplayFormat;     // a SurfaceFormat; 1 selects RGB 5-5-5 colours
extern uint8_t CurrentCountry;    // a Country
extern uint8_t CurrentWaveFormat; // a SoundRate index
extern uint8_t SoundSuperHQ;      // bit 0
extern uint8_t SoundOverdrive;    // bit 0
extern char GenesisBIOS[260];     // the Genesis boot ROM file, empty for none

// ---- cartridge and save memory -------------------------------------------------------------------------
// What the running machine sees as its ROM (the Genesis's 4 MB cartridge window); allocated by the
// machine's power-up, freed when it stops.
constexpr uint32_t kRomWindowSize = 4u * 1024 * 1024;
extern uint8_t* RomImage;
extern uint8_t* LargeRomImage; // the whole image of a cartridge over 4 MB, else null
extern uint32_t RomSize;       // length of the loaded cartridge image in bytes
extern char GameName[49];      // 48 characters, spaces when no game is loaded
constexpr uint32_t kBatteryRamSize = 0x10000;
extern uint8_t BatteryRam[kBatteryRamSize];
extern uint8_t SramDisabled; // bit 0: the cartridge save memory is switched off (option, never stored)
struct BatteryRamRangeRecord {
    uint32_t Start; // first offset used
    uint32_t End;   // highest offset used
};
extern BatteryRamRangeRecord BatteryRamRange;
struct BatteryRamFileRecord {
    MachineKind Owner;
    char Path[260];
};
extern BatteryRamFileRecord BatteryRamFile;

// ---- the VGM log, as the chips and the frame loops see it ------------------------------------------------
// The open VGM log's entry points, installed by the log when it opens and all null while none is open (so
// a set hook is the "log open" test). The chips fill VgmLogMailbox first and call their hook before the
// write takes effect.
struct VgmLogHooksRecord {
    void (*PsgWrite)();      // every PSG byte
    void (*GgStereoWrite)(); // the Game Gear stereo port
    void (*Ym2413Write)();   // a YM2413 data write
    void (*Ym2612Write)();   // a YM2612 data-port write that the chip accepts
    void (*EndFrame)();      // one frame's worth of samples is over
};
extern VgmLogHooksRecord VgmLogHooks;
// Called at the end of every frame by each machine's frame loop, whether or not a log is open.
void VgmLogEndFrame();

// ---- host settings the sound logs read ---------------------------------------------------------------
// The last cartridge files chosen (260-character paths); the VGM log names the game after them.
extern char LastGenesisROM[260];
extern char LastSMSROM[260];
extern char LastGGROM[260];
