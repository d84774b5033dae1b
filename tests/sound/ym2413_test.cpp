// The YM2413: its tables against values computed here from the chip's documented curves, tones and
// levels of rendered frames against the F-number formula and the 3 dB volume steps, the register decode,
// the envelope's edge cases, the rhythm voices and the VGM log's YM2413 commands.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "media/vgm_log.h"
#include "sms/sms_vdp.h"
#include "sound/sound_mix.h"
#include "sound/ym2413.h"
#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

constexpr uint32_t kClock60 = 3579540, kClock50 = 3546666;

// Sets the register latch directly, then sends the value. A write first renders the samples due up
// to FrameLine with the old register contents, so a test that wants a mid-frame write sets
// FrameLine before calling this.
void Write(uint8_t reg, uint8_t value) {
    Ym2413Registers.RegisterNumber = reg;
    Ym2413WriteData(value);
}

// A powered-up FM unit at an output rate, the frame at line 0.
void PowerUp(uint32_t rate = 44100, bool superHq = false, uint32_t frameRate = 60) {
    // The flags and frame sizes come before the table build because its result depends on them: at
    // 44100 Hz and 60 frames a second the chip's frame is 735 samples, but 829 with SoundSuperHQ.
    SoundSuperHQ = superHq ? 1 : 0;
    SoundOverdrive = 0;
    FrameRate = static_cast<int>(frameRate);
    FrameLineCount = frameRate == 60 ? 262 : 313;
    SamplesPerFrame = static_cast<int>(SoundSamplesPerFrame(rate, frameRate));
    Ym2413BuildTables(rate, frameRate == 60 ? kClock60 : kClock50, frameRate);
    Ym2413Reset();
    // Decodes the registers into Ym2413Voices, so it has to follow the reset that sets those
    // registers.
    Ym2413RestoreVoices();
    FrameLine = 0;
    Ym2413SamplesDone = 0;
}

// Runs frames and returns the left samples.
std::vector<int16_t> RunFrames(int frames) {
    std::vector<int16_t> out;
    for (int f = 0; f < frames; ++f) {
        // Moving to the line past the last makes the catch-up finish the frame, including one that
        // earlier writes have already rendered in part. The samples are copied out before the next
        // frame overwrites the buffer.
        FrameLine = FrameLineCount;
        Ym2413CatchUp();
        for (uint32_t i = 0; i < Ym2413FrameSamples; ++i) {
            out.push_back(SoundMixBuffer[2 * i]);
            EXPECT_EQ(SoundMixBuffer[2 * i], SoundMixBuffer[2 * i + 1]) << "mono";
        }
        // Both go back together: with the sample count left at the frame's end, the next catch-up
        // would find nothing due and the old buffer would be read again.
        FrameLine = 0;
        Ym2413SamplesDone = 0;
    }
    return out;
}

// A user instrument whose modulator is silent (attack rate 0), so the carrier plays a pure sine that
// starts at once (attack rate 15) and holds its level (decay rate 0, sustained).
void PureSineInstrument(uint8_t carrierFlags = 0x21, uint8_t byte3 = 0x00, uint8_t carrierRates = 0xF0,
                        uint8_t carrierSustainRelease = 0x00) {
    // Even registers belong to the modulator and odd ones to the carrier, except that register 3
    // is shared: carrier key scaling in bits 6-7, carrier and modulator half-sine flags in bits 4
    // and 3, modulator feedback in bits 0-2. The 0x3F sets the modulator's total level to its
    // quietest.
    const uint8_t bytes[8] = {0x21, carrierFlags, 0x3F, byte3,
                              0x00, carrierRates, 0x00, carrierSustainRelease};
    for (uint8_t i = 0; i < 8; ++i)
        Write(i, bytes[i]);
}

// The key bit 0x10 is in the last register written, so the note starts with its volume and pitch
// in place. F-number 290 (0x122) in block 4 is written as 0x22 and 0x19. The F-number must be at
// most 511 and the block at most 7, or their bits spill into the neighbouring fields.
void PlayChannel(int ch, uint32_t fnum, uint32_t block, uint8_t instrumentVolume, bool sustain = false) {
    Write(static_cast<uint8_t>(0x30 + ch), instrumentVolume);
    Write(static_cast<uint8_t>(0x10 + ch), static_cast<uint8_t>(fnum));
    Write(static_cast<uint8_t>(0x20 + ch),
          static_cast<uint8_t>(0x10 | (sustain ? 0x20 : 0) | block << 1 | (fnum >> 8)));
}

// Frequency from the rising zero crossings, interpolated between samples.
double MeasureFrequency(const std::vector<int16_t>& s, double rate) {
    double first = -1, last = -1;
    // Starts at -1 because the first crossing opens the first period without completing one. With
    // fewer than two crossings the count stays at 0 or below and the result is 0.
    int periods = -1;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            // Places the crossing on the straight line between two samples: from -10 to 30 it lies
            // 10 / 40 = 0.25 of a sample after the first.
            const double t = (i - 1) + double(-s[i - 1]) / (s[i] - s[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++periods;
        }
    }
    return periods > 0 ? periods * rate / (last - first) : 0;
}

int Peak(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t v : s)
        peak = std::max(peak, std::abs(int{v}));
    return peak;
}

// The amplitude of a level index, computed here from the chip's exponential curve.
int32_t Amplitude(int levelIndex) {
    // 2816 is 11 x 256: after eleven halvings the curve is cut to silence, matching the zero
    // entries at the end of the attenuation table.
    if (levelIndex >= 2816) return 0;
    // One index is 0.0234375 dB, so 256 of them are 6 dB, taken as one halving: j walks the curve
    // within a halving and k counts the halvings as a right shift.
    const int j = levelIndex % 256, k = levelIndex / 256;
    const auto f = static_cast<int32_t>(std::floor(65536.0 / std::pow(10.0, (j + 1) * 0.0234375 * 0.05)));
    // Drops five bits and rounds by the highest bit dropped. Index 0 gives f = 65359, which shifts
    // to 2042 with bit 4 clear; index 256 has the same j and halves that to 1021.
    return ((f >> 5) + ((f >> 4) & 1)) >> k;
}

// ---- tables
// ----------------------------------------------------------------------------------------------------
TEST(Ym2413TablesTest, CurvesAndSteps) {
    // The chip's own rate in whole frames: 3579540 / 72 / 60 is 828.6, taken as 829 samples, and
    // 829 x 60 is 49740. Here the LFO steps need no scaling.
    PowerUp(49740);
    // Each level index owns a pair of elements, the positive amplitude and then the negative one,
    // which is why index k is read at 2 x k.
    const int32_t* a = Ym2413AttenuationTable;
    EXPECT_EQ(a[0], 2042);
    EXPECT_EQ(a[1], -2042);
    EXPECT_EQ(a[2], 2037);
    EXPECT_EQ(a[4], 2031);
    EXPECT_EQ(a[6], 2026);
    EXPECT_EQ(a[2 * 255], 1026);
    EXPECT_EQ(a[2 * 256], 1021);
    EXPECT_EQ(a[2 * 2815], Amplitude(2815));
    for (int k = 2816; k < kYm2413AttenuationPairs; ++k)
        ASSERT_EQ(a[2 * k] | a[2 * k + 1], 0) << k;

    // An entry is an element number in the attenuation table: twice a level index, plus 1 in the
    // negative half. Entry 0 lies half a step into the wave, where sin(0.5 pi / 512) is about
    // -50.26 dB; divided by 0.0234375 that rounds to index 2145. The half-sine wave follows from
    // entry 1024.
    const uint32_t* sine = Ym2413SineTable;
    EXPECT_EQ(sine[0], 2u * 2145);
    EXPECT_EQ(sine[511], 2u * 2145);
    EXPECT_EQ(sine[1], 2u * 1737);
    EXPECT_EQ(sine[255], 0u);
    EXPECT_EQ(sine[256], 0u);
    EXPECT_EQ(sine[512 + 255], 1u) << "the negative half designates the negative element";
    EXPECT_EQ(sine[1024 + 1], sine[1]);
    for (int i = 1536; i < 2048; ++i)
        ASSERT_EQ(sine[i], 2u * kYm2413SilentIndex) << "the half sine's second half is silent";

    // The curve holds envelope counter values, whose whole steps of 0.375 dB start at bit 22. It
    // falls to 0, no attenuation, at entry 128.
    const uint32_t attack[4] = {248, 240, 232, 225};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Ym2413AttackCurve[i] >> 22, attack[i]);
    EXPECT_EQ(Ym2413AttackCurve[128], 0u);

    EXPECT_EQ(Ym2413FnumSteps[1023], 8368156u);
    EXPECT_EQ(Ym2413PmStep, 64u << 16) << "exact at the chip's own rate";
    EXPECT_EQ(Ym2413AmStep, 1024u << 16);
    // In steps of 0.375 dB: the top entry of 112 is 42 dB of attenuation.
    const uint32_t ksl7[16] = {0, 48, 64, 74, 80, 86, 90, 94, 96, 100, 102, 104, 106, 108, 110, 112};
    for (int f = 0; f < 16; ++f)
        EXPECT_EQ(Ym2413KslTable[7][f], ksl7[f]);
    EXPECT_EQ(Ym2413KslTable[0][15], 0u);
    EXPECT_EQ(Ym2413KslTable[1][15], 16u); // (21 - 18) x 5.333
    EXPECT_EQ(Ym2413RateKeyScale[15], 3);
    EXPECT_EQ(Ym2413RateKeyScale[31], 15);
    for (int r = 60; r < 64; ++r)
        EXPECT_EQ(Ym2413AttackIncrements[r], 0x40000000u) << "an attack in one sample";
    EXPECT_EQ(Ym2413AttackIncrements[3], 0u);
    // A full envelope range, 128 << 22, spread over 20926.6 ms: the factor 0.002 turns
    // milliseconds into seconds and halves 2^30 to that range. At 49740 samples a second this
    // gives 515 per sample.
    EXPECT_EQ(Ym2413DecayIncrements[4], static_cast<uint32_t>(1073741824.0 / (20926.6 * 49740 * 0.002)));
}

struct RateCase {
    const char* name;
    uint32_t rate, frameRate;
    bool superHq;
    uint32_t frameSamples, chipRate, step, pmStep, amStep;
};
// The LFO steps are 64 and 1024 at 49740 Hz, scaled to the rate rendered at, with the fraction
// dropped: 64 x 49740 / 44100 is 72.2 and gives 72, and 1024 x 49740 / 49250 is 1034.2 and gives
// 1034. With SoundSuperHQ the frame has the chip's sample count; without it, the output's.
const RateCase kRateCases[] = {
    {"44100_60", 44100, 60, false, 735, 49740, 0x120BD, 72u << 16, 1154u << 16},
    {"44100_60_superhq", 44100, 60, true, 829, 49740, 0x120BD, 64u << 16, 1024u << 16},
    {"44100_50_superhq", 44100, 50, true, 985, 49250, 0x11DE5, 64u << 16, 1034u << 16},
    {"22050_60", 22050, 60, false, 367, 49740, 0x2417A, 144u << 16, 2309u << 16},
};
class Ym2413RateTest : public testing::TestWithParam<RateCase> {};
TEST_P(Ym2413RateTest, FrameCountsAndLfoSteps) {
    const RateCase& c = GetParam();
    PowerUp(c.rate, c.superHq, c.frameRate);
    EXPECT_EQ(Ym2413FrameSamples, c.frameSamples);
    EXPECT_EQ(SoundChipRate, c.chipRate);
    EXPECT_EQ(SoundResampleStep, c.step);
    EXPECT_EQ(Ym2413PmStep, c.pmStep);
    EXPECT_EQ(Ym2413AmStep, c.amStep);
    EXPECT_EQ(Ym2413LineSamples[FrameLineCount], c.frameSamples);
    // The flag is a global that outlives the test, so it is cleared for tests that do not power up
    // this chip.
    SoundSuperHQ = 0;
}
INSTANTIATE_TEST_SUITE_P(Rates, Ym2413RateTest, testing::ValuesIn(kRateCases), TaloCaseNames::CaseName());

// ---- tones and levels
// ------------------------------------------------------------------------------------------
struct ToneCase {
    const char* name;
    uint32_t fnum, block;
    uint8_t carrierMul; // MUL of the carrier, 0 halves
    int channel;
};
const ToneCase kToneCases[] = {
    {"a440_block4", 290, 4, 1, 0}, {"low_block2", 400, 2, 1, 3}, {"mul2", 200, 3, 2, 8},
    {"mul0_halves", 300, 5, 0, 5}, {"mul10", 100, 2, 10, 1},     {"top_fnumber", 511, 5, 1, 2},
};
class Ym2413ToneTest : public testing::TestWithParam<ToneCase> {};
TEST_P(Ym2413ToneTest, FrequencyFollowsTheFnumberFormula) {
    const ToneCase& c = GetParam();
    PowerUp();
    PureSineInstrument(static_cast<uint8_t>(0x20 | c.carrierMul));
    PlayChannel(c.channel, c.fnum, c.block, 0x00);
    const std::vector<int16_t> s = RunFrames(30);
    // The data sheet's relation: f = F x (clock / 72) x 2^block / 2^19, times the multiple.
    const double multiple = c.carrierMul == 0 ? 0.5 : (c.carrierMul == 10 ? 10 : c.carrierMul);
    // For the first case 290 x 49715.8 x 16 / 524288 is 440.0 Hz.
    const double expected = c.fnum * (kClock60 / 72.0) * std::pow(2.0, c.block) / 524288.0 * multiple;
    EXPECT_NEAR(MeasureFrequency(s, 44100), expected, expected * 0.003);
    EXPECT_EQ(Peak(s), 2 * Amplitude(0)) << "full level, melody gain x2";
}
INSTANTIATE_TEST_SUITE_P(Tones, Ym2413ToneTest, testing::ValuesIn(kToneCases), TaloCaseNames::CaseName());

TEST(Ym2413LevelTest, VolumeStepsAreThreeDecibels) {
    for (int volume = 0; volume < 16; ++volume) {
        PowerUp();
        PureSineInstrument();
        PlayChannel(0, 290, 4, static_cast<uint8_t>(volume));
        const std::vector<int16_t> s = RunFrames(3);
        // Volume v attenuates by 8 v steps of 0.375 dB: level index 128 v; a sine's peak is the entry
        // nearest the top, at zero added attenuation.
        EXPECT_EQ(Peak(s), 2 * Amplitude(128 * volume)) << volume;
    }
    PowerUp();
    PureSineInstrument();
    PlayChannel(0, 290, 4, 0x00);
    // Set after PowerUp, which clears the flag. The tables are not rebuilt here, so the extra gain
    // has to come from the rendering itself.
    SoundOverdrive = 1;
    EXPECT_EQ(Peak(RunFrames(2)), 4 * Amplitude(0)) << "overdrive doubles the gain";
    SoundOverdrive = 0;
}

TEST(Ym2413LevelTest, KeyScaleLevelIsLimitedTo127) {
    PowerUp();
    PureSineInstrument(0x21, 0xC0); // carrier KSL 3
    PlayChannel(0, 0x1FF, 7, 0x0F); // volume 15: base 120, plus 112 of key scaling
    // 120 + 112 is 232, held to 127. A step of 0.375 dB is 16 level indices, so the peak sits at
    // index 2032, below the cut at 2816: the tone is faint (a peak of 16) but not silent.
    EXPECT_EQ(Peak(RunFrames(2)), 2 * Amplitude(16 * 127));
}

TEST(Ym2413LevelTest, HalfSineIsSilentForHalfOfEachPeriod) {
    PowerUp();
    PureSineInstrument(0x21, 0x10); // carrier waveform 1
    PlayChannel(0, 290, 4, 0x00);
    const std::vector<int16_t> s = RunFrames(4);
    int zeros = 0;
    for (int16_t v : s) {
        ASSERT_GE(v, 0);
        zeros += v == 0;
    }
    // Four frames hold about 29.3 periods of 440 Hz, so the unfinished last one moves the share
    // slightly away from one half.
    EXPECT_NEAR(double(zeros) / s.size(), 0.5, 0.03);
}

// ---- envelopes
// --------------------------------------------------------------------------------------------------
TEST(Ym2413EnvelopeTest, KeyOffDuringAHeldAttackReleasesFromSilence) {
    PowerUp();
    PureSineInstrument(0x21, 0x00, 0x00); // carrier attack rate 0: the attack never starts
    PlayChannel(0, 290, 4, 0x00);
    RunFrames(1);
    // Operators are indexed by channel, then slot: 0 is the modulator and 1 the carrier. The
    // reference shows the live state, so the checks after the key off read the updated operator.
    const Ym2413Operator& carrier = Ym2413Operators[0][1];
    ASSERT_EQ(carrier.EnvelopeState, kYm2413Attack);
    ASSERT_EQ(carrier.EnvelopeCounter, kYm2413EnvelopeBottom);
    Write(0x20, 0x08); // key off
    EXPECT_EQ(carrier.EnvelopeState, kYm2413Release);
    // During an attack the counter is normally a position on the attack curve, converted at key
    // off. An attack that has not started is the exception: its counter stays at the bottom, so
    // the release begins silent and reaches the off state within the next frame.
    EXPECT_EQ(carrier.EnvelopeCounter, kYm2413EnvelopeBottom);
    EXPECT_EQ(Peak(RunFrames(1)), 0);
    EXPECT_EQ(carrier.EnvelopeState, kYm2413Off);
}

TEST(Ym2413EnvelopeTest, KeyOffDuringAttackTakesTheAttenuationReached) {
    PowerUp();
    PureSineInstrument(0x21, 0x00, 0x40); // a slow attack
    PlayChannel(0, 290, 4, 0x00);
    // Stops within the first frame, while the slow attack is still under way.
    FrameLine = 100;
    Ym2413CatchUp();
    const Ym2413Operator& carrier = Ym2413Operators[0][1];
    ASSERT_EQ(carrier.EnvelopeState, kYm2413Attack);
    // Read before the key off, which replaces the counter: in the attack it is a position on the
    // curve, in the release an attenuation. The write below is on the same line, so it renders
    // nothing that could move the counter in between.
    const uint32_t expected = Ym2413AttackCurve[carrier.EnvelopeCounter >> 22];
    Write(0x20, 0x08);
    EXPECT_EQ(carrier.EnvelopeCounter, expected);
}

TEST(Ym2413EnvelopeTest, PercussiveDecaysInSustainAndSustainedHolds) {
    uint32_t counters[2];
    for (int sustained = 0; sustained < 2; ++sustained) {
        PowerUp();
        // Decay rate 15 to sustain level 2 (6 dB), release rate 4.
        PureSineInstrument(static_cast<uint8_t>(sustained ? 0x21 : 0x01), 0x00, 0xFF, 0x24);
        PlayChannel(0, 290, 4, 0x00);
        RunFrames(3);
        ASSERT_EQ(Ym2413Operators[0][1].EnvelopeState, kYm2413Sustain);
        // Copied out because the next pass powers the chip up again and resets the operator.
        counters[sustained] = Ym2413Operators[0][1].EnvelopeCounter;
    }
    // Sustain level 2 is 2 x 8 = 16 steps of 0.375 dB, or 6 dB, with the steps starting at bit 22
    // of the counter.
    EXPECT_EQ(counters[1], 16u << 22) << "held at the sustain level";
    EXPECT_GT(counters[0], 16u << 22) << "still decaying at the release rate";
}

TEST(Ym2413EnvelopeTest, KeyOnFromReleasePassesThroughDamp) {
    PowerUp();
    PureSineInstrument(0x21, 0x00, 0xF0, 0x01);
    PlayChannel(0, 290, 4, 0x00);
    RunFrames(1);
    Write(0x20, 0x08);
    EXPECT_EQ(Ym2413Operators[0][1].EnvelopeState, kYm2413Release);
    // No samples are rendered since the key off, so the operator is still in its release. The note
    // is damped first instead of going straight into a new attack.
    Write(0x20, 0x18);
    EXPECT_EQ(Ym2413Operators[0][1].EnvelopeState, kYm2413Damp);
    Write(0x20, 0x18);
    EXPECT_EQ(Ym2413Operators[0][1].EnvelopeState, kYm2413Damp) << "a held key is not struck again";
}

TEST(Ym2413EnvelopeTest, SilentOperatorsKeepTheirPhaseRunning) {
    PowerUp();
    PureSineInstrument();
    Write(0x30, 0x00);
    Write(0x10, 0x22);
    Write(0x20, 0x09); // block 4, F-number bit 8, no key: both operators off
    RunFrames(2);
    for (int slot = 0; slot < 2; ++slot) {
        const Ym2413Operator& op = Ym2413Operators[0][slot];
        ASSERT_EQ(op.EnvelopeState, kYm2413Off);
        // The instrument has no vibrato, so one increment holds for both frames. The product is
        // cut to 32 bits just as the running phase wraps.
        EXPECT_EQ(op.Phase, static_cast<uint32_t>(op.PhaseIncrement * 2 * Ym2413FrameSamples)) << slot;
        EXPECT_NE(op.PhaseIncrement, 0u);
    }
}

// The phase increments are kept between stretches and taken again when a channel's registers or its
// instrument change. Against the increment formula stepped sample by sample here: F-number, block and
// multiple writes in the middle of frames, rewrites of the same value, and every vibrato step of
// several frames, for a silent operator's phase and a playing one's increment.
TEST(Ym2413PitchTest, IncrementsFollowWritesAndVibratoStepsWithinFrames) {
    PowerUp();
    // User instrument: modulator with vibrato and MUL 3, carrier without vibrato, MUL 1.
    PureSineInstrument(0x21);
    Write(0x00, 0x63);
    Write(0x30, 0x00);
    Write(0x31, 0x00);
    // Together F-number 0x190 = 400. The key bit stays out of blockKey and is added just for
    // channel 1's writes, which lets the formula below use the value for both channels.
    uint8_t fnumLow = 0x90, blockKey = 0x07, mul = 3; // block 3, F-number bit 8
    Write(0x10, fnumLow);
    Write(0x11, fnumLow);
    Write(0x20, blockKey);                              // channel 0 stays off
    Write(0x21, static_cast<uint8_t>(blockKey | 0x10)); // channel 1 plays
    auto increment = [&](bool vibrato, uint32_t m, uint32_t position) {
        // The doubled F-number fills bits 0-9 and the block bits 10-12. Block 3 with F-number 400
        // gives 0xF20: the low ten bits are 800 and the block reads back as 3, for a final shift
        // of 7 - 3 = 4. The vibrato offset is added before the split, in units of half an
        // F-number.
        uint32_t x = (static_cast<uint32_t>(blockKey) << 8 | fnumLow) << 1;
        const uint32_t fnum = (blockKey & 1u) << 8 | fnumLow;
        if (vibrato) x += static_cast<uint32_t>(Ym2413PmTable[fnum >> 6][position]);
        const uint32_t v = Ym2413FnumSteps[x & 0x3FF];
        return (m == 0 ? v >> 1 : v * Ym2413Multipliers[m]) >> (7 - ((x >> 10) & 7));
    };
    uint32_t vibratoPhase = 0, position = 0, steps = 0, phase[2] = {0, 0}, done = 0;
    uint32_t last[2] = {0, 0};
    // Runs the model's stretch up to the catch-up point of the current line.
    auto stretchTo = [&](uint32_t target) {
        // Renders samples done to target with the register values in force before the coming
        // write. Both slots start from the same LFO state, so each works on copies.
        const uint32_t multiples[2] = {mul, 1};
        for (int slot = 0; slot < 2; ++slot) {
            uint32_t p = vibratoPhase, pos = position;
            uint32_t inc = increment(slot == 0, multiples[slot], pos);
            for (uint32_t i = done; i < target; ++i) {
                const uint32_t before = p;
                p += Ym2413PmStep;
                // A wrap of the 32-bit LFO phase is one vibrato step. The increment is taken for
                // the current position before that position moves on, so the new position applies
                // from the next wrap or the next stretch; swapping the two would put the model one
                // position ahead.
                if (p < before) {
                    inc = increment(slot == 0, multiples[slot], pos);
                    pos = (pos + 1) & 7;
                }
                phase[slot] += inc;
            }
            last[slot] = inc;
            // The shared LFO state is stored after the second slot alone, or that slot would start
            // from the first one's end and the steps would count twice.
            if (slot == 1) {
                steps += (pos - position) & 7;
                vibratoPhase = p;
                position = pos;
            }
        }
        done = target;
    };
    const uint8_t fnums[] = {0x90, 0x91, 0x91, 0x3C, 0x90};
    for (int frame = 0; frame < 12; ++frame) {
        for (int line = 0; line < 262; line += 29) {
            FrameLine = line;
            // Ten write points in a frame cover all seven remainders, so each kind of write occurs
            // in every frame. The 9 x frame term shifts them to other lines from one frame to the
            // next.
            const int step = (frame * 9 + line / 29) % 7;
            if (Ym2413LineSamples[line] > done) stretchTo(Ym2413LineSamples[line]);
            if (step < 5) {
                fnumLow = fnums[step];
                Write(0x10, fnumLow);
                Write(0x11, fnumLow);
            } else if (step == 5) {
                blockKey = static_cast<uint8_t>(blockKey == 0x07 ? 0x0B : 0x07);
                Write(0x20, blockKey);
                Write(0x21, static_cast<uint8_t>(blockKey | 0x10));
            } else {
                mul = static_cast<uint8_t>(mul == 3 ? 0 : 3);
                Write(0x00, static_cast<uint8_t>(0x60 | mul));
            }
            ASSERT_EQ(Ym2413Operators[0][0].Phase, phase[0]) << "frame " << frame << " line " << line;
            ASSERT_EQ(Ym2413Operators[0][1].Phase, phase[1]) << "frame " << frame << " line " << line;
            ASSERT_EQ(Ym2413Operators[1][0].PhaseIncrement, last[0]) << "frame " << frame << " line " << line;
            ASSERT_EQ(Ym2413Operators[1][1].PhaseIncrement, last[1]) << "frame " << frame << " line " << line;
        }
        FrameLine = FrameLineCount;
        stretchTo(Ym2413LineSamples[FrameLineCount]);
        Ym2413CatchUp();
        EXPECT_EQ(Ym2413Operators[0][0].Phase, phase[0]) << "frame " << frame;
        EXPECT_EQ(Ym2413Operators[0][0].PhaseIncrement, last[0]) << "frame " << frame;
        FrameLine = 0;
        Ym2413SamplesDone = 0;
        // The sample position restarts with the frame; phases, vibrato phase and vibrato position
        // carry over.
        done = 0;
    }
    EXPECT_EQ(Ym2413LfoSaved.VibratoPosition, position);
    // Twelve frames are 8820 samples, and a step of 72 << 16 wraps about every 910 samples, which
    // makes 9 vibrato steps.
    EXPECT_GE(steps, 8u) << "every vibrato position was taken";
    // Tables rebuilt for another rate: the kept increments go with them.
    Ym2413BuildTables(22050, kClock60, 60);
    FrameLine = 1;
    Ym2413CatchUp();
    EXPECT_EQ(Ym2413Operators[0][1].PhaseIncrement, increment(false, 1, 0));
}

// ---- registers
// ----------------------------------------------------------------------------------------------------
TEST(Ym2413RegisterTest, HighRegistersWrapToTheFirstChannels) {
    PowerUp();
    // Channel numbers above 8 lose 9: 0x1B is channel 11 and lands on 2, and 0x3F is channel 15
    // and lands on 6.
    Write(0x1B, 0x77);
    EXPECT_EQ(Ym2413Registers.FnumLow[2], 0x77);
    Write(0x3F, 0x35);
    EXPECT_EQ(Ym2413Registers.InstrumentVolume[6], 0x35);
    EXPECT_EQ(Ym2413Voices[6].Operator[1].BaseLevel, 5u * 8);
    // Instrument 0 is the user's own, so instrument n is row n - 1 of the ROM: 0x35 selects
    // instrument 3, row 2.
    EXPECT_EQ(Ym2413Voices[6].Operator[0].Multiple, Ym2413PatchRom[2][0] & 0x0F);
    const Ym2413RegistersRecord before = Ym2413Registers;
    Write(0x0F, 0x12); // no such register
    Write(0x40, 0x12);
    Ym2413Registers.RegisterNumber = before.RegisterNumber; // the port's latch, not a register
    EXPECT_EQ(std::memcmp(&before, &Ym2413Registers, sizeof before), 0);
}

TEST(Ym2413RegisterTest, UserInstrumentWritesDecodeOnlyItsChannels) {
    PowerUp();
    Write(0x30, 0x00); // channel 0: the user instrument
    Write(0x31, 0x10); // channel 1: instrument 1
    Write(0x00, 0x25);
    EXPECT_EQ(Ym2413Voices[0].Operator[0].Multiple, 5);
    EXPECT_EQ(Ym2413Voices[1].Operator[0].Multiple, Ym2413PatchRom[0][0] & 0x0F);
    // Key scaling 2 in the top two bits and total level 5 below. The base level counts steps of
    // 0.375 dB, half a total-level step, hence 10.
    Write(0x02, 0x85);
    EXPECT_EQ(Ym2413Voices[0].Operator[0].KeyScaleLevel, 2);
    EXPECT_EQ(Ym2413Voices[0].Operator[0].BaseLevel, 10u);
    // 0xDD sets key scaling 3, both half-sine flags and feedback 5.
    Write(0x03, 0xDD);
    EXPECT_EQ(Ym2413Voices[0].Operator[1].KeyScaleLevel, 3);
    EXPECT_EQ(Ym2413Voices[0].Operator[1].HalfSine, 1);
    EXPECT_EQ(Ym2413Voices[0].Operator[0].HalfSine, 1);
    EXPECT_EQ(Ym2413Voices[0].Feedback, 5);
}

TEST(Ym2413RhythmTest, SwitchingOnStrikesTheKeyedVoicesOnly) {
    PowerUp();
    // In rhythm mode the high nibble no longer selects an instrument but sets the level of the
    // drum in slot 0: 0xA for the high hat and, from the next write, 5 for the tom-tom.
    Write(0x37, 0xA3);
    Write(0x38, 0x51);
    // Bit 5 turns rhythm mode on and bit 4 keys the bass drum, which uses both operators of
    // channel 6. The other four drums use one operator each and stay off until their own key bits
    // are set.
    Write(0x0E, 0x30);
    EXPECT_EQ(Ym2413Operators[6][0].EnvelopeState, kYm2413Damp) << "bass drum";
    EXPECT_EQ(Ym2413Operators[6][1].EnvelopeState, kYm2413Damp);
    for (auto op :
         {&Ym2413Operators[7][0], &Ym2413Operators[7][1], &Ym2413Operators[8][0], &Ym2413Operators[8][1]})
        EXPECT_EQ(op->EnvelopeState, kYm2413Off);
    EXPECT_EQ(Ym2413Voices[7].Operator[0].BaseLevel, 0xAu * 8) << "high hat level";
    EXPECT_EQ(Ym2413Voices[8].Operator[0].BaseLevel, 5u * 8) << "tom-tom level";
    EXPECT_EQ(Ym2413Voices[6].Operator[0].AttackRate, Ym2413PatchRom[15][4] >> 4) << "bass drum patch";
    Write(0x0E, 0x3F);
    for (auto op :
         {&Ym2413Operators[7][0], &Ym2413Operators[7][1], &Ym2413Operators[8][0], &Ym2413Operators[8][1]})
        EXPECT_EQ(op->EnvelopeState, kYm2413Damp);
    // Leaving rhythm mode also gives the high nibbles their usual meaning back: 0xA3 selects
    // instrument 10, row 9 of the ROM.
    Write(0x0E, 0x00);
    EXPECT_EQ(Ym2413Operators[6][0].EnvelopeState, kYm2413Release) << "rhythm off keys every voice off";
    EXPECT_EQ(Ym2413Voices[7].Operator[0].AttackRate, Ym2413PatchRom[9][4] >> 4)
        << "channel 7's own instrument";
}

TEST(Ym2413RhythmTest, DrumsSoundAndTheNoiseRuns) {
    PowerUp();
    for (uint8_t ch = 6; ch < 9; ++ch) {
        Write(static_cast<uint8_t>(0x16 + ch - 6), 0x40);
        // Block 2 with F-number bit 8, making 0x140, and no key bit: the channels supply the
        // pitch, while the strike comes from register 0x0E.
        Write(static_cast<uint8_t>(0x26 + ch - 6), 0x05);
    }
    Write(0x36, 0x00);
    Write(0x37, 0x00);
    Write(0x38, 0x00);
    Write(0x0E, 0x3F);
    const std::vector<int16_t> s = RunFrames(4);
    EXPECT_GT(Peak(s), 200);
    // 0xFFFF is the value the reset leaves, so any other shows that the noise register has been
    // stepped.
    EXPECT_NE(Ym2413Noise, 0xFFFFu);
    EXPECT_NE(Ym2413Operators[7][0].Phase, 0u);
}

TEST(Ym2413ResetTest, ResetAndRestoreVoices) {
    PowerUp();
    PureSineInstrument();
    PlayChannel(4, 290, 4, 0x73);
    RunFrames(1);
    Ym2413Reset();
    EXPECT_EQ(Ym2413Registers.UserInstrument[0], 0x49);
    EXPECT_EQ(Ym2413Registers.InstrumentVolume[4], 0);
    EXPECT_EQ(Ym2413Noise, 0xFFFFu);
    EXPECT_EQ(Ym2413Operators[4][1].EnvelopeState, kYm2413Off);
    EXPECT_EQ(Ym2413Operators[4][1].EnvelopeCounter, kYm2413EnvelopeBottom);
    // Stored past the write path, so the decoded voice does not follow until Ym2413RestoreVoices.
    // 0x73 is instrument 7, row 6 of the ROM, at volume 3, or 3 x 8 steps.
    Ym2413Registers.InstrumentVolume[4] = 0x73;
    Ym2413RestoreVoices();
    EXPECT_EQ(Ym2413Voices[4].Operator[1].BaseLevel, 3u * 8);
    EXPECT_EQ(Ym2413Voices[4].Operator[0].AttackRate, Ym2413PatchRom[6][4] >> 4);
    EXPECT_EQ(Peak(RunFrames(1)), 0) << "silent until the game keys it";
}

TEST(Ym2413CatchUpTest, WritesSplitTheFrameAtTheirLine) {
    PowerUp();
    PureSineInstrument();
    FrameLine = 131;
    // The first of its three writes renders the 131 x 735 / 262 = 367 samples due, still silent;
    // the other two are on the same line and add none.
    PlayChannel(0, 290, 4, 0x00);
    EXPECT_EQ(Ym2413SamplesDone, static_cast<int32_t>(Ym2413LineSamples[131]));
    FrameLine = 131;
    Ym2413CatchUp(); // twice on a line renders nothing
    EXPECT_EQ(Ym2413SamplesDone, static_cast<int32_t>(Ym2413LineSamples[131]));
    FrameLine = FrameLineCount;
    Ym2413CatchUp();
    const uint32_t split = Ym2413LineSamples[131];
    for (uint32_t i = 0; i < split; ++i)
        ASSERT_EQ(SoundMixBuffer[2 * i], 0) << "before the key on";
    int peak = 0;
    for (uint32_t i = split; i < Ym2413FrameSamples; ++i)
        peak = std::max(peak, std::abs(int{SoundMixBuffer[2 * i]}));
    EXPECT_EQ(peak, 2 * Amplitude(0));
}

// ---- VGM log
// -----------------------------------------------------------------------------------------------------
TEST(Ym2413VgmTest, FirstWriteDumpsTheChipThenLogsItself) {
    PowerUp();
    CurrentMachine = MachineKind::MasterSystem;
    SmsCurrentModel = SmsModel::MasterSystem;
    // State from before the log starts, which the dump must reproduce. The key bits are left out
    // of it: 0x17 is logged as 0x07 and 0x25 as 0x20, so playback does not strike notes during the
    // dump.
    Write(0x30, 0x25);
    Write(0x20, 0x17);
    Write(0x0E, 0x25);
    // The process number keeps test runs going on at the same time from sharing a file.
    const std::string path = testing::TempDir() + "talo_ym2413_vgm_" + std::to_string(getpid()) + ".vgm";
    ASSERT_EQ(VgmLogStart(path.c_str()), 1);
    Write(0x10, 0x99);
    VgmLogStop();
    CurrentMachine = MachineKind::None;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> b(1 << 16);
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
    std::remove(path.c_str());
    // 37 commands of three bytes after the 0x40-byte header: 8 instrument bytes, 9 volumes, 18
    // pitch writes, the rhythm register and the write that set off the dump.
    ASSERT_GT(b.size(), 0x40u + 3 * 37);
    std::vector<std::vector<uint8_t>> expected;
    for (uint8_t i = 0; i < 8; ++i)
        expected.push_back({0x51, i, Ym2413Registers.UserInstrument[i]});
    for (uint8_t ch = 0; ch < 9; ++ch)
        expected.push_back({0x51, static_cast<uint8_t>(0x30 + ch), static_cast<uint8_t>(ch == 0 ? 0x25 : 0)});
    for (uint8_t ch = 0; ch < 9; ++ch) {
        // Zero for channel 0 too: the dump is taken before the pending 0x99 is applied, and that
        // write follows as the last command.
        expected.push_back({0x51, static_cast<uint8_t>(0x10 + ch), 0});
        expected.push_back({0x51, static_cast<uint8_t>(0x20 + ch), static_cast<uint8_t>(ch == 0 ? 0x07 : 0)});
    }
    expected.push_back({0x51, 0x0E, 0x20});
    expected.push_back({0x51, 0x10, 0x99});
    size_t at = 0x40;
    for (const auto& command : expected) {
        ASSERT_LE(at + 3, b.size());
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + at, b.begin() + at + 3), command) << at;
        at += 3;
    }
    // Little-endian at header offset 0x10. The top byte is widened first, since shifting it by 24
    // as an int could reach the sign bit.
    const uint32_t clock = b[0x10] | b[0x11] << 8 | b[0x12] << 16 | uint32_t{b[0x13]} << 24;
    EXPECT_EQ(clock, 3579545u);
}

// The GD3 tag's system name: its characters as 16-bit little-endian units.
bool TagHolds(const std::vector<uint8_t>& b, const std::string& text) {
    // Searches the whole file for the text with a zero byte after each character, which is right
    // for ASCII text.
    std::vector<uint8_t> wide;
    for (char c : text) {
        wide.push_back(static_cast<uint8_t>(c));
        wide.push_back(0);
    }
    return std::search(b.begin(), b.end(), wide.begin(), wide.end()) != b.end();
}

TEST(Ym2413VgmTest, SystemNameFollowsTheVideoMode) {
    CurrentMachine = MachineKind::MasterSystem;
    SmsCurrentModel = SmsModel::MasterSystem;
    const std::string path = testing::TempDir() + "talo_ym2413_name_" + std::to_string(getpid()) + ".vgm";
    // The mode is global, so it is put back after the loop.
    const SmsVdpMode kept = SmsVdpCurrentMode;
    for (SmsVdpMode mode : {SmsVdpMode::Graphics1, SmsVdpMode::Mode4}) {
        SmsVdpCurrentMode = mode;
        ASSERT_EQ(VgmLogStart(path.c_str()), 1);
        // No chip write comes between start and stop, so the name must be written without one.
        VgmLogStop();
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> b(4096);
        b.resize(std::fread(b.data(), 1, b.size(), f));
        std::fclose(f);
        // The same console model is named by its video mode: Mode 4 gives the Master System,
        // Graphics 1 the older machine. Each pass also checks that the other name is absent.
        const bool tms = mode != SmsVdpMode::Mode4;
        EXPECT_EQ(TagHolds(b, "Sega Game 1000"), tms);
        EXPECT_EQ(TagHolds(b, "Sega Master System"), !tms);
    }
    std::remove(path.c_str());
    SmsVdpCurrentMode = kept;
    CurrentMachine = MachineKind::None;
}

} // namespace
