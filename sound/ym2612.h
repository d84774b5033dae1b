// sound/ym2612.h: the YM2612 FM synthesiser as the machines see it.
#pragma once
#include <cstdint>

// Rebuilds every rate-dependent table (per-line sample positions, timer periods, ...); 1 on success.
int Ym2612BuildTables(int outputRate, int clock, int frameRate);
void Ym2612Reset();
// Port 0/2: register address of part I/II; port 1/3: data. Place in time: AccessCyclesToLineEnd.
void Ym2612WritePort(int port, uint8_t value);
uint8_t Ym2612ReadStatus();
// End of frame: rebase the timer and busy deadlines by one frame, render up to FrameLine, finish the DAC.
void Ym2612RebaseTimers();
void Ym2612CatchUp();
void Ym2612FinishDac();
// Frame start: samples rendered so far this frame, and the DAC stream's write position.
extern int Ym2612SamplesDone;
void Ym2612RewindDac();
