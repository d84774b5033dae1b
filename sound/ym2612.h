// sound/ym2612.h: the YM2612 FM synthesiser as the machines see it: its register images, bus record,
// operators and DAC stream, and the calls of the memory hooks and the frame loops.
#pragma once
#include <cstdint>

#include "common/shared_state.h"

// Register image of part I (channels 1-3 and the global registers) followed by that of part II.
extern uint8_t Ym2612Registers[512];

struct Ym2612PortStateRecord {
    uint8_t Latches[4];             // last byte of each port; ports 0 and 2 hold the address of part I and II
    uint8_t Status;                 // bit 0 timer A overflow, bit 1 timer B overflow, bit 7 busy
    uint8_t BusyPending;            // 1 while a busy period may still run
    uint8_t DacPan;                 // OR of channel 6's pan over the frame's DAC writes
    uint8_t HighLatchesPart1[4];    // pending 0xA4-0xA7 of part I, taken at the write of 0xA0-0xA3
    uint8_t HighLatchesPart2[4];    // the same for part II
    uint8_t HighLatchesChannel3[4]; // pending 0xAC-0xAF, taken at the write of 0xA8-0xAB
    int32_t DeadlineA;              // 68000 cycle of the frame at which timer A overflows next
    int32_t DeadlineB;
    uint32_t PeriodA; // timer periods in 68000 cycles
    uint32_t PeriodB;
    int32_t BusyDeadline; // last 68000 cycle of the current busy period
};
extern Ym2612PortStateRecord Ym2612PortState; // zero at start-up, kept across resets

enum Ym2612EnvelopeState : uint8_t {
    kYm2612Off = 0,
    kYm2612Attack = 1,
    kYm2612Decay = 2,
    kYm2612Sustain = 3,
    kYm2612Release = 4,
    kYm2612Finished = 5,
};

struct Ym2612Operator {
    uint32_t EnvelopeCounter; // 12.20: attack position while attacking, else attenuation index
    uint8_t EnvelopeState;    // a Ym2612EnvelopeState
    uint8_t KeyScale;         // rate key scaling, set with the phase increment
    uint32_t Phase;           // one sine period = 2^27
    uint32_t PhaseIncrement;  // per sample
};
// Channel-major, each channel's operators in the order S1, S2, S3, S4.
extern Ym2612Operator Ym2612Operators[24];
// Per channel the last and the second-last output of operator S1.
extern int32_t Ym2612FeedbackHistory[6][2];

// One DAC byte per YM2612 sample of the frame.
struct Ym2612DacStreamRecord {
    uint8_t Bytes[kSoundMixPairs];
    uint32_t WritePosition; // 0 .. Ym2612FrameSamples
    uint8_t LastByte;       // the last DAC byte taken, carried across frames
};
extern Ym2612DacStreamRecord Ym2612DacStream;

// Samples the chip renders per frame (SamplesPerFrame, or its own rate's count with SoundSuperHQ).
extern uint32_t Ym2612FrameSamples;
// Samples rendered so far this frame; the frame loop zeroes it before line 0.
extern int32_t Ym2612SamplesDone;
// Samples of the stretch being rendered.
extern uint32_t Ym2612StretchLength;

// Rebuilds every rate-dependent table; 1 on success, 0 when the attenuation table cannot be allocated
// (the chip then renders silence until a build succeeds).
int Ym2612BuildTables(uint32_t outputRate, uint32_t clock, uint32_t frameRate);
// Clears both register images up to 0xB7 (pans to both sides), the operators, the feedback history and
// the DAC stream; the bus record is kept.
void Ym2612Reset();
// Port 0/2: register address of part I/II; port 1/3: data. Placed in time by LineStartCycles[FrameLine]
// and AccessCyclesToLineEnd. Ignored while Z80ResetLine bit 0 is clear.
void Ym2612WritePort(int port, uint8_t value);
// Status byte at the access position; 0 while Z80ResetLine bit 0 is clear.
uint8_t Ym2612ReadStatus();
// End of frame: moves the timer and busy deadlines back by one frame of 68000 cycles.
void Ym2612RebaseTimers();
// After a state load: timer periods from registers 0x24-0x26, both deadlines at the frame start.
void Ym2612RestoreTimers();
// Renders up to the per-line sample position of FrameLine.
void Ym2612CatchUp();
// Renders Ym2612StretchLength samples at pair Ym2612SamplesDone of SoundMixBuffer.
void Ym2612Render();
// Applies a value of the key on/off register (0x28), catching the chip up first.
void Ym2612KeyOnOff(uint8_t value);
void Ym2612ApplyKeyRegister();
// End of frame: completes the DAC stream and mixes it when a DAC write was panned this frame.
void Ym2612FinishDac();
// Frame start: the DAC stream's write position back to its start.
void Ym2612RewindDac();
