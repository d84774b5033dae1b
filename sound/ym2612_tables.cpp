// The YM2612's lookup tables: amplitudes, log-sine, envelope curves and rates, phase steps, detune, the
// per-line sample positions and the timer periods. Computed in double precision, truncated toward zero.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "sound/sound_mix.h"
#include "sound/ym2612.h"
#include "sound/ym2612_tables.h"

namespace {
// Owns the amplitude table's memory. Ym2612AttenuationTable is only a plain pointer into it, so
// that pointer must be cleared before this block is replaced.
std::unique_ptr<int32_t[]> attenuationBlock;

// A real converted to a table entry; values out of the 32-bit range (only reachable with rates far from
// the machine's) are held at its ends.
uint32_t TruncUnsigned(double v) {
    // Written as a negated test so that NaN also becomes 0 instead of reaching the cast.
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}
int32_t TruncSigned(double v) {
    if (v >= 2147483647.0) return 0x7FFFFFFF;
    // The low end is -0x7FFFFFFF, not the smallest int32_t, so that the detune loop can negate the
    // result without overflow.
    if (v <= -2147483647.0) return -0x7FFFFFFF;
    return static_cast<int32_t>(v);
}
} // namespace

int32_t* Ym2612AttenuationTable = nullptr;
uint16_t Ym2612SineTable[2048];
uint32_t Ym2612AttackCurve[4096];
uint32_t Ym2612AttackInverse[4096];
uint8_t Ym2612RateKeyScale[512];
uint32_t Ym2612AttackIncrements[64];
uint32_t Ym2612DecayIncrements[64];
uint32_t Ym2612FnumSteps[2048];
int32_t Ym2612DetuneSteps[1024];
uint32_t Ym2612LineSamples[kMaxFrameLines];
uint32_t Ym2612DacLineOffsets[488];
uint32_t Ym2612TimerPeriods[1024 + 256];
uint32_t Ym2612FrameSamples = 0;

const double Ym2612DetuneHz[4][32] = {
    {0},
    {0,     0,     0,     0,     0.053, 0.053, 0.053, 0.053, 0.053, 0.053, 0.053,
     0.053, 0.106, 0.106, 0.106, 0.106, 0.106, 0.159, 0.159, 0.159, 0.212, 0.212,
     0.212, 0.264, 0.264, 0.317, 0.317, 0.37,  0.423, 0.423, 0.423, 0.423},
    {0.053, 0.053, 0.053, 0.053, 0.106, 0.106, 0.106, 0.106, 0.106, 0.159, 0.159,
     0.159, 0.212, 0.212, 0.212, 0.264, 0.264, 0.317, 0.317, 0.37,  0.423, 0.423,
     0.476, 0.529, 0.582, 0.635, 0.688, 0.741, 0.846, 0.846, 0.846, 0.846},
    {0.106, 0.106, 0.106, 0.106, 0.106, 0.159, 0.159, 0.159, 0.212, 0.212, 0.212,
     0.264, 0.264, 0.317, 0.317, 0.37,  0.423, 0.423, 0.476, 0.529, 0.582, 0.635,
     0.688, 0.741, 0.846, 0.899, 1.005, 1.058, 1.164, 1.164, 1.164, 1.164},
};

// Returns 1 on success and 0 on failure. SamplesPerFrame and SoundSuperHQ are read here and must
// be set before the call; SoundChipRate and SoundResampleStep are written for the mixer.
int Ym2612BuildTables(uint32_t outputRate, uint32_t clock, uint32_t frameRate) {
    if (outputRate == 0 || frameRate == 0) return 0;
    // Rates: with SoundSuperHQ the chip renders at its own rate, rounded to whole samples per frame.
    const uint32_t chipFrame = (clock / 144 + frameRate / 2) / frameRate;
    // With a clock of 7670453 and 60 frames, 53267 samples a second round to 888 per frame, so the
    // rate becomes 53280.
    SoundChipRate = chipFrame * frameRate;
    // Chip samples per output sample in 16.16 fixed point. The product needs 64 bits, as a rate of
    // 65536 would already overflow 32.
    SoundResampleStep = static_cast<uint32_t>((uint64_t{SoundChipRate} << 16) / outputRate);
    Ym2612FrameSamples = static_cast<uint32_t>(std::clamp(SamplesPerFrame, 0, kSoundMixPairs));
    double rate = outputRate;
    if (SoundSuperHQ & 1) {
        Ym2612FrameSamples = std::min<uint32_t>(chipFrame, kSoundMixPairs);
        rate = SoundChipRate;
    }
    // A very low clock rounds chipFrame to 0, and the divisions by rate below would then be by
    // zero.
    if (rate <= 0.0) return 0;

    Ym2612AttenuationTable = nullptr;
    attenuationBlock.reset();
    // The trailing parentheses zero the block, which makes the entries from the silent index to
    // the end of each half silent; the loop fills only those below it.
    attenuationBlock.reset(new (std::nothrow) int32_t[kYm2612AttenuationEntries]());
    if (!attenuationBlock) return 0;
    int32_t* att = attenuationBlock.get();
    for (int k = 0; k < kYm2612SilentIndex; ++k) {
        // 0.0234375 is 3/128 dB and 0.05 turns dB into a power of ten: k = 256 is 6 dB, about half
        // the peak.
        att[k] = static_cast<int32_t>(268435455.0 / std::pow(10.0, k * 0.0234375 * 0.05));
        att[kYm2612NegativeHalf + k] = -att[k];
    }

    // The sine is zero at these two phases and its logarithm infinite, so they get the silent
    // index directly.
    Ym2612SineTable[0] = Ym2612SineTable[1024] = kYm2612SilentIndex;
    for (int k = 1; k <= 512; ++k) {
        const double db = 20.0 * std::log10(1.0 / std::sin(k * 0.003067961576171875));
        // 128/3 steps per dB: k = 256 is 3.01 dB and gives 128. The largest value, at k = 1, is
        // 2144, still below the silent index.
        const auto u = static_cast<uint16_t>(db * 42.666666666666664);
        Ym2612SineTable[k] = Ym2612SineTable[1024 - k] = u;
        Ym2612SineTable[1024 + k] = Ym2612SineTable[2048 - k] =
            static_cast<uint16_t>(u + kYm2612NegativeHalf);
    }

    for (int i = 0; i < 4096; ++i)
        Ym2612AttackCurve[i] = static_cast<uint32_t>(4096.0 * std::pow((4095 - i) * (1.0 / 4096.0), 8));

    uint32_t m = 4095;
    uint32_t n = Ym2612AttackCurve[4095];
    for (uint32_t l = 0; l < 4096; ++l) {
        // The curve never rises with its index, so m only moves down and one pass serves all l.
        // The curve peaks at 4088, so the m > 0 test is what stops the walk for larger l.
        while (n < l && m > 0)
            n = Ym2612AttackCurve[--m];
        // Places m in the top 12 bits with m * 128 below it; 4095 gives 0xFFF7FF80, which still
        // fits.
        Ym2612AttackInverse[l] = m * 0x100080u;
    }

    for (uint32_t v = 0; v < 512; ++v) {
        const uint32_t ks = v >> 7;
        Ym2612RateKeyScale[v] = static_cast<uint8_t>(Ym2612KeyCode((v >> 4) & 7, v & 15) >> (3 - ks));
    }

    const double a = (clock / rate) * 0.006944444444444444;
    Ym2612AttackIncrements[0] = Ym2612AttackIncrements[1] = 0;
    Ym2612DecayIncrements[0] = Ym2612DecayIncrements[1] = 0;
    for (int r = 2; r < 64; ++r) {
        const int i = r - 2;
        // The increment doubles every four rates with quarter steps between: rate 7 has i = 5, so
        // 2 * 1.25 = 2.5 times a.
        const double f = std::pow(2.0, i >> 2) * (a * ((i & 3) * 0.25 + 1.0)) * 4294967296.0;
        Ym2612AttackIncrements[r] = TruncUnsigned(f * 2.5054619069571668e-6);
        Ym2612DecayIncrements[r] = TruncUnsigned(f * 1.8134352338859958e-7);
    }

    const double y = (134217728.0 / rate) * 6941.053602430556 * (clock * 1.25e-7);
    for (int i = 0; i < 2048; ++i)
        Ym2612FnumSteps[i] = TruncUnsigned(i * 0.0004885197850512946 * y);

    const double x = (134217728.0 / rate) * (clock * 1.25e-7);
    for (uint32_t v = 0; v < 1024; ++v) {
        const uint32_t dt = v >> 7;
        const uint32_t block = (v >> 4) & 7;
        const double hz = Ym2612DetuneHz[dt & 3][Ym2612KeyCode(block, v & 15)];
        // Scaled up to block 7, the scale of Ym2612FnumSteps: at block 4 the Hz value is
        // multiplied by 8.
        const int32_t step = TruncSigned(std::pow(2.0, 7 - static_cast<int>(block)) * hz * x);
        Ym2612DetuneSteps[v] = (dt & 4) ? -step : step;
    }

    const int lines = SoundFrameLines(frameRate);
    SoundBuildLineSamples(Ym2612LineSamples, Ym2612FrameSamples, lines);

    for (uint32_t c = 0; c < 486; ++c)
        Ym2612DacLineOffsets[c] = (485 - c) * Ym2612FrameSamples / (static_cast<uint32_t>(lines) * 486);
    // 485 - c would wrap around as unsigned for these two, so they are set to the line's start.
    Ym2612DacLineOffsets[486] = Ym2612DacLineOffsets[487] = 0;

    for (uint32_t v = 0; v < 1024; ++v)
        Ym2612TimerPeriods[v] = 144 * (1024 - v);
    for (uint32_t v = 0; v < 256; ++v)
        Ym2612TimerPeriods[1024 + v] = 2304 * (256 - v);

    // Published last, when every table is complete.
    Ym2612AttenuationTable = att;
    return 1;
}
