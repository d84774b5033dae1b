// sound/ym2612_tables.h: the YM2612's lookup tables, rebuilt by Ym2612BuildTables at every machine start.
#pragma once
#include <cstdint>

#include "common/shared_state.h"

// Attenuation index: 3/128 dB per step; 4095 and beyond is silence. The amplitude table has a positive
// half (0 .. 16383) and a negative half (16384 ..); each half is zero from index 3360 on.
constexpr int kYm2612AttenuationEntries = 32768;
constexpr int kYm2612NegativeHalf = 16384;
constexpr int kYm2612SilentIndex = 3360;

extern int32_t* Ym2612AttenuationTable;     // null until a build succeeds
extern uint16_t Ym2612SineTable[2048];      // position in the attenuation table by phase bits 16-26
extern uint32_t Ym2612AttackCurve[4096];    // attenuation by attack position
extern uint32_t Ym2612AttackInverse[4096];  // attack counter by attenuation
extern uint8_t Ym2612RateKeyScale[512];     // KS << 7 | block << 4 | F-number bits 10-7
extern uint32_t Ym2612AttackIncrements[64]; // per sample, by rate
extern uint32_t Ym2612DecayIncrements[64];  // decay, sustain and release, per sample, by rate
extern uint32_t Ym2612FnumSteps[2048];      // phase step by F-number at block 7, multiple 1
extern int32_t Ym2612DetuneSteps[1024];     // DT << 7 | block << 4 | F-number bits 10-7
extern const double Ym2612DetuneHz[4][32];  // detune in Hz at an 8 MHz clock, by DT & 3 and key code
extern uint32_t Ym2612LineSamples[kMaxFrameLines];
extern uint32_t Ym2612DacLineOffsets[488];      // samples into the line by 68000 cycles to the line end
extern uint32_t Ym2612TimerPeriods[1024 + 256]; // timer A by its 10-bit value, then timer B by its byte

// The key code of a block and the top four bits of an F-number.
inline uint32_t Ym2612KeyCode(uint32_t block, uint32_t fnumTop) {
    const uint32_t note = fnumTop <= 6 ? 0 : fnumTop == 7 ? 1 : fnumTop == 8 ? 2 : 3;
    return block << 2 | note;
}
