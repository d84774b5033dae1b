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

uint32_t TonePeriod(int tone) {
    const int reg = tone * 2;
    return ((uint32_t{PsgRegisters.ToneHigh[reg]} << 4) | (PsgRegisters.Registers[reg] & 0xF)) & 0x3FF;
}

// One noise shift: bit 0 (XOR bit 3 for white noise) enters at bit 15.
void StepNoise(uint32_t& shift, bool white) {
    const uint32_t feedback = white ? ((shift ^ (shift >> 3)) & 1) : (shift & 1);
    shift = (shift | feedback << 16) >> 1;
}

// With SoundSuperHQ each sample sums 32 sub-steps of the generator, each step a 32nd of the phase
// increment's weight; the generators are otherwise the same, their phase bits 5 places higher.
struct Steps {
    uint32_t perSample; // sub-steps per sample
    uint32_t toneBit;   // the phase bit that gives the tone's level
    uint32_t noiseBit;  // the phase bit at which the noise register shifts
    int32_t weight;     // a sub-step's share of the level: 65536 / perSample
};
constexpr Steps kPlainSteps = {1, 0x800000, 0x1000000, 65536};
constexpr Steps kSuperHqSteps = {32, 0x10000000, 0x20000000, 2048};

// The whole samples from the present phase on whose sub-steps all keep the phase below the next
// multiple of `bit` (a power of two), that is keep that bit and those above it as they are; at most
// `left`. A step of 0 never moves.
uint32_t UniformSamples(uint32_t phase, uint32_t step, uint32_t bit, uint32_t perSample, uint32_t left) {
    if (step == 0) return left;
    return std::min<uint32_t>((bit - 1 - (phase & (bit - 1))) / step / perSample, left);
}

// The square wave holds its level for runs of samples: each run is added at once; a sample in which the
// level changes sums its sub-steps one by one.
template <const Steps& k> void RenderTone(int tone, uint32_t count) {
    const uint32_t period = TonePeriod(tone);
    const uint32_t step = period <= 8 ? 0 : PsgStepTable[period];
    const int32_t amp = PsgVolumeTable[PsgRegisters.Registers[tone * 2 + 1] & 0xF];
    uint32_t& phase = PsgChannelState.Phase[tone];
    if (step == 0) phase = 0;
    if (amp == 0) {
        // Silent: every run adds nothing, and the phase moves as the runs would move it.
        phase += count * k.perSample * step;
        return;
    }
    bool left, right;
    ChannelSides(tone, left, right);
    int32_t* acc = PsgAccumBuffer + PsgSamplesDone * 2;
    for (uint32_t i = 0; i < count;) {
        // One sample step by step, then the samples after it that keep its last level.
        int32_t sum = 0;
        for (uint32_t sub = 0; sub < k.perSample; ++sub) {
            phase += step;
            sum += (phase & k.toneBit) ? -amp * k.weight : amp * k.weight;
        }
        const uint32_t uniform = UniformSamples(phase, step, k.toneBit, k.perSample, count - i - 1);
        const int32_t level = (phase & k.toneBit) ? -amp * 65536 : amp * 65536;
        phase += uniform * k.perSample * step;
        if (sum == level) {
            AddRun(acc + 2 * i, uniform + 1, level, left, right);
        } else {
            AddRun(acc + 2 * i, 1, sum, left, right);
            AddRun(acc + 2 * (i + 1), uniform, level, left, right);
        }
        i += uniform + 1;
    }
}

// The output changes only when the phase passes the noise bit and the register shifts: each run between
// two shifts is added at once; a sample in which the register shifts sums its sub-steps one by one.
template <const Steps& k> void RenderNoise(uint32_t count) {
    const uint8_t control = PsgRegisters.Registers[6];
    static constexpr uint32_t kRatePeriods[3] = {0x10, 0x20, 0x40};
    const uint32_t period = (control & 3) == 3 ? TonePeriod(2) : kRatePeriods[control & 3];
    const uint32_t step = PsgStepTable[period];
    const int32_t amp = PsgVolumeTable[PsgRegisters.Registers[7] & 0xF];
    const bool white = control & 4;
    uint32_t& phase = PsgChannelState.Phase[3];
    uint32_t& shift = PsgChannelState.NoiseShift;
    bool left, right;
    ChannelSides(3, left, right);
    int32_t* acc = PsgAccumBuffer + PsgSamplesDone * 2;
    for (uint32_t i = 0; i < count;) {
        // One sample step by step, then the samples after it in which the register does not shift (the
        // phase is below the noise bit after a step).
        int32_t sum = 0;
        for (uint32_t sub = 0; sub < k.perSample; ++sub) {
            phase += step;
            if (phase & k.noiseBit) {
                phase &= k.noiseBit - 1;
                StepNoise(shift, white);
            }
            if (shift & 1) sum += amp * k.weight;
        }
        const uint32_t uniform = UniformSamples(phase, step, k.noiseBit, k.perSample, count - i - 1);
        phase += uniform * k.perSample * step;
        if (sum != 0) AddRun(acc + 2 * i, 1, sum, left, right);
        if (shift & 1) AddRun(acc + 2 * (i + 1), uniform, amp * 65536, left, right);
        i += uniform + 1;
    }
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
    if (SoundSuperHQ & 1) {
        for (int tone = 0; tone < 3; ++tone)
            RenderTone<kSuperHqSteps>(tone, n);
        RenderNoise<kSuperHqSteps>(n);
    } else {
        for (int tone = 0; tone < 3; ++tone)
            RenderTone<kPlainSteps>(tone, n);
        RenderNoise<kPlainSteps>(n);
    }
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
