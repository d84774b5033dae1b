// Silent stand-ins for the sound chips until they are built: every call does nothing and reads 0.
#include "sound/psg.h"
#include "sound/sound_mix.h"
#include "sound/ym2612.h"

int Ym2612SamplesDone = 0;
int PsgSamplesDone = 0;

int Ym2612BuildTables(int, int, int) { return 1; }
void Ym2612Reset() {}
void Ym2612WritePort(int, uint8_t) {}
uint8_t Ym2612ReadStatus() { return 0; }
void Ym2612RebaseTimers() {}
void Ym2612CatchUp() {}
void Ym2612FinishDac() {}
void Ym2612RewindDac() {}
void PsgBuildTables(int, int, int) {}
void PsgReset() {}
void PsgWrite(uint8_t) {}
void PsgCatchUp() {}
void PsgMixDown() {}
void SoundResample() {}
