// sound/sound_mix.h: what every sound source shares: samples per frame, the per-line sample tables and
// the catch-up rule, the saturating mix into SoundMixBuffer, and the resampling of the FM chips.
#pragma once
#include <cstdint>

#include "common/shared_state.h"

// The FM chip's own rate (samples per frame x FrameRate) and the 16.16 step from it to the output rate;
// written by whichever FM table builder ran last.
extern uint32_t SoundChipRate;
extern uint32_t SoundResampleStep;

// Stereo pairs per frame at an output rate: rate / frameRate, remainder dropped, at most kSoundMixPairs.
uint32_t SoundSamplesPerFrame(uint32_t outputRate, uint32_t frameRate);
// Lines per frame of the sample tables: 262 at 60 frames per second, else 313.
int SoundFrameLines(uint32_t frameRate);
// Fills a per-line sample table of kMaxFrameLines entries: entry l = l x frameSamples / lines for
// l < lines, and frameSamples in entry lines and every entry after it.
void SoundBuildLineSamples(uint32_t* table, uint32_t frameSamples, int lines);
// The catch-up rule: the number of samples due from done up to the table's entry at FrameLine (0 when
// nothing is due). A negative done is taken as 0. The caller renders them from done, then adds them to it.
uint32_t SoundStretchTo(const uint32_t* lineSamples, int32_t& done);

// Adds a scaled source value to one 16-bit buffer sample, limited to -0x7FFF .. 0x7FFF.
inline void SoundMixAdd(int16_t& sample, int32_t value) {
    int64_t sum = int64_t{sample} + value;
    if (sum > 0x7FFF) sum = 0x7FFF;
    if (sum < -0x7FFF) sum = -0x7FFF;
    sample = static_cast<int16_t>(sum);
}

// With SoundSuperHQ on, converts SoundMixBuffer in place from the FM chip's rate to the output rate.
void SoundResample();
// Sets the frame's SamplesPerFrame pairs of SoundMixBuffer to zero.
void SoundClearMixBuffer();
