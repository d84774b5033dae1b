// Frame timing, the per-line sample tables, the catch-up rule, saturation and resampling.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/sound/sound_fixture.h"

namespace {

struct FrameSizeCase {
    uint32_t rate, frameRate, samples;
};
TEST(SoundFrame, SamplesPerFrameDropsTheRemainder) {
    // 11025 / 60 is 183.75 and gives 183, 22050 / 60 is 367.5 and gives 367; 44100 divides exactly
    // at both frame rates.
    static const FrameSizeCase kCases[] = {{11025, 60, 183}, {22050, 60, 367}, {44100, 60, 735},
                                           {11025, 50, 220}, {22050, 50, 441}, {44100, 50, 882}};
    for (const auto& c : kCases)
        EXPECT_EQ(SoundSamplesPerFrame(c.rate, c.frameRate), c.samples) << c.rate;
    EXPECT_EQ(SoundSamplesPerFrame(1000000, 50), uint32_t{kSoundMixPairs}); // never beyond the buffer
}

TEST(SoundFrame, LineTableIsTheIntegerShareOfEachLine) {
    uint32_t table[kMaxFrameLines] = {};
    SoundBuildLineSamples(table, 882, 313); // a 50 Hz table first: none of it may outlive the next build
    SoundBuildLineSamples(table, 735, 262);
    for (uint32_t l = 0; l < 262; ++l) {
        ASSERT_EQ(table[l], l * 735 / 262) << l;
        if (l > 0) {
            // 735 / 262 is about 2.8 samples a line, so neighbouring entries differ by 2 or 3: the
            // table starts 0, 2, 5, 8.
            const uint32_t width = table[l] - table[l - 1];
            EXPECT_TRUE(width == 2 || width == 3) << l;
        }
    }
    for (int l = 262; l < kMaxFrameLines; ++l)
        ASSERT_EQ(table[l], 735u) << "every line past the frame's last holds its end: " << l;
}

TEST(SoundFrame, CatchUpRendersEachSampleOnce) {
    SoundMachine m(11025);
    EXPECT_EQ(PsgLineSamples[262], 183u);
    SoundMachine::At(0, 486);
    PsgCatchUp(); // nothing is due on line 0
    EXPECT_EQ(PsgSamplesDone, 0);
    SoundMachine::At(100, 200);
    PsgCatchUp();
    EXPECT_EQ(PsgSamplesDone, int32_t(100 * 183 / 262));
    EXPECT_EQ(PsgStretchLength, uint32_t(100 * 183 / 262));
    // Cleared by hand so that the next check can tell a catch-up that rendered nothing from one
    // that left the old length of 69 behind.
    PsgStretchLength = 0;
    PsgCatchUp(); // the same line again: nothing
    EXPECT_EQ(PsgSamplesDone, int32_t(100 * 183 / 262));
    EXPECT_EQ(PsgStretchLength, 0u);
    SoundMachine::At(50, 0); // an earlier line renders nothing either
    PsgCatchUp();
    EXPECT_EQ(PsgSamplesDone, int32_t(100 * 183 / 262));
    m.EndFrame();
    EXPECT_EQ(PsgSamplesDone, 183);
    EXPECT_EQ(Ym2612SamplesDone, 183);
}

TEST(SoundFrame, CatchUpStaysInsideTheTablesForAnyLine) {
    SoundMachine m;
    // A negative line, one past the frame's 262 and one far beyond it: the sample counts must stay
    // within the 735 of a 44100 Hz frame.
    for (int line : {-5, 400, 100000}) {
        SoundMachine::At(line, 0);
        Ym2612CatchUp();
        PsgCatchUp();
    }
    EXPECT_LE(Ym2612SamplesDone, 735);
    EXPECT_LE(PsgSamplesDone, 735);
}

TEST(SoundMix, AddSaturatesAtPlusAndMinus32767) {
    struct Case {
        int16_t in;
        int32_t add;
        int16_t out;
    };
    // The range is symmetric: -30000 - 2768 is -32768, which an int16_t could hold, yet the result
    // is -32767. 30000 + 2767 lands exactly on the upper limit.
    static const Case kCases[] = {{0, 40000, 32767},       {0, -40000, -32767},     {30000, 2767, 32767},
                                  {-30000, -2767, -32767}, {-30000, -2768, -32767}, {100, -50, 50},
                                  {0, INT32_MIN, -32767},  {0, INT32_MAX, 32767}};
    for (const auto& c : kCases) {
        int16_t s = c.in;
        SoundMixAdd(s, c.add);
        EXPECT_EQ(s, c.out) << c.in << " + " << c.add;
    }
}

TEST(SoundMix, ChipRatesAndResampleStepsAt44100) {
    struct Case {
        uint32_t frameRate, clock, frame, chipRate, step;
    };
    // The chip rate is a whole number of samples per frame: 888 x 60 = 53280 and 1056 x 50 =
    // 52800. The step is chip rate / 44100 in 16.16 fixed point, remainder dropped, so 53280 gives
    // 0x1354A.
    static const Case kCases[] = {{60, kYmClock60, 888, 53280, 0x1354A},
                                  {50, kYmClock50, 1056, 52800, 0x13280}};
    for (const auto& c : kCases) {
        SoundMachine m(44100, c.frameRate, true);
        EXPECT_EQ(Ym2612FrameSamples, c.frame);
        EXPECT_EQ(SoundChipRate, c.chipRate);
        EXPECT_EQ(SoundResampleStep, c.step);
        EXPECT_EQ(Ym2612LineSamples[FrameLineCount], c.frame);
        EXPECT_EQ(uint32_t(SamplesPerFrame), 44100 / c.frameRate);
    }
    SoundMachine plain(44100, 60, false);
    EXPECT_EQ(Ym2612FrameSamples, 735u);
    EXPECT_EQ(SoundChipRate, 53280u); // written even when not in use
}

TEST(SoundMix, ResampleInterpolatesLinearlyInPlace) {
    SoundMachine m(44100, 50, true);
    // A straight ramp, because linear interpolation returns it unchanged apart from rounding. It
    // ends at 1055 x 30 = 31650, still inside int16_t.
    for (int i = 0; i < 1056; ++i) {
        SoundMixBuffer[2 * i] = static_cast<int16_t>(i * 30);
        SoundMixBuffer[2 * i + 1] = static_cast<int16_t>(-i * 30);
    }
    SoundResample();
    for (int j = 0; j < 882; ++j) {
        // The 16.16 step as a position in chip samples: output sample 100 reads at 119.73, where
        // the left ramp stands at about 3591.8.
        const double x = j * double(0x13280) / 65536.0;
        // Each product is shifted down on its own, rounding toward minus infinity.
        ASSERT_NEAR(SoundMixBuffer[2 * j], 30 * x, 2.5) << j;
        ASSERT_NEAR(SoundMixBuffer[2 * j + 1], -30 * x, 2.5) << j;
    }
    // The last pair read is still inside the chip's frame.
    EXPECT_LT((881u * 0x13280u >> 16) + 1, 1056u);
}

TEST(SoundMix, ResampleDoesNothingWithoutSuperHq) {
    SoundMachine m(44100, 60, false);
    for (int i = 0; i < 800; ++i)
        SoundMixBuffer[2 * i] = static_cast<int16_t>(i);
    SoundResample();
    for (int i = 0; i < 800; ++i)
        ASSERT_EQ(SoundMixBuffer[2 * i], i);
}

TEST(SoundMix, ClearSetsTheFrameToZero) {
    SoundMachine m(22050);
    std::fill(std::begin(SoundMixBuffer), std::end(SoundMixBuffer), int16_t{5});
    SoundClearMixBuffer();
    // 22050 Hz gives 367 pairs, so element 733 is the last one cleared and element 734 keeps its
    // 5: the clear covers the frame, not the whole buffer.
    EXPECT_EQ(SoundMixBuffer[2 * 367 - 1], 0);
    EXPECT_EQ(SoundMixBuffer[2 * 367], 5);
}

} // namespace
