// Frame timing shared by the sound sources, and the resampling of the FM chips to the output rate.
#include "sound/sound_mix.h"

#include <algorithm>

uint32_t SoundChipRate = 0;
uint32_t SoundResampleStep = 0;

uint32_t SoundSamplesPerFrame(uint32_t outputRate, uint32_t frameRate) {
    if (frameRate == 0) return 0;
    return std::min<uint32_t>(outputRate / frameRate, kSoundMixPairs);
}

int SoundFrameLines(uint32_t frameRate) {
    return frameRate == 60 ? 262 : 313;
}

void SoundBuildLineSamples(uint32_t* table, uint32_t frameSamples, int lines) {
    uint32_t sum = 0;
    for (int line = 0; line < lines; ++line) {
        table[line] = sum / static_cast<uint32_t>(lines);
        sum += frameSamples;
    }
    // Every entry from the frame's end on holds it, so no line of an earlier, longer frame stays behind.
    std::fill(table + lines, table + kMaxFrameLines, frameSamples);
}

uint32_t SoundStretchTo(const uint32_t* lineSamples, int32_t& done) {
    const int line = std::clamp(FrameLine, 0, kMaxFrameLines - 1);
    const int32_t target = static_cast<int32_t>(std::min<uint32_t>(lineSamples[line], kSoundMixPairs));
    done = std::clamp(done, 0, kSoundMixPairs);
    return target > done ? static_cast<uint32_t>(target - done) : 0;
}

void SoundResample() {
    if (!(SoundSuperHQ & 1)) return;
    const int pairs = std::clamp(SamplesPerFrame, 0, kSoundMixPairs);
    uint32_t p = 0;
    for (int j = 0; j < pairs; ++j) {
        const uint32_t i = std::min<uint32_t>(p >> 16, kSoundMixPairs - 2);
        const int32_t f = static_cast<int32_t>(p & 0xFFFF);
        for (int side = 0; side < 2; ++side) {
            const int32_t a = SoundMixBuffer[i * 2 + side];
            const int32_t b = SoundMixBuffer[(i + 1) * 2 + side];
            SoundMixBuffer[j * 2 + side] =
                static_cast<int16_t>(((a * (0x10000 - f)) >> 16) + ((b * f) >> 16));
        }
        p += SoundResampleStep;
    }
}

void SoundClearMixBuffer() {
    const int pairs = std::clamp(SamplesPerFrame, 0, kSoundMixPairs);
    std::fill_n(SoundMixBuffer, pairs * 2, int16_t{0});
}
