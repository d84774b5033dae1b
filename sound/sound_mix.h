// sound/sound_mix.h: resampling of the frame's FM output to the output rate.
#pragma once

// With SoundSuperHQ on, converts SoundMixBuffer in place from the FM chip's rate to the output rate.
void SoundResample();
