// sound/psg.h: the SN76489 PSG as the machines see it: three square-wave tones and a noise channel, each
// with a 4-bit attenuation, written one byte at a time through a single port.
#pragma once
#include <cstdint>

#include "common/shared_state.h"

// Saved and restored by the state files.
struct PsgRegistersRecord {
    // 0 tone 0 period low bits, 1 tone 0 attenuation, 2 and 3 tone 1, 4 and 5 tone 2, 6 noise control,
    // 7 noise attenuation; only bits 0-3 of the periods and attenuations are used.
    uint8_t Registers[8];
    // By the tone's register number (0, 2, 4): the whole last data byte, of which bits 0-5 are the period's
    // high bits.
    uint8_t ToneHigh[8];
};
extern PsgRegistersRecord PsgRegisters;

struct PsgChannelStateRecord {
    uint8_t LatchedRegister; // 0-7
    uint32_t Phase[4];       // tones 0-2, noise
    uint32_t NoiseShift;     // 16 significant bits
};
extern PsgChannelStateRecord PsgChannelState;

extern int32_t PsgAccumBuffer[kSoundMixPairs * 2]; // left, right
extern int32_t PsgVolumeTable[16];
extern uint32_t PsgStepTable[1024];
extern uint32_t PsgLineSamples[kMaxFrameLines];
extern int32_t PsgSamplesDone; // the frame loop zeroes it before line 0
extern uint32_t PsgStretchLength;

void PsgBuildTables(uint32_t outputRate, uint32_t clock, uint32_t frameRate);
// Clears the accumulation and the registers, all four channels silent.
void PsgReset();
// One byte written to the PSG port: a latch byte (bit 7 set) or a data byte for the latched register.
void PsgWrite(uint8_t value);
// Renders up to the per-line sample position of FrameLine into the accumulation buffer.
void PsgCatchUp();
// End of frame: adds the accumulation into SoundMixBuffer with saturation.
void PsgMixDown();
