// sound/sound_frame.h: the YM2612 and PSG at the edges of a Genesis (or Sega CD) frame.
#pragma once

// Before the frame's first line: no sample of the frame is rendered yet and the DAC stream starts over.
void SoundStartGenesisFrame();
// After its last line (FrameLine = FrameLineCount): the YM2612's timers are rebased, both chips are
// rendered to the frame's end and mixed into SoundMixBuffer, the YM2612 first (then resampled with
// SuperHQ), the PSG after it.
void SoundEndGenesisFrame();
