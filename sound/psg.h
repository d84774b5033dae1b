// sound/psg.h: the SN76489 PSG as the machines see it.
#pragma once
#include <cstdint>

void PsgBuildTables(int outputRate, int clock, int frameRate);
void PsgReset();
// One byte written to the PSG port: a latch byte (bit 7 set) or a data byte.
void PsgWrite(uint8_t value);
void PsgCatchUp();
void PsgMixDown();
extern int PsgSamplesDone;
