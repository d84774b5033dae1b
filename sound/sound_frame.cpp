/*
 * Sequences both chips around one frame; resampling rewrites the mix buffer in place, so PSG
 * output joins afterwards.
 */
#include "sound/sound_frame.h"

#include "sound/psg.h"
#include "sound/sound_mix.h"
#include "sound/ym2612.h"

void SoundStartGenesisFrame() {
    Ym2612SamplesDone = 0;
    PsgSamplesDone = 0;
    Ym2612RewindDac();
}

void SoundEndGenesisFrame() {
    Ym2612RebaseTimers();
    Ym2612CatchUp();
    Ym2612FinishDac();
    SoundResample();
    PsgCatchUp();
    PsgMixDown();
}
