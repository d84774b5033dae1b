// The PSG: tone and noise generators rendered at the output rate into a 32-bit stereo accumulation,
// mixed into SoundMixBuffer once per frame. With SoundSuperHQ each sample sums 32 sub-steps.
#include "sound/psg.h"

#include <algorithm>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sound/sound_mix.h"

PsgRegistersRecord PsgRegisters;
PsgChannelStateRecord PsgChannelState = {0, {0, 0, 0, 0}, 0x8000};
int32_t PsgAccumBuffer[kSoundMixPairs * 2];
int32_t PsgVolumeTable[16];
uint32_t PsgStepTable[1024];
uint32_t PsgLineSamples[kMaxFrameLines];
int32_t PsgSamplesDone = 0;
uint32_t PsgStretchLength = 0;

namespace {
// Left and right enable of channel n (0-2 tones, 3 noise). On the Game Gear the stereo register routes
// each channel; a channel routed nowhere plays on both sides.
void ChannelSides(int n, bool& left, bool& right) {
    left = right = true;
    if (SmsCurrentModel != SmsModel::GameGear) return;
    right = GameGearStereo & (1 << n);
    left = GameGearStereo & (0x10 << n);
    if (!left && !right) left = right = true;
}

// Adds `value` to `count` samples of the accumulation from acc on, on the channel's sides.
void AddRun(int32_t* acc, uint32_t count, int32_t value, bool left, bool right) {
    if (left && right) {
        for (uint32_t i = 0; i < 2 * count; ++i)
            acc[i] += value;
    } else if (left) {
        for (uint32_t i = 0; i < count; ++i)
            acc[2 * i] += value;
    } else {
        for (uint32_t i = 0; i < count; ++i)
            acc[2 * i + 1] += value;
    }
}

void AddChannel(const int32_t* values, int n, uint32_t count) {
    bool left, right;
    ChannelSides(n, left, right);
    int32_t* acc = PsgAccumBuffer + PsgSamplesDone * 2;
    for (uint32_t i = 0; i < count; ++i) {
        if (left) acc[2 * i] += values[i];
        if (right) acc[2 * i + 1] += values[i];
    }
}

// The samples after the present one for which phase + k x step stays below the next multiple of
// `half` (a power of two), that is for which the bit that `half` selects stays as it is; a step of 0
// never moves.
uint32_t SamplesBeforeCarry(uint32_t phase, uint32_t step, uint32_t half, uint32_t left) {
    if (step == 0) return left;
    return std::min<uint32_t>((half - 1 - (phase & (half - 1))) / step, left);
}

int32_t channelSamples[kSoundMixPairs];

uint32_t TonePeriod(int tone) {
    const int reg = tone * 2;
    return ((uint32_t{PsgRegisters.ToneHigh[reg]} << 4) | (PsgRegisters.Registers[reg] & 0xF)) & 0x3FF;
}

// One noise shift: bit 0 (XOR bit 3 for white noise) enters at bit 15.
void StepNoise(uint32_t& shift, bool white) {
    const uint32_t feedback = white ? ((shift ^ (shift >> 3)) & 1) : (shift & 1);
    shift = (shift | feedback << 16) >> 1;
}

void RenderTone(int tone, uint32_t count, bool superHq) {
    const uint32_t period = TonePeriod(tone);
    const uint32_t step = period <= 8 ? 0 : PsgStepTable[period];
    const int32_t amp = PsgVolumeTable[PsgRegisters.Registers[tone * 2 + 1] & 0xF];
    uint32_t& phase = PsgChannelState.Phase[tone];
    if (step == 0) phase = 0;
    if (!superHq) {
        // The square wave holds its level for runs of samples: each run is added at once.
        bool left, right;
        ChannelSides(tone, left, right);
        int32_t* acc = PsgAccumBuffer + PsgSamplesDone * 2;
        for (uint32_t i = 0; i < count;) {
            phase += step;
            const int32_t value = (phase & 0x800000) ? -amp * 65536 : amp * 65536;
            const uint32_t more = SamplesBeforeCarry(phase, step, 0x800000, count - i - 1);
            phase += more * step;
            AddRun(acc + 2 * i, more + 1, value, left, right);
            i += more + 1;
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!superHq) {
            phase += step;
            channelSamples[i] = (phase & 0x800000) ? -amp * 65536 : amp * 65536;
        } else {
            int32_t sum = 0;
            for (int sub = 0; sub < 32; ++sub) {
                phase += step;
                sum += (phase & 0x10000000) ? -amp * 2048 : amp * 2048;
            }
            channelSamples[i] = sum;
        }
    }
    AddChannel(channelSamples, tone, count);
}

void RenderNoise(uint32_t count, bool superHq) {
    const uint8_t control = PsgRegisters.Registers[6];
    static constexpr uint32_t kRatePeriods[3] = {0x10, 0x20, 0x40};
    const uint32_t period = (control & 3) == 3 ? TonePeriod(2) : kRatePeriods[control & 3];
    const uint32_t step = PsgStepTable[period];
    const int32_t amp = PsgVolumeTable[PsgRegisters.Registers[7] & 0xF];
    const bool white = control & 4;
    uint32_t& phase = PsgChannelState.Phase[3];
    uint32_t& shift = PsgChannelState.NoiseShift;
    if (!superHq) {
        // The output changes only when the phase passes 2^24 and the register shifts: each run between
        // two shifts is added at once.
        bool left, right;
        ChannelSides(3, left, right);
        int32_t* acc = PsgAccumBuffer + PsgSamplesDone * 2;
        for (uint32_t i = 0; i < count;) {
            phase += step;
            if (phase & 0x1000000) {
                phase &= 0xFFFFFF;
                StepNoise(shift, white);
            }
            const uint32_t more = SamplesBeforeCarry(phase, step, 0x1000000, count - i - 1);
            phase += more * step;
            if (shift & 1) AddRun(acc + 2 * i, more + 1, amp * 65536, left, right);
            i += more + 1;
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!superHq) {
            phase += step;
            if (phase & 0x1000000) {
                phase &= 0xFFFFFF;
                StepNoise(shift, white);
            }
            channelSamples[i] = (shift & 1) ? amp * 65536 : 0;
        } else {
            int32_t sum = 0;
            for (int sub = 0; sub < 32; ++sub) {
                phase += step;
                if (phase & 0x20000000) {
                    phase &= 0x1FFFFFFF;
                    StepNoise(shift, white);
                }
                if (shift & 1) sum += amp * 2048;
            }
            channelSamples[i] = sum;
        }
    }
    AddChannel(channelSamples, 3, count);
}
} // namespace

void PsgBuildTables(uint32_t outputRate, uint32_t clock, uint32_t frameRate) {
    static constexpr int32_t kCurve[16] = {555, 414, 329, 254, 196, 150, 118, 90,
                                           68,  50,  38,  28,  20,  13,  9,   0};
    for (int i = 0; i < 16; ++i)
        PsgVolumeTable[i] = static_cast<int32_t>(kCurve[i] * 5631.0 / kCurve[0]);
    if (outputRate == 0) return;
    for (int n = 1; n < 1024; ++n) {
        const double step = 16777216.0 / outputRate * (clock * 0.03125) / n;
        PsgStepTable[n] = step >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(step);
    }
    PsgStepTable[0] = PsgStepTable[1];
    SoundBuildLineSamples(PsgLineSamples, SoundSamplesPerFrame(outputRate, frameRate),
                          SoundFrameLines(frameRate));
}

void PsgReset() {
    std::fill(std::begin(PsgAccumBuffer), std::end(PsgAccumBuffer), 0);
    PsgChannelState.LatchedRegister = 0;
    PsgRegisters = {};
    PsgRegisters.Registers[1] = PsgRegisters.Registers[3] = PsgRegisters.Registers[5] =
        PsgRegisters.Registers[7] = 15;
}

void PsgWrite(uint8_t value) {
    VgmLogMailbox.PsgByte = value;
    if (VgmLogHooks.PsgWrite) VgmLogHooks.PsgWrite();
    PsgCatchUp();
    if (value & 0x80) {
        const uint8_t reg = (value >> 4) & 7;
        PsgRegisters.Registers[reg] = value & 0x0F;
        PsgChannelState.LatchedRegister = reg;
        if (reg == 6) PsgChannelState.NoiseShift = 0x8000;
        return;
    }
    const uint8_t reg = PsgChannelState.LatchedRegister & 7;
    if (reg == 0 || reg == 2 || reg == 4) {
        PsgRegisters.ToneHigh[reg] = value;
    } else {
        PsgRegisters.Registers[reg] = value;
        if (reg == 6) PsgChannelState.NoiseShift = 0x8000;
    }
}

void PsgCatchUp() {
    const uint32_t n = SoundStretchTo(PsgLineSamples, PsgSamplesDone);
    if (n == 0) return;
    PsgStretchLength = n;
    std::fill_n(PsgAccumBuffer + PsgSamplesDone * 2, n * 2, 0);
    const bool superHq = SoundSuperHQ & 1;
    for (int tone = 0; tone < 3; ++tone)
        RenderTone(tone, n, superHq);
    RenderNoise(n, superHq);
    PsgSamplesDone += static_cast<int32_t>(n);
}

void PsgMixDown() {
    const int shift = (SoundOverdrive & 1) ? 16 : 17;
    const int pairs = std::clamp(SamplesPerFrame, 0, kSoundMixPairs);
    // SoundMixAdd spelt out in 32 bits, which the shift of at least 16 allows (a 16-bit sample plus a
    // value within 16 bits): eight samples at a time, packed back with saturation and completed to the
    // lower bound of -0x7FFF.
    int i = 0;
#if defined(__SSE2__)
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i floor = _mm_set1_epi16(-0x7FFF);
    for (; i + 8 <= pairs * 2; i += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(SoundMixBuffer + i);
        const __m128i mix = _mm_loadu_si128(at);
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(mix, mix), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(mix, mix), 16);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PsgAccumBuffer + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PsgAccumBuffer + i + 4));
        const __m128i sums = _mm_packs_epi32(_mm_add_epi32(low, _mm_sra_epi32(a, count)),
                                             _mm_add_epi32(high, _mm_sra_epi32(b, count)));
        _mm_storeu_si128(at, _mm_max_epi16(sums, floor));
    }
#endif
    for (; i < pairs * 2; ++i) {
        const int32_t sum = SoundMixBuffer[i] + (PsgAccumBuffer[i] >> shift);
        SoundMixBuffer[i] = static_cast<int16_t>(std::clamp(sum, -0x7FFF, 0x7FFF));
    }
}
