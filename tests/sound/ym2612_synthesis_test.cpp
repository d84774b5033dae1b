// YM2612 sound: pitch and level of rendered tones, envelopes, key events at line positions, algorithms,
// feedback, pan, channel 3's own frequencies, the DAC in place of channel 6, and the mix's saturation.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/sound/sound_fixture.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

using M = SoundMachine;

double NoteHz(int block, int fnum, double mul = 1.0, uint32_t clock = kYmClock60) {
    return fnum * std::pow(2.0, block - 1) * clock / 144.0 / 1048576.0 * mul;
}

struct ToneCase {
    const char* name;
    uint32_t rate, frameRate;
    bool superHq;
    int block, fnum, mulRegister;
    double mul;
};

class Ym2612Tone : public testing::TestWithParam<ToneCase> {};

// A full-level sine carrier: its pitch by zero crossings over a second, its level by a DFT.
TEST_P(Ym2612Tone, PitchAndLevel) {
    const ToneCase& c = GetParam();
    SoundMachine m(c.rate, c.frameRate, c.superHq);
    M::YmSineVoice(1);
    M::YmOperator(1, 3, 0x30, static_cast<uint8_t>(c.mulRegister));
    M::YmFrequency(1, c.block, c.fnum);
    M::YmKey(1, 0x8);
    m.RunFrames(2); // past the attack
    const std::vector<int> left = m.RunFrames(static_cast<int>(c.frameRate), 0);
    const std::vector<int> right = m.RunFrames(static_cast<int>(c.frameRate), 1);
    const double hz = NoteHz(c.block, c.fnum, c.mul, c.frameRate == 60 ? kYmClock60 : kYmClock50);
    const double seconds = left.size() / double(c.rate); // the remainder of each frame is dropped
    EXPECT_NEAR(RisingCrossings(left), hz * seconds, 1.5 + hz * 0.001) << c.name;
    EXPECT_NEAR(RisingCrossings(right), hz * seconds, 1.5 + hz * 0.001) << c.name;
    const double rate = c.rate;
    EXPECT_NEAR(ToneAmplitude(left, hz, rate), 8191, 8191 * 0.02) << c.name;
    // 2^28 - 1 shifted down by 15: +8191 and -8192; resampling may round one further down.
    EXPECT_LE(Peak(left), c.superHq ? 8193 : 8192);
    EXPECT_GE(Peak(left), 8000);
}

const ToneCase kToneCases[] = {
    {"a440", 44100, 60, false, 4, 1083, 1, 1},
    {"mul2_an_octave_up", 44100, 60, false, 3, 1083, 2, 2},
    {"mul0_an_octave_down", 44100, 60, false, 5, 1083, 0, 0.5},
    {"top_note", 44100, 60, false, 7, 2047, 1, 1},
    {"low_rate", 11025, 60, false, 4, 1083, 1, 1},
    {"pal", 22050, 50, false, 4, 1083, 1, 1},
    {"super_hq", 44100, 60, true, 4, 1083, 1, 1},
    {"super_hq_pal", 44100, 50, true, 5, 700, 3, 3},
};
INSTANTIATE_TEST_SUITE_P(Notes, Ym2612Tone, testing::ValuesIn(kToneCases), TaloCaseNames::CaseName());

// The level of a held note by total level and sustain level.
TEST(Ym2612Envelope, TotalAndSustainLevelsInDecibels) {
    struct Case {
        uint8_t tl, sl;
    };
    for (const Case c : {Case{0, 0}, Case{32, 0}, Case{8, 0}, Case{0, 4}, Case{16, 2}, Case{100, 0}}) {
        SoundMachine m;
        M::YmSineVoice(0);
        M::YmOperator(0, 3, 0x40, c.tl);
        M::YmOperator(0, 3, 0x60, 0x1F); // fast decay to the sustain level
        M::YmOperator(0, 3, 0x80, static_cast<uint8_t>(c.sl << 4 | 0x0F));
        M::YmFrequency(0, 4, 1083);
        M::YmKey(0, 0x8);
        m.RunFrames(3);
        // 0.75 dB per total-level step (plus a quarter step per four), 3 dB per sustain step.
        const double db = (c.tl * 32 + c.tl / 4) * 3.0 / 128.0 + c.sl * 3.0;
        const double expected = 8191 * std::pow(10.0, -db / 20.0);
        const std::vector<int> s = m.RunFrames(6);
        EXPECT_NEAR(ToneAmplitude(s, NoteHz(4, 1083), 44100), expected, expected * 0.02 + 2)
            << int(c.tl) << " " << int(c.sl);
    }
}

TEST(Ym2612Keys, KeyOnAndOffTakeEffectAtTheirLine) {
    SoundMachine m;
    M::YmSineVoice(4);
    M::YmFrequency(4, 5, 1083);
    M::At(131, 486);
    M::YmKey(4, 0x8);
    M::At(150, 486);
    M::YmKey(4, 0x0);
    const std::vector<int> s = m.RunFrames(1);
    const uint32_t on = Ym2612LineSamples[131], off = Ym2612LineSamples[150];
    for (uint32_t i = 0; i < on; ++i)
        ASSERT_EQ(s[i], 0) << i;
    EXPECT_GT(Peak(std::vector<int>(s.begin() + on, s.begin() + on + 30)), 4000);
    EXPECT_GT(Peak(std::vector<int>(s.begin() + off - 50, s.begin() + off)), 8000);
    EXPECT_LT(Peak(std::vector<int>(s.begin() + off + 100, s.begin() + off + 150)), 500); // released
    for (uint32_t i = off + 200; i < 735; ++i)
        ASSERT_EQ(s[i], 0) << i;
    EXPECT_EQ(Ym2612Operators[4 * 4 + 3].EnvelopeState, kYm2612Finished);
}

// A channel whose operators have all ended is skipped; keyed on again in the middle of a later frame it
// starts exactly as it did the first time (attack from silence, phase and feedback from 0), sample for
// sample, and nothing is heard while it was skipped.
TEST(Ym2612Keys, ASilentChannelKeyedOnMidFrameStartsAfresh) {
    SoundMachine m;
    M::YmSineVoice(2, 3, 0); // S4(S3(S2(S1))) with S1's feedback
    for (int slot = 0; slot < 3; ++slot)
        M::YmOperator(2, slot, 0x40, static_cast<uint8_t>(0x10 + 4 * slot));
    M::YmChannel(2, 0xB0, 0x28); // feedback 5, algorithm 0
    M::YmFrequency(2, 4, 700);
    M::At(0, 486);
    M::YmKey(2, 0xF);
    M::At(100, 486);
    M::YmKey(2, 0x0);
    const std::vector<int> first = m.RunFrames(1);
    for (int slot = 0; slot < 4; ++slot)
        ASSERT_EQ(Ym2612Operators[2 * 4 + slot].EnvelopeState, kYm2612Finished) << slot;
    M::At(131, 486);
    M::YmKey(2, 0xF);
    const std::vector<int> second = m.RunFrames(1);
    const uint32_t on = Ym2612LineSamples[131], length = Ym2612LineSamples[100];
    for (uint32_t i = 0; i < on; ++i)
        ASSERT_EQ(second[i], 0) << i;
    EXPECT_GT(Peak(std::vector<int>(first.begin(), first.begin() + length)), 1000);
    for (uint32_t i = 0; i < length; ++i)
        ASSERT_EQ(second[on + i], first[i]) << i;
}

// The envelope runs in the phase loop's pass over a stretch in which it keeps its state, and through
// the attenuation buffer over one in which it changes state: a note through attack, decay, sustain and
// release renders the same samples whether the frame is one stretch or cut into stretches of a few
// lines (each register 0x28 write with channel bits 3 catches up and does nothing else).
TEST(Ym2612Envelope, StretchLengthsDoNotChangeTheNote) {
    const auto note = [](bool cut) {
        SoundMachine m;
        M::YmSineVoice(1, 3, 4); // S2(S1) + S4(S3), every operator sounding
        for (int slot = 0; slot < 4; ++slot) {
            M::YmOperator(1, slot, 0x40, static_cast<uint8_t>(4 * slot));
            M::YmOperator(1, slot, 0x50, static_cast<uint8_t>(0x40 | (0x10 + slot))); // key scale 1
            M::YmOperator(1, slot, 0x60, static_cast<uint8_t>(0x06 + slot));
            M::YmOperator(1, slot, 0x70, 0x03);
            M::YmOperator(1, slot, 0x80, static_cast<uint8_t>(0x25 + 0x10 * slot));
        }
        M::YmChannel(1, 0xB0, 0x1C); // feedback 3, algorithm 4
        M::YmFrequency(1, 4, 900);
        M::At(10, 486);
        M::YmKey(1, 0xF);
        std::vector<int> out;
        for (int frame = 0; frame < 4; ++frame) {
            if (frame == 2) {
                M::At(120, 486);
                M::YmKey(1, 0x0);
            }
            for (int line = cut ? 3 : 262; line < 262; line += 3) {
                if ((frame == 0 && line <= 10) || (frame == 2 && line <= 120)) continue;
                M::At(line, 200);
                M::Ym(0, 0x28, 0x03);
            }
            const std::vector<int> f = m.RunFrames(1);
            out.insert(out.end(), f.begin(), f.end());
        }
        return out;
    };
    const std::vector<int> whole = note(false), cut = note(true);
    ASSERT_EQ(whole.size(), cut.size());
    EXPECT_GT(Peak(whole), 1000);
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_EQ(cut[i], whole[i]) << i;
}

TEST(Ym2612Keys, KeyOnInDecayDoesNotRetrigger) {
    SoundMachine m;
    M::YmSineVoice(0);
    M::YmOperator(0, 3, 0x80, 0x5F); // decay rate 0 toward 15 dB: it stays in decay
    M::YmFrequency(0, 4, 1000);
    M::YmKey(0, 0x8);
    m.RunFrames(1);
    const Ym2612Operator& op = Ym2612Operators[3];
    ASSERT_EQ(op.EnvelopeState, kYm2612Decay);
    const uint32_t phase = op.Phase;
    M::YmKey(0, 0x8);
    EXPECT_EQ(op.Phase, phase);
    EXPECT_EQ(op.EnvelopeState, kYm2612Decay);
}

TEST(Ym2612Keys, KeyOffThenOnResumesTheAttackFromTheReachedLevel) {
    SoundMachine m;
    M::YmSineVoice(0);
    M::YmOperator(0, 3, 0x80, 0x05); // slow release
    M::YmFrequency(0, 4, 1000);
    M::YmKey(0, 0x8);
    m.RunFrames(1);
    M::YmKey(0, 0x0);
    m.RunFrames(1);
    const Ym2612Operator& op = Ym2612Operators[3];
    ASSERT_EQ(op.EnvelopeState, kYm2612Release);
    const uint32_t level = op.EnvelopeCounter >> 20;
    ASSERT_GT(level, 0u);
    ASSERT_LT(level, 4095u);
    M::YmKey(0, 0x8);
    EXPECT_EQ(op.EnvelopeState, kYm2612Attack);
    EXPECT_EQ(op.Phase, 0u);
    EXPECT_EQ(op.EnvelopeCounter, Ym2612AttackInverse[level]);
    EXPECT_GE(Ym2612AttackCurve[op.EnvelopeCounter >> 20], level); // not louder than it was
    EXPECT_GT(op.EnvelopeCounter, 0u);
}

TEST(Ym2612Keys, KeyOffDuringTheAttackReleasesFromTheAttenuationReached) {
    SoundMachine m;
    M::YmSineVoice(0);
    M::YmOperator(0, 3, 0x50, 0x08); // slow attack
    M::YmFrequency(0, 4, 1000);
    M::YmKey(0, 0x8);
    m.RunFrames(1);
    Ym2612Operator& op = Ym2612Operators[3];
    ASSERT_EQ(op.EnvelopeState, kYm2612Attack);
    const uint32_t reached = Ym2612AttackCurve[op.EnvelopeCounter >> 20];
    M::YmKey(0, 0x0);
    EXPECT_EQ(op.EnvelopeState, kYm2612Release);
    EXPECT_EQ(op.EnvelopeCounter, reached << 20);
}

TEST(Ym2612Envelope, ZeroAttackRateGoesSilentIntoSustain) {
    SoundMachine m;
    M::YmSineVoice(0);
    M::YmOperator(0, 3, 0x50, 0x00); // AR 0, KS 0: rate 0
    M::YmFrequency(0, 4, 1000);
    M::YmKey(0, 0x8);
    const std::vector<int> s = m.RunFrames(1);
    EXPECT_EQ(Peak(s), 0);
    Ym2612Operator& op = Ym2612Operators[3];
    EXPECT_EQ(op.EnvelopeState, kYm2612Sustain);
    EXPECT_EQ(op.EnvelopeCounter, 0xFFFFFFFFu);
    M::YmOperator(0, 3, 0x50, 0x1F);
    M::YmKey(0, 0x8); // still keyed: nothing
    EXPECT_EQ(op.EnvelopeState, kYm2612Sustain);
    M::YmKey(0, 0x0);
    M::YmKey(0, 0x8);
    EXPECT_EQ(op.EnvelopeState, kYm2612Attack);
    EXPECT_GT(Peak(m.RunFrames(1)), 8000);
}

TEST(Ym2612Envelope, SecondDecayRateZeroHoldsOnlyWithoutKeyScale) {
    struct Case {
        uint8_t ks;
        int block;
        bool holds;
    };
    for (const Case c : {Case{0, 7, true}, Case{3, 7, false}, Case{1, 1, true}}) {
        SoundMachine m;
        M::YmSineVoice(0);
        M::YmOperator(0, 3, 0x50, static_cast<uint8_t>(c.ks << 6 | 0x1F));
        M::YmOperator(0, 3, 0x60, 0x1F);
        M::YmOperator(0, 3, 0x80, 0x2F); // sustain at 6 dB
        M::YmFrequency(0, c.block, 1500);
        M::YmKey(0, 0x8);
        m.RunFrames(2);
        const Ym2612Operator& op = Ym2612Operators[3];
        ASSERT_EQ(op.EnvelopeState, kYm2612Sustain);
        const uint32_t before = op.EnvelopeCounter;
        m.RunFrames(1);
        EXPECT_EQ(op.EnvelopeCounter == before, c.holds) << int(c.ks) << " " << c.block;
    }
}

TEST(Ym2612Channels, PanZeroFreezesTheChannel) {
    SoundMachine m;
    M::YmSineVoice(2);
    M::YmFrequency(2, 4, 1083);
    M::YmKey(2, 0x8);
    m.RunFrames(1);
    M::YmChannel(2, 0xB4, 0x00);
    const Ym2612Operator before = Ym2612Operators[2 * 4 + 3];
    EXPECT_EQ(Peak(m.RunFrames(3)), 0);
    EXPECT_EQ(Ym2612Operators[2 * 4 + 3].Phase, before.Phase);
    EXPECT_EQ(Ym2612Operators[2 * 4 + 3].EnvelopeCounter, before.EnvelopeCounter);
    M::YmChannel(2, 0xB4, 0x80); // left only: the note continues
    const std::vector<int> left = m.RunFrames(1, 0);
    EXPECT_GT(Peak(left), 8000);
    EXPECT_EQ(SoundMixBuffer[1], 0);
    EXPECT_EQ(Peak(m.RunFrames(1, 1)), 0);
}

TEST(Ym2612Channels, DacSilencesChannelSix) {
    SoundMachine m;
    M::YmSineVoice(5);
    M::YmFrequency(5, 4, 1083);
    M::YmKey(5, 0x8);
    EXPECT_GT(Peak(m.RunFrames(1)), 8000);
    M::Ym(0, 0x2B, 0x80);
    const uint32_t phase = Ym2612Operators[5 * 4 + 3].Phase;
    EXPECT_EQ(Peak(m.RunFrames(2)), 0);
    EXPECT_EQ(Ym2612Operators[5 * 4 + 3].Phase, phase);
}

// Which operators reach the output in each algorithm: each keyed alone at full level.
TEST(Ym2612Channels, CarriersOfEachAlgorithm) {
    static const int kCarriers[8] = {0x8, 0x8, 0x8, 0x8, 0xA, 0xE, 0xE, 0xF}; // bit n: S(n + 1)
    for (int algorithm = 0; algorithm < 8; ++algorithm)
        for (int slot = 0; slot < 4; ++slot) {
            SoundMachine m;
            M::YmSineVoice(0, slot, algorithm);
            M::YmFrequency(0, 4, 1083);
            M::YmKey(0, 1 << slot);
            const bool heard = Peak(m.RunFrames(2)) > 8000;
            EXPECT_EQ(heard, (kCarriers[algorithm] >> slot & 1) != 0) << algorithm << " S" << slot + 1;
        }
}

// A modulator at full level changes the carrier's waveform: energy leaves the fundamental.
TEST(Ym2612Channels, ModulatorsAndFeedbackAddHarmonics) {
    struct Case {
        const char* name;
        int algorithm, keys, feedback;
    };
    for (const Case c :
         {Case{"s3_into_s4", 0, 0xC, 0}, Case{"s1_feedback", 7, 0x1, 6}, Case{"s1_into_s2", 4, 0x3, 0}}) {
        SoundMachine m;
        M::YmSineVoice(0, 0, c.algorithm);
        for (int slot = 0; slot < 4; ++slot)
            M::YmOperator(0, slot, 0x40, (c.keys >> slot & 1) ? 0 : 0x7F);
        M::YmChannel(0, 0xB0, static_cast<uint8_t>(c.feedback << 3 | c.algorithm));
        M::YmFrequency(0, 4, 1083);
        M::YmKey(0, c.keys);
        m.RunFrames(2);
        const std::vector<int> s = m.RunFrames(6);
        const double f = NoteHz(4, 1083);
        EXPECT_LT(ToneAmplitude(s, f, 44100), 6000) << c.name;
        EXPECT_GT(ToneAmplitude(s, 2 * f, 44100) + ToneAmplitude(s, 3 * f, 44100), 1500) << c.name;
        EXPECT_EQ(RisingCrossings(s) > 0, true);
    }
}

TEST(Ym2612Channels, ChannelThreeSpecialModeGivesEachOperatorItsFrequency) {
    SoundMachine m;
    M::YmFrequency(2, 4, 1000); // S4
    M::Ym(0, 0xAD, 4 << 3 | 1);
    M::Ym(0, 0xA9, 0x00); // S1: 0x100
    M::Ym(0, 0xAE, 4 << 3 | 2);
    M::Ym(0, 0xAA, 0x00); // S2: 0x200
    M::Ym(0, 0xAC, 4 << 3 | 3);
    M::Ym(0, 0xA8, 0x00); // S3: 0x300
    for (int slot = 0; slot < 4; ++slot)
        M::YmOperator(2, slot, 0x30, 0x01);
    M::Ym(0, 0x27, 0x40);
    m.RunFrames(1);
    const uint32_t unit = Ym2612FnumSteps[0x100] >> 3;
    EXPECT_EQ(Ym2612Operators[8].PhaseIncrement, unit);
    EXPECT_EQ(Ym2612Operators[9].PhaseIncrement, Ym2612FnumSteps[0x200] >> 3);
    EXPECT_EQ(Ym2612Operators[10].PhaseIncrement, Ym2612FnumSteps[0x300] >> 3);
    EXPECT_EQ(Ym2612Operators[11].PhaseIncrement, Ym2612FnumSteps[1000] >> 3);
    M::Ym(0, 0x27, 0x80); // CSM: the same frequencies, and nothing keyed on
    m.RunFrames(1);
    EXPECT_EQ(Ym2612Operators[9].PhaseIncrement, Ym2612FnumSteps[0x200] >> 3);
    EXPECT_EQ(Ym2612Operators[8].EnvelopeState, kYm2612Off);
    M::Ym(0, 0x27, 0x00);
    m.RunFrames(1);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(Ym2612Operators[8 + slot].PhaseIncrement, Ym2612FnumSteps[1000] >> 3) << slot;
}

TEST(Ym2612Channels, DetuneAndMultiple) {
    SoundMachine m;
    M::YmFrequency(0, 0, 3);
    M::YmOperator(0, 0, 0x30, 0x70); // DT 7 (negative), MUL 0 on a tiny F-number: the step wraps
    M::YmOperator(0, 1, 0x30, 0x00); // MUL 0 halves
    M::YmOperator(0, 2, 0x30, 0x0F); // MUL 15
    m.RunFrames(1);
    const uint32_t base = Ym2612FnumSteps[3];
    const uint32_t negative = base + static_cast<uint32_t>(Ym2612DetuneSteps[7 << 7 | 0]);
    EXPECT_LT(uint64_t{base}, static_cast<uint64_t>(-int64_t{Ym2612DetuneSteps[7 << 7]})); // it wraps
    EXPECT_EQ(Ym2612Operators[0].PhaseIncrement, (negative >> 1) >> 7);
    EXPECT_EQ(Ym2612Operators[1].PhaseIncrement, (base >> 1) >> 7);
    EXPECT_EQ(Ym2612Operators[2].PhaseIncrement, (base * 15) >> 7);
    M::YmFrequency(0, 0, 0); // F-number 0 and a negative detune wrap around
    m.RunFrames(1);
    const uint32_t wrapped = static_cast<uint32_t>(Ym2612DetuneSteps[7 << 7]);
    EXPECT_EQ(Ym2612Operators[0].PhaseIncrement, (wrapped >> 1) >> 7);
    EXPECT_GT(Ym2612Operators[0].PhaseIncrement, 1u << 23);
}

TEST(Ym2612Keys, KeyRegisterWithChannelThreeOrSevenCatchesUpOnly) {
    SoundMachine m;
    M::YmSineVoice(0);
    M::At(100, 0);
    M::Ym(0, 0x28, 0xF3);
    EXPECT_EQ(Ym2612SamplesDone, int32_t(Ym2612LineSamples[100]));
    M::At(150, 0);
    M::Ym(0, 0x28, 0xF7);
    EXPECT_EQ(Ym2612SamplesDone, int32_t(Ym2612LineSamples[150]));
    for (const Ym2612Operator& op : Ym2612Operators)
        EXPECT_EQ(op.EnvelopeState, kYm2612Off);
    EXPECT_EQ(Ym2612Registers[0x28], 0xF7);
}

TEST(Ym2612Mix, SixFullChannelsSaturateAndOverdriveDoubles) {
    for (bool overdrive : {false, true}) {
        SoundMachine m(44100, 60, false, overdrive);
        for (int ch = 0; ch < 6; ++ch) {
            M::YmSineVoice(ch);
            M::YmFrequency(ch, 4, 1083);
        }
        M::YmKey(0, 0x8);
        const std::vector<int> one = m.RunFrames(2);
        EXPECT_EQ(Peak(one), overdrive ? 16384 : 8192);
        for (int ch = 1; ch < 6; ++ch)
            M::YmKey(ch, 0x8);
        m.RunFrames(1);
        const std::vector<int> all = m.RunFrames(4);
        EXPECT_EQ(Peak(all), 32767) << overdrive;
        int atLimit = 0;
        for (int v : all)
            atLimit += (v == 32767 || v == -32767);
        EXPECT_GT(atLimit, 100);
    }
}

TEST(Ym2612Mix, RendersSilenceWithoutACompleteTableSet) {
    SoundMachine m;
    M::YmSineVoice(0);
    M::YmFrequency(0, 4, 1083);
    M::YmKey(0, 0x8);
    int32_t* table = Ym2612AttenuationTable;
    Ym2612AttenuationTable = nullptr; // as after a failed build
    std::fill(std::begin(SoundMixBuffer), std::end(SoundMixBuffer), int16_t{123});
    EXPECT_EQ(Peak(m.RunFrames(1)), 0);
    Ym2612AttenuationTable = table;
    EXPECT_GT(Peak(m.RunFrames(1)), 8000);
}

// Every value in every register of both parts, with keys and frames in between: no table is read
// outside its bounds (the sanitizer build checks) and the output stays within the mix limits.
TEST(Ym2612Mix, AnyRegisterValuesStayInsideTheTables) {
    for (uint32_t rate : {11025u, 44100u}) {
        SoundMachine m(rate, rate == 11025 ? 50 : 60, rate == 44100);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        for (int part = 0; part < 2; ++part)
            for (int reg = 0x21; reg < 0x100; ++reg)
                M::Ym(part, static_cast<uint8_t>(reg), 0xFF);
        for (int ch = 0; ch < 6; ++ch)
            M::YmKey(ch, 0xF);
        m.RunFrames(2);
        for (int frame = 0; frame < 40; ++frame) {
            for (int w = 0; w < 400; ++w) {
                M::At(static_cast<int>(next() % 263), static_cast<int>(next() % 488));
                M::Ym(static_cast<int>(next() & 1), static_cast<uint8_t>(0x22 + next() % 0x95),
                      static_cast<uint8_t>(next()));
                if (w % 20 == 0) M::Ym(0, 0x28, static_cast<uint8_t>(next()));
                if (w % 50 == 0) Ym2612ReadStatus();
            }
            for (int v : m.RunFrames(1))
                ASSERT_LE(v < 0 ? -v : v, 32767);
        }
    }
}

} // namespace
