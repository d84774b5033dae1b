// The YM2612 tables against values computed here from the chip's units and the known anchors.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/sound/sound_fixture.h"

namespace {

// The index counts steps of 3/128 dB, so 128 steps are 3 dB. Indexes from 16384 up repeat the
// curve negated, which lets one lookup give both level and sign. Both halves fall to 0 at step
// 3360, just under 79 dB, and stay there to the end of the half.
TEST(Ym2612Tables, AttenuationIsThreeOneHundredTwentyEighthsOfADecibelPerStep) {
    SoundMachine m;
    const int32_t* att = Ym2612AttenuationTable;
    ASSERT_NE(att, nullptr);
    EXPECT_EQ(att[0], 268435455);
    EXPECT_EQ(att[3359], 31082);
    EXPECT_EQ(att[3360], 0);
    EXPECT_EQ(att[16383], 0);
    EXPECT_EQ(att[16384], -268435455);
    EXPECT_EQ(att[16384 + 3359], -31082);
    EXPECT_EQ(att[19744], 0);
    EXPECT_EQ(att[32767], 0);
    for (int db = 0; db <= 78; db += 6) { // 128 steps are 3 dB
        const double expected = 268435455.0 * std::pow(10.0, -db / 20.0);
        // 6 dB lands on index 256 and 78 dB on 3328, still below the cutoff at 3360. Steps of 6
        // keep the division by 3 exact.
        EXPECT_NEAR(att[db * 128 / 3], expected, expected * 1e-9 + 1) << db << " dB";
    }
}

// Each entry is an index into the attenuation table, not a sample. The zero crossings at 0 and
// 1024 both hold 3360, the first silent index, so the loop starts at 1: entry 1024 has no sign
// offset of 16384.
TEST(Ym2612Tables, SineTableIsALogSineOfFullAmplitude) {
    SoundMachine m;
    EXPECT_EQ(Ym2612SineTable[1], 2144);
    // An eighth of a period: sin(45 degrees) is about 3.01 dB down, which rounds to 128 steps.
    EXPECT_EQ(Ym2612SineTable[256], 128);
    EXPECT_EQ(Ym2612SineTable[512], 0);
    EXPECT_EQ(Ym2612SineTable[0], 3360);
    EXPECT_EQ(Ym2612SineTable[1024], 3360);
    for (int k = 1; k < 1024; ++k) {
        ASSERT_EQ(Ym2612SineTable[k], Ym2612SineTable[1024 - k]) << k;
        ASSERT_EQ(Ym2612SineTable[1024 + k], Ym2612SineTable[k] + 16384) << k;
        // Looked up through the attenuation table it is the sine itself, within one attenuation step.
        const double expected = 268435455.0 * std::sin(k * M_PI / 1024.0);
        const double got = Ym2612AttenuationTable[Ym2612SineTable[k]];
        // One attenuation step changes the level by about 0.27 percent, hence the factor 0.003.
        ASSERT_NEAR(got, expected, expected * 0.003 + 1) << k;
        ASSERT_EQ(Ym2612AttenuationTable[Ym2612SineTable[1024 + k]], -got) << k;
    }
}

TEST(Ym2612Tables, AttackCurveAndItsInverse) {
    SoundMachine m;
    EXPECT_EQ(Ym2612AttackCurve[0], 4088u);
    EXPECT_EQ(Ym2612AttackCurve[1], 4080u);
    EXPECT_EQ(Ym2612AttackCurve[2], 4072u);
    EXPECT_EQ(Ym2612AttackCurve[3], 4064u);
    EXPECT_EQ(Ym2612AttackCurve[4095], 0u);
    for (int i = 1; i < 4096; ++i)
        ASSERT_LE(Ym2612AttackCurve[i], Ym2612AttackCurve[i - 1]);
    // Inverse: the latest attack position whose attenuation is still at least l (position 0 if none).
    for (uint32_t l = 0; l < 4096; ++l) {
        // The curve never rises, as checked above, so a search down from the end meets the latest
        // match first. For level 4095 nothing matches, as the curve starts at 4088, and the
        // position stays 0.
        uint32_t pos = 0;
        for (uint32_t p = 4095; p > 0; --p)
            if (Ym2612AttackCurve[p] >= l) {
                pos = p;
                break;
            }
        // The position sits in the top 12 bits. The added fraction stays below 2^19, so shifting
        // the counter down by 20 gives the same position back.
        ASSERT_EQ(Ym2612AttackInverse[l], (pos << 20) + (pos << 7)) << l;
    }
    EXPECT_EQ(Ym2612AttackInverse[4095], 0u); // from silence the attack starts at position 0
}

TEST(Ym2612Tables, RateKeyScaleFollowsTheKeyCode) {
    SoundMachine m;
    for (uint32_t ks = 1; ks < 4; ++ks)
        for (uint32_t block = 0; block < 8; ++block)
            for (uint32_t top = 0; top < 16; ++top) {
                // Key code bits: N4 = F11, N3 = F11 & (F10 | F9 | F8) | !F11 & F10 & F9 & F8.
                const bool f11 = top & 8, f10 = top & 4, f9 = top & 2, f8 = top & 1;
                const uint32_t n3 = (f11 && (f10 || f9 || f8)) || (!f11 && f10 && f9 && f8);
                const uint32_t keyCode = block << 2 | uint32_t{f11} << 1 | n3;
                // Scale 3 keeps the whole key code, 2 halves it and 1 quarters it. Block 4 with
                // top bits 9 gives 16 + 2 + 1 = 19, so the entries are 19, 9 and 4.
                ASSERT_EQ(Ym2612RateKeyScale[ks << 7 | block << 4 | top], keyCode >> (3 - ks))
                    << ks << " " << block << " " << top;
            }
}

TEST(Ym2612Tables, EnvelopeRatesDoubleEveryFourSteps) {
    SoundMachine m;
    for (const uint32_t* t : {Ym2612AttackIncrements, Ym2612DecayIncrements}) {
        EXPECT_EQ(t[0], 0u);
        EXPECT_EQ(t[1], 0u);
        for (int r = 2; r < 60; ++r)
            ASSERT_NEAR(double(t[r + 4]), 2.0 * t[r], 2.0) << r;
        // Groups of four start at rate 2, since 0 and 1 do not move. Within a group the steps run
        // 1, 1.25, 1.5, 1.75, and the next group starts at 2. The absolute tolerance covers
        // rounding in the small entries.
        for (int r = 2; r < 62; r += 4)
            for (int i = 1; i < 4; ++i)
                ASSERT_NEAR(double(t[r + i]), t[r] * (1 + 0.25 * i), 2.0 + t[r] * 1e-6);
    }
    // Attack and decay differ by a fixed ratio.
    EXPECT_NEAR(double(Ym2612AttackIncrements[40]) / Ym2612DecayIncrements[40],
                2.5054619069571668e-6 / 1.8134352338859958e-7, 1e-4);
}

TEST(Ym2612Tables, FnumStepsGiveTheNoteFrequency) {
    SoundMachine m;
    EXPECT_EQ(Ym2612FnumSteps[1023], 10122432u);
    EXPECT_EQ(Ym2612FnumSteps[0], 0u);
    // At block 7 the note is F x clock / 144 / 2^14 Hz; one sine period is 2^27 phase.
    for (int f : {1, 100, 653, 1023, 2047}) {
        // The steps are stored for block 7, and lower blocks shift them right: block 4 uses the
        // step shifted down by 3.
        const double hz = f * double(kYmClock60) / 144.0 / 16384.0;
        EXPECT_NEAR(Ym2612FnumSteps[f] * 44100.0 / 134217728.0, hz, hz * 1e-4 + 1e-3) << f;
    }
}

TEST(Ym2612Tables, SuperHqBuildsForTheChipRate) {
    SoundMachine m(44100, 60, true);
    EXPECT_NEAR(double(Ym2612FnumSteps[1023]), 10122432.0 * 44100 / 53280, 2.0);
    // The tables are global, so building this machine replaces those of the first one although it
    // is still in scope. The expected step scales with the PAL clock as well as with the sample
    // rate.
    SoundMachine pal(44100, 50, true);
    EXPECT_NEAR(double(Ym2612FnumSteps[1023]), 10122432.0 * 44100 / 52800 * 7600000 / 7670442, 2.0);
}

TEST(Ym2612Tables, DetuneStepsAreTheDetuneInHz) {
    SoundMachine m;
    for (uint32_t dt = 0; dt < 8; ++dt)
        for (uint32_t block = 0; block < 8; ++block)
            for (uint32_t top = 0; top < 16; ++top) {
                // Bit 2 of the detune is its sign and the low two bits its size, so 0 and 4 both
                // mean no detune.
                const uint32_t v = dt << 7 | block << 4 | top;
                // The reference values are in Hz for an 8 MHz clock and scale linearly with the
                // real one.
                const double hz = Ym2612DetuneHz[dt & 3][Ym2612KeyCode(block, top)] * kYmClock60 / 8e6;
                // The step is applied at block 7 and shifted down by the block with the F-number step.
                const double got =
                    Ym2612DetuneSteps[v] / std::pow(2.0, 7 - double(block)) * 44100.0 / 134217728.0;
                ASSERT_NEAR(got, (dt & 4) ? -hz : hz, 1e-3) << v;
            }
    EXPECT_EQ(Ym2612DetuneSteps[0 << 7 | 0x7F], 0);
    EXPECT_EQ(Ym2612DetuneSteps[4 << 7 | 0x7F], 0);
    EXPECT_EQ(Ym2612DetuneSteps[5 << 7 | 0x7F], -Ym2612DetuneSteps[1 << 7 | 0x7F]);
}

TEST(Ym2612Tables, TimerPeriodsAndDacOffsets) {
    SoundMachine m;
    // One array holds both timers. Timer A takes the first 1024 entries, (1024 - n) * 144; timer B
    // follows with (256 - n) * 2304, so its last entry is 2304.
    EXPECT_EQ(Ym2612TimerPeriods[0], 147456u);
    EXPECT_EQ(Ym2612TimerPeriods[1023], 144u);
    EXPECT_EQ(Ym2612TimerPeriods[1024], 589824u);
    EXPECT_EQ(Ym2612TimerPeriods[1024 + 255], 2304u);
    EXPECT_EQ(Ym2612DacLineOffsets[486], 0u);
    EXPECT_EQ(Ym2612DacLineOffsets[487], 0u);
    EXPECT_EQ(Ym2612DacLineOffsets[485], 0u);
    // The offset shrinks as the index grows: index 0 gives 2 samples after integer division, and
    // 485 and above give 0.
    EXPECT_EQ(Ym2612DacLineOffsets[0], 485u * 735 / (262 * 486)); // just short of the next line
    for (int c = 1; c < 486; ++c)
        ASSERT_LE(Ym2612DacLineOffsets[c], Ym2612DacLineOffsets[c - 1]);
}

TEST(Ym2612Tables, LineTableOfAnEarlierLongerFrameDoesNotOutliveTheNextBuild) {
    { SoundMachine pal(44100, 50); }
    // The table outlives the machine that built it. This entry is 845, far past the 367 samples of
    // the next frame, so a leftover value would show below.
    EXPECT_EQ(Ym2612LineSamples[300], 300u * 882 / 313);
    SoundMachine ntsc(22050, 60);
    // 22050 / 60 is 367.5, and the half sample is dropped.
    EXPECT_EQ(Ym2612LineSamples[262], 367u);
    EXPECT_EQ(Ym2612LineSamples[300], 367u) << "a line past the frame's end is the frame's end";
}

} // namespace
