// sound/ym2413.h: the YM2413 FM unit of the Master System: nine two-operator channels, or six and five
// rhythm voices, mono, rendered lazily into SoundMixBuffer as the frame's first source.
#pragma once
#include <array>
#include <cstdint>

#include "common/shared_state.h"

// ---- the register image --------------------------------------------------------------------------------
// The instruments (user instrument 0, then the fixed patches 1-15 and the rhythm patches 16-18) and the
// multipliers sit in front of the chip's registers, so one instrument index reaches all of them.
constexpr int kYm2413PatchCount = 18;
struct Ym2413RegistersRecord {
    uint8_t UserInstrument[8];              // registers 0x00-0x07
    uint8_t PatchRom[kYm2413PatchCount][8]; // instruments 1-15, rhythm patches 16-18; never changed
    uint8_t Multipliers[16];                // by MUL; entry 0 unused (MUL 0 halves)
    uint8_t RegisterNumber;                 // latched by the port handler on port 0xF0
    uint8_t Data;                           // last byte of port 0xF1 (stored by the port handler)
    uint8_t Rhythm;                         // register 0x0E: bit 5 rhythm mode, bits 4-0 BD SD TOM TC HH
    uint8_t FnumLow[9];                     // registers 0x10-0x18
    uint8_t BlockKey[9];                    // 0x20-0x28: bit 0 F-number bit 8, 1-3 block, 4 key, 5 sustain
    uint8_t InstrumentVolume[9];            // 0x30-0x38: bits 4-7 instrument, bits 0-3 volume
};
extern Ym2413RegistersRecord Ym2413Registers;

// The fixed instruments as the chip holds them, in the layout of registers 0x00-0x07.
extern const uint8_t Ym2413PatchRom[kYm2413PatchCount][8];
extern const uint8_t Ym2413Multipliers[16];
extern const std::array<uint8_t, 210> Ym2413AmTable; // the tremolo shape
extern const int32_t Ym2413PmTable[8][8];            // vibrato offsets by F-number bits 8-6 and position

// ---- operators -------------------------------------------------------------------------------------------
enum Ym2413EnvelopeState : uint8_t {
    kYm2413Off = 0,
    kYm2413Damp = 1,
    kYm2413Attack = 2,
    kYm2413Decay = 3,
    kYm2413Sustain = 4,
    kYm2413Release = 5,
};
constexpr uint32_t kYm2413EnvelopeBottom = 0x40000000; // 2^30: silence

struct Ym2413Operator {
    uint32_t EnvelopeCounter; // bits 22-29: attenuation (0.375 dB steps), or the attack position
    uint8_t EnvelopeState;    // a Ym2413EnvelopeState
    uint32_t Phase;           // bits 16-25 select one of 1024 waveform entries
    uint32_t PhaseIncrement;
};
// Per channel the modulator, then the carrier.
extern Ym2413Operator Ym2413Operators[9][2];

// The parameters an instrument gives one operator; refreshed when the channel's instrument is decoded.
struct Ym2413OperatorParameters {
    uint8_t Multiple; // MUL 0-15
    uint8_t KeyScaleRate;
    uint8_t Sustained; // EG type: 1 sustained, 0 percussive
    uint8_t Vibrato;
    uint8_t Tremolo;
    uint8_t KeyScaleLevel; // 0-3
    uint8_t HalfSine;      // waveform 1
    uint8_t AttackRate, DecayRate, SustainLevel, ReleaseRate;
    uint32_t BaseLevel; // total level in 0.375 dB steps
};
struct Ym2413ChannelVoiceRecord {
    Ym2413OperatorParameters Operator[2]; // modulator, carrier
    uint8_t Feedback;                     // 0-7
    int32_t FeedbackHistory[2];           // the modulator's last two outputs
};
extern Ym2413ChannelVoiceRecord Ym2413Voices[9];

struct Ym2413LfoRecord {
    uint32_t VibratoPhase;
    uint8_t VibratoPosition; // 0-7
    uint32_t TremoloPhase;
    uint8_t TremoloPosition; // 0-209
};
// The LFOs as saved at the end of the last stretch, and the working copy of the stretch being rendered.
extern Ym2413LfoRecord Ym2413LfoSaved;
extern Ym2413LfoRecord Ym2413LfoWorking;
extern uint32_t Ym2413Noise; // 0xFFFF after reset

// ---- rendering --------------------------------------------------------------------------------------------
extern uint32_t Ym2413FrameSamples;  // SamplesPerFrame, or the chip's own count with SoundSuperHQ
extern int32_t Ym2413SamplesDone;    // the frame loop zeroes it before line 0
extern uint32_t Ym2413StretchLength; // samples of the stretch being rendered
extern uint32_t Ym2413LineSamples[kMaxFrameLines];

// ---- built tables
// -------------------------------------------------------------------------------------------
constexpr int kYm2413AttenuationPairs = 9472;
constexpr int kYm2413SilentIndex = 2816; // the first all-zero pair
// Element 2 k is the positive amplitude of level index k, element 2 k + 1 its negative.
extern int32_t Ym2413AttenuationTable[kYm2413AttenuationPairs * 2];
// Element positions in Ym2413AttenuationTable: waveform 0 in entries 0-1023, waveform 1 in 1024-2047.
extern uint32_t Ym2413SineTable[2048];
extern uint32_t Ym2413AttackCurve[256];
extern uint32_t Ym2413AttackIncrements[64];
extern uint32_t Ym2413DecayIncrements[64];
extern uint32_t Ym2413FnumSteps[1024];
extern uint32_t Ym2413KslTable[8][16];
extern uint8_t Ym2413RateKeyScale[32];
extern uint32_t Ym2413PmStep;
extern uint32_t Ym2413AmStep;

// ---- interface
// --------------------------------------------------------------------------------------------- Builds the
// rate-dependent tables for an output rate, a chip clock (3579540 Hz at 60 frames per second, 3546666 Hz at
// 50) and the frame rate; also sets SoundChipRate, SoundResampleStep and Ym2413FrameSamples. Always 1.
int Ym2413BuildTables(uint32_t outputRate, uint32_t clock, uint32_t frameRate);
// A data byte (port 0xF1) for the register named by Ym2413Registers.RegisterNumber.
void Ym2413WriteData(uint8_t value);
// Renders up to the per-line sample position of FrameLine.
void Ym2413CatchUp();
// False when FrameLine's sample position is already rendered, so a catch-up has nothing to do (most data
// writes come on a line already rendered); true also for every count out of range.
inline bool Ym2413CatchUpDue() {
    const uint32_t done = static_cast<uint32_t>(Ym2413SamplesDone); // a negative count lies out of range
    return !(static_cast<uint32_t>(FrameLine) < kMaxFrameLines && done <= kSoundMixPairs &&
             Ym2413LineSamples[FrameLine] <= done);
}
// Bit n: channel n's registers, instrument or levels changed since the last stretch (or the tables were
// rebuilt), so the next stretch takes the channel's envelope steps, levels and phase increments again.
// Every writer of Ym2413Registers' channel fields and of Ym2413Voices sets it.
extern uint32_t Ym2413ChangedChannels;
// Bit n: only channel n's F-number bits 7-0 changed, which reach only its total level and increments.
extern uint32_t Ym2413ChangedFnumbers;
// Registers, LFO phases, noise and operators to their power-on state (hard reset, before a state load).
void Ym2413Reset();
// After a state load: every channel decoded again from its registers; no operator keyed on.
void Ym2413RestoreVoices();
