// The YM2413's tables: the stored LFO shapes and the rate-dependent tables built at every machine start.
#include <algorithm>
#include <cmath>

#include "common/shared_state.h"
#include "sound/sound_mix.h"
#include "sound/ym2413.h"

namespace {

// Fills the lookup tables of the YM2413: fixed LFO shapes at load time, the rest in one call at
// machine start. That call first settles the sample rate, then derives envelope, pitch and LFO
// steps from it, so the rate must be final before any of them is computed. Sine entries are
// positions in the attenuation table, which turns a logarithmic level into a signed sample. The
// results are globals, overwritten in place by each call.
constexpr std::array<uint8_t, 210> BuildAmTable() {
    std::array<uint8_t, 210> t{};
    int n = 7; // seven zeros
    for (int v = 1; v <= 25; ++v)
        for (int k = 0; k < 4; ++k)
            t[n++] = static_cast<uint8_t>(v);
    // The peak is held for three entries, not four: 7 + 100 + 3 + 100 fills the 210 exactly.
    for (int k = 0; k < 3; ++k)
        t[n++] = 26;
    for (int v = 25; v >= 1; --v)
        for (int k = 0; k < 4; ++k)
            t[n++] = static_cast<uint8_t>(v);
    return t;
}

// Attack times in ms for rates 4-59, decay times for rates 4-63.
constexpr double kAttackMs[56] = {
    1730.15, 1400.6, 1153.43, 988.66, 865.08, 700.3, 576.72, 494.33, 432.54, 350.15, 288.36, 247.16,
    216.27,  175.07, 144.18,  123.58, 108.13, 87.54, 72.09,  61.79,  54.07,  43.77,  36.04,  30.9,
    27.03,   21.88,  18.02,   15.45,  13.52,  10.94, 9.01,   7.72,   6.76,   5.47,   4.51,   3.86,
    3.38,    2.74,   2.25,    1.93,   1.69,   1.37,  1.13,   0.97,   0.84,   0.7,    0.6,    0.54,
    0.5,     0.42,   0.34,    0.3,    0.28,   0.22,  0.18,   0.14};
constexpr double kDecayMs[60] = {
    20926.6, 16807.2, 14006.0, 12028.6, 10463.3, 8403.58, 7002.98, 6014.32, 5231.64, 4201.79,
    3501.49, 3007.16, 2615.82, 2100.89, 1750.75, 1503.58, 1307.91, 1050.45, 875.37,  751.79,
    653.95,  525.22,  437.69,  375.9,   326.98,  262.61,  218.84,  187.95,  163.49,  131.31,
    109.42,  93.97,   81.74,   65.65,   54.71,   46.99,   40.87,   32.83,   27.36,   23.49,
    20.44,   16.41,   13.68,   11.75,   10.22,   8.21,    6.84,    5.87,    5.11,    4.1,
    3.42,    2.94,    2.55,    2.05,    1.71,    1.47,    1.27,    1.27,    1.27,    1.27};
// Key-scale attenuation in dB at block 7 by F-number bits 8-5.
constexpr double kKslDb[16] = {0,    9,     12,     13.875, 15,     16.125, 16.875, 17.625,
                               18.0, 18.75, 19.125, 19.5,   19.875, 20.25,  20.625, 21};

} // namespace

const std::array<uint8_t, 210> Ym2413AmTable = BuildAmTable();
const int32_t Ym2413PmTable[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},    {1, 0, 0, 0, -1, 0, 0, 0},   {2, 1, 0, -1, -2, -1, 0, 1},
    {3, 1, 0, -1, -3, -1, 0, 1}, {4, 2, 0, -2, -4, -2, 0, 2}, {5, 2, 0, -2, -5, -2, 0, 2},
    {6, 3, 0, -3, -6, -3, 0, 3}, {7, 3, 0, -3, -7, -3, 0, 3},
};

int32_t Ym2413AttenuationTable[kYm2413AttenuationPairs * 2];
uint32_t Ym2413SineTable[2048];
uint32_t Ym2413AttackCurve[256];
uint32_t Ym2413AttackIncrements[64];
uint32_t Ym2413DecayIncrements[64];
uint32_t Ym2413FnumSteps[1024];
uint32_t Ym2413KslTable[8][16];
uint8_t Ym2413RateKeyScale[32];
uint32_t Ym2413PmStep = 0;
uint32_t Ym2413AmStep = 0;
uint32_t Ym2413FrameSamples = 0;
uint32_t Ym2413LineSamples[kMaxFrameLines];

// Zero output and frame rates fall back to 44100 and 60, which keeps the divisions below defined.
// Always returns 1.
int Ym2413BuildTables(uint32_t outputRate, uint32_t clock, uint32_t frameRate) {
    if (frameRate == 0) frameRate = 60;
    if (outputRate == 0) outputRate = 44100;
    // Rates: the chip's own samples per frame, rounded.
    const uint32_t chipFrame = (clock / 72 + frameRate / 2) / frameRate;
    // A whole number of samples per frame. A clock of 3579545 at 60 frames gives 49715 samples a
    // second, 829 per frame and a rate of 49740.
    SoundChipRate = chipFrame * frameRate;
    SoundResampleStep = static_cast<uint32_t>((uint64_t{SoundChipRate} << 16) / outputRate);
    Ym2413FrameSamples = static_cast<uint32_t>(std::clamp(SamplesPerFrame, 0, kSoundMixPairs));
    double rate = outputRate;
    // With this bit set the chip renders at its own rate, so every step below must use that rate,
    // not the output's.
    if (SoundSuperHQ & 1) {
        Ym2413FrameSamples = std::min<uint32_t>(chipFrame, kSoundMixPairs);
        rate = SoundChipRate;
    }

    // Eleven octaves of 256 levels, then silence.
    std::fill(std::begin(Ym2413AttenuationTable), std::end(Ym2413AttenuationTable), 0);
    for (int j = 0; j < 256; ++j) {
        // Each level is 0.0234375 dB, so 256 make 6 dB and the next octave is a right shift. Level
        // 0 gives 2042, level 255 gives 1026, and level 256 gives 2042 >> 1 = 1021.
        const auto f = static_cast<int32_t>(std::floor(65536.0 / std::pow(10.0, (j + 1) * 0.0234375 * 0.05)));
        const int32_t r = (f >> 5) + ((f >> 4) & 1);
        for (int k = 0; k <= 10; ++k) {
            // Even elements hold the positive sample, odd ones its negation, so adding an even
            // offset to a position changes the level but keeps the sign.
            Ym2413AttenuationTable[2 * (256 * k + j)] = r >> k;
            Ym2413AttenuationTable[2 * (256 * k + j) + 1] = -(r >> k);
        }
    }

    // Full sine in 0-1023, half sine in 1024-2047; as element positions of the attenuation table.
    std::fill(std::begin(Ym2413SineTable), std::end(Ym2413SineTable), 2u * kYm2413SilentIndex);
    for (int i = 0; i < 512; ++i) {
        const auto v = static_cast<int32_t>(2 * 42.666666666666664 * 20 *
                                            std::log10(1 / std::sin((2 * i + 1) * 0.003067961576171875)));
        // v counts half levels; this rounds to whole ones. For i = 0, v = 4289 gives s = 2145,
        // stored as 4290 and, for the negative half, 4291.
        const auto s = static_cast<uint32_t>((v >> 1) + (v & 1));
        Ym2413SineTable[i] = Ym2413SineTable[1024 + i] = 2 * s;
        Ym2413SineTable[512 + i] = 2 * s + 1;
    }

    // The cast truncates before the shift, so the curve falls in whole steps from 248 << 22 to 0.
    for (int i = 0; i < 256; ++i)
        Ym2413AttackCurve[i] = static_cast<uint32_t>(256 * std::pow((255 - i) * 0.00390625, 8)) << 22;

    for (int r = 0; r < 4; ++r)
        Ym2413AttackIncrements[r] = Ym2413DecayIncrements[r] = 0;
    for (int r = 4; r < 64; ++r) {
        // The factor 0.002 makes a decay cover 2^29 in its listed time, where an attack covers
        // 2^30. Attack rates from 60 up have no table entry and cross the full 2^30 in one step.
        Ym2413DecayIncrements[r] = static_cast<uint32_t>(1073741824.0 / (kDecayMs[r - 4] * rate * 0.002));
        Ym2413AttackIncrements[r] =
            r < 60 ? static_cast<uint32_t>(1073741824.0 / (kAttackMs[r - 4] * rate * 0.001)) : 0x40000000u;
    }

    const double x = 67108864.0 * (1.0 / rate) * 6237.79296875 * (clock * 2.7777777777777776e-7);
    // The factor is 1/1023, so the last entry holds all of x.
    for (int i = 0; i < 1024; ++i)
        Ym2413FnumSteps[i] = static_cast<uint32_t>(i * 0.0009775171065493646 * x);

    for (int f = 0; f < 16; ++f)
        Ym2413KslTable[0][f] = 0;
    // Each block below 7 takes off 3 dB, in units of 0.1875 dB: block 4, index 2 is 12 - 9 = 3 dB,
    // stored as 16. The clamp stops low blocks from converting a negative value to unsigned.
    for (int b = 1; b < 8; ++b)
        for (int f = 0; f < 16; ++f)
            Ym2413KslTable[b][f] =
                static_cast<uint32_t>(std::max(0.0, kKslDb[f] - 3.0 * (7 - b)) * 5.333333333333333);

    // The first half yields 0-3, the second 0-15.
    for (int k = 0; k < 16; ++k) {
        Ym2413RateKeyScale[k] = static_cast<uint8_t>(k >> 2);
        Ym2413RateKeyScale[16 + k] = static_cast<uint8_t>(k);
    }

    // The fraction is dropped before the shift: at 44100 the steps are 72 << 16 and 1154 << 16.
    Ym2413PmStep = static_cast<uint32_t>(3183360.0 / rate) << 16;
    Ym2413AmStep = static_cast<uint32_t>(50933760.0 / rate) << 16;

    // Needs the final Ym2413FrameSamples, hence its place after the rate choice.
    SoundBuildLineSamples(Ym2413LineSamples, Ym2413FrameSamples, SoundFrameLines(frameRate));
    // Sets nine flags, one per channel.
    Ym2413ChangedChannels = 0x1FF;
    return 1;
}
