// The PSG: register writes, tone pitch and level, noise, volumes, Game Gear stereo and the mix-down.
#include <gtest/gtest.h>

#include "tests/sound/sound_fixture.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

using M = SoundMachine;

// Tone 0 at a period and attenuation.
void Tone0(uint16_t period, uint8_t attenuation) {
    M::Psg({static_cast<uint8_t>(0x80 | (period & 0xF)), static_cast<uint8_t>(period >> 4),
            static_cast<uint8_t>(0x90 | attenuation)});
}

TEST(PsgTables, VolumeAndStepTables) {
    SoundMachine m;
    static const int32_t kVolumes[16] = {5631, 4200, 3338, 2577, 1988, 1521, 1197, 913,
                                         689,  507,  385,  284,  202,  131,  91,   0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(PsgVolumeTable[i], kVolumes[i]) << i;
    EXPECT_EQ(PsgStepTable[0], PsgStepTable[1]);
    for (int n : {1, 9, 100, 0x200, 1023}) {
        // 2^24 phase is one period: the tone is clock / (32 n).
        const double hz = PsgStepTable[n] * 44100.0 / 16777216.0;
        EXPECT_NEAR(hz, kPsgClock60 / (32.0 * n), 0.01) << n;
    }
}

struct PsgToneCase {
    const char* name;
    uint32_t rate, frameRate;
    bool superHq, overdrive;
    uint16_t period;
    int high, low; // the two levels in SoundMixBuffer
};
class PsgTone : public testing::TestWithParam<PsgToneCase> {};

TEST_P(PsgTone, PitchAndLevels) {
    const PsgToneCase& c = GetParam();
    SoundMachine m(c.rate, c.frameRate, c.superHq, c.overdrive);
    Tone0(c.period, 0);
    const std::vector<int> s = m.RunFrames(static_cast<int>(c.frameRate));
    const double hz = (c.frameRate == 60 ? kPsgClock60 : kPsgClock50) / (32.0 * c.period);
    // A frame holds the output rate / FrameRate samples, remainder dropped.
    EXPECT_NEAR(RisingCrossings(s), hz * s.size() / c.rate, 1.5) << c.name;
    int highs = 0, lows = 0;
    for (int v : s) {
        if (v == c.high) ++highs;
        if (v == c.low) ++lows;
    }
    const int edges = c.superHq ? 2 * RisingCrossings(s) : 0; // sub-sample edges fall between levels
    EXPECT_EQ(highs + lows + edges >= int(s.size()), true) << c.name;
    EXPECT_NEAR(highs, lows, s.size() * 0.02 + 2) << c.name;
    const std::vector<int> right = m.RunFrames(1, 1);
    EXPECT_EQ(Peak(right), std::max(c.high, -c.low)) << c.name;
}

const PsgToneCase kPsgTones[] = {
    {"period_200", 44100, 60, false, false, 0x200, 2815, -2816},
    {"overdrive", 44100, 60, false, true, 0x200, 5631, -5631},
    {"period_9", 44100, 60, false, false, 9, 2815, -2816},
    {"low_rate", 11025, 60, false, false, 0x0FE, 2815, -2816},
    {"pal", 22050, 50, false, false, 0x3FF, 2815, -2816},
    {"super_hq", 44100, 60, true, false, 0x200, 2815, -2816},
};
INSTANTIATE_TEST_SUITE_P(Tones, PsgTone, testing::ValuesIn(kPsgTones), TaloCaseNames::CaseName());

TEST(PsgTone, PeriodOfEightOrLessIsAConstantLevel) {
    for (uint16_t period : {0, 1, 8}) {
        SoundMachine m;
        Tone0(period, 0);
        for (int v : m.RunFrames(2))
            ASSERT_EQ(v, 2815) << period;
        EXPECT_EQ(PsgChannelState.Phase[0], 0u);
    }
}

// A full-volume tone's next sample, stepped as the chip steps it: with SoundSuperHQ 32 sub-steps read at
// bit 28, else one step read at bit 23.
int NextToneSample(uint32_t& phase, uint32_t step, bool superHq) {
    const int subSteps = superHq ? 32 : 1;
    const uint32_t bit = superHq ? 0x10000000 : 0x800000;
    const int32_t level = PsgVolumeTable[0] * (65536 / subSteps);
    int32_t sum = 0;
    for (int sub = 0; sub < subSteps; ++sub) {
        phase += step;
        sum += (phase & bit) ? -level : level;
    }
    return sum >> 17;
}

// The tone is rendered in runs of samples of one level: every sample still shows bit 23 of the phase
// after its step (with SoundSuperHQ the sum of its 32 sub-steps by bit 28), also where a step passes
// the bit at once (short periods at the low rate), and a write in the middle of the frame changes the
// pitch from its line on.
TEST(PsgTone, EverySampleFollowsThePhaseBit) {
    for (const bool superHq : {false, true}) {
        for (const uint32_t rate : {44100u, 11025u}) {
            for (const uint16_t period : {uint16_t{9}, uint16_t{0x0FE}, uint16_t{0x3FF}}) {
                SoundMachine m(rate, 60, superHq);
                Tone0(period, 0);
                M::At(131, 100);
                const uint16_t second = static_cast<uint16_t>(period == 9 ? 0x3FF : period / 3);
                M::Psg({static_cast<uint8_t>(0x80 | (second & 0xF)), static_cast<uint8_t>(second >> 4)});
                const std::vector<int> s = m.RunFrames(2);
                uint32_t phase = 0;
                for (size_t i = 0; i < s.size(); ++i) {
                    const uint32_t step = PsgStepTable[i >= PsgLineSamples[131] ? second : period];
                    ASSERT_EQ(s[i], NextToneSample(phase, step, superHq))
                        << superHq << " " << rate << " " << period << " " << i;
                }
            }
        }
    }
}

// A silent tone's phase runs on as an audible one's would: turned up mid-frame, it continues the wave
// it would have drawn from the start.
TEST(PsgTone, ASilentToneKeepsItsPhase) {
    for (const bool superHq : {false, true}) {
        for (const uint16_t period : {uint16_t{9}, uint16_t{0x0FE}, uint16_t{0x3FF}}) {
            SoundMachine m(44100, 60, superHq);
            Tone0(period, 15);
            M::At(131, 100);
            M::Psg({0x90});
            const std::vector<int> s = m.RunFrames(2);
            uint32_t phase = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                const int expected = NextToneSample(phase, PsgStepTable[period], superHq);
                ASSERT_EQ(s[i], i < PsgLineSamples[131] ? 0 : expected)
                    << superHq << " " << period << " " << i;
            }
        }
    }
}

TEST(PsgRegisters, DataBytesReplaceTheWholeRegister) {
    SoundMachine m;
    M::Psg({0x83, 0x3F}); // tone 0: low 3, data 0x3F: period 0x3F3
    EXPECT_EQ(PsgRegisters.ToneHigh[0], 0x3F);
    M::Psg({0x90, 0x3F}); // attenuation 0, then data 0x3F: bits 0-3 give 15
    EXPECT_EQ(PsgRegisters.Registers[1], 0x3F);
    EXPECT_EQ(Peak(m.RunFrames(1)), 0);
    M::Psg({0x90});
    const std::vector<int> s = m.RunFrames(60);
    EXPECT_NEAR(RisingCrossings(s), kPsgClock60 / (32.0 * 0x3F3), 1.5);
    M::Psg({0x8F, 0x7F}); // high data byte 0x7F: only six bits reach the period
    EXPECT_EQ(PsgRegisters.ToneHigh[0], 0x7F);
    EXPECT_NEAR(RisingCrossings(m.RunFrames(60)), kPsgClock60 / (32.0 * 0x3FF), 1.5);
    EXPECT_EQ(VgmLogMailbox.PsgByte, 0x7F);
}

TEST(PsgRegisters, WritesTakeEffectAtTheirLine) {
    SoundMachine m;
    Tone0(0x100, 15);
    M::At(131, 0);
    M::Psg({0x90});
    M::At(200, 0);
    M::Psg({0x9F});
    const std::vector<int> s = m.RunFrames(1);
    for (uint32_t i = 0; i < 735; ++i) {
        const bool on = i >= PsgLineSamples[131] && i < PsgLineSamples[200];
        ASSERT_EQ(s[i] != 0, on) << i;
    }
}

TEST(PsgRegisters, ResetSilencesEverything) {
    SoundMachine m;
    Tone0(0x100, 0);
    M::Psg({0xE4, 0xF0, 0xB0, 0xD0});
    m.RunFrames(1);
    const uint32_t phase = PsgChannelState.Phase[0];
    PsgAccumBuffer[7] = 99;
    PsgReset();
    EXPECT_EQ(PsgAccumBuffer[7], 0);
    EXPECT_EQ(PsgRegisters.Registers[0], 0);
    EXPECT_EQ(PsgRegisters.Registers[6], 0);
    for (int r : {1, 3, 5, 7})
        EXPECT_EQ(PsgRegisters.Registers[r], 15);
    EXPECT_EQ(PsgChannelState.Phase[0], phase);
    EXPECT_EQ(Peak(m.RunFrames(1)), 0);
}

// The shift register as a row of 16 bits, bit 0 first: it shifts toward bit 0, the feedback (bit 0, or
// bit 0 XOR bit 3 for white noise) enters at bit 15, and the output is bit 0.
struct NoiseModel {
    bool bits[16] = {};
    explicit NoiseModel() { bits[15] = true; }
    bool Step(bool white) {
        const bool feedback = white ? (bits[0] != bits[3]) : bits[0];
        for (int i = 0; i < 15; ++i)
            bits[i] = bits[i + 1];
        bits[15] = feedback;
        return bits[0];
    }
};

TEST(PsgNoise, ShiftRegisterSequenceAtTheNoiseRate) {
    for (bool white : {false, true}) {
        SoundMachine m;
        M::Psg({static_cast<uint8_t>(0xE0 | (white ? 4 : 0)), 0xF0}); // rate 0: period 0x10, full volume
        const std::vector<int> s = m.RunFrames(2);
        // The register steps each time the phase passes a multiple of 2^24.
        const uint64_t step = PsgStepTable[0x10];
        NoiseModel model;
        uint64_t steps = 0;
        bool out = false;
        for (size_t i = 0; i < s.size(); ++i) {
            for (; steps < (i + 1) * step >> 24; ++steps)
                out = model.Step(white);
            ASSERT_EQ(s[i], out ? 2815 : 0) << white << " " << i;
        }
    }
}

TEST(PsgNoise, RateThreeFollowsToneTwoEvenAtShortPeriods) {
    auto transitions = [](uint8_t control, uint16_t tone2) {
        SoundMachine m;
        M::Psg({static_cast<uint8_t>(0xC0 | (tone2 & 0xF)), static_cast<uint8_t>(tone2 >> 4), 0xDF});
        M::Psg({static_cast<uint8_t>(0xE0 | control), 0xF0});
        const std::vector<int> s = m.RunFrames(4);
        int count = 0;
        for (size_t i = 1; i < s.size(); ++i)
            count += s[i] != s[i - 1];
        return count;
    };
    EXPECT_EQ(transitions(0x7, 0x10), transitions(0x4, 0x00));      // the same as rate 0
    EXPECT_EQ(transitions(0x7, 0x40), transitions(0x6, 0x00));      // the same as rate 2
    EXPECT_GT(transitions(0x7, 0x005), 2 * transitions(0x4, 0x00)); // no floor at a period of 8
}

TEST(PsgNoise, PeriodicNoisePulsesOncePerSixteenSteps) {
    SoundMachine m;
    M::Psg({0xE0, 0xF0}); // periodic, period 0x10
    const std::vector<int> s = m.RunFrames(60);
    int pulses = 0;
    for (size_t i = 1; i < s.size(); ++i)
        pulses += (s[i] != 0 && s[i - 1] == 0);
    EXPECT_NEAR(pulses, kPsgClock60 / (32.0 * 0x10) / 16.0, 2.0);
    for (int v : s)
        ASSERT_TRUE(v == 0 || v == 2815);
}

TEST(PsgNoise, WritingTheControlRestartsTheShiftRegister) {
    SoundMachine m;
    M::Psg({0xF0, 0xE4});
    m.RunFrames(1);
    ASSERT_NE(PsgChannelState.NoiseShift, 0x8000u);
    M::Psg({0x04}); // the same control again, as a data byte
    EXPECT_EQ(PsgChannelState.NoiseShift, 0x8000u);
    m.RunFrames(1);
    M::Psg({0xE4}); // and as a latch byte
    EXPECT_EQ(PsgChannelState.NoiseShift, 0x8000u);
}

TEST(PsgNoise, SuperHqKeepsTheNoiseRate) {
    SoundMachine m(44100, 60, true);
    M::Psg({0xE0, 0xF0});
    const std::vector<int> s = m.RunFrames(60);
    int pulses = 0;
    for (size_t i = 1; i < s.size(); ++i)
        pulses += (s[i] != 0 && s[i - 1] == 0);
    EXPECT_NEAR(pulses, kPsgClock60 / (32.0 * 0x10) / 16.0, 2.0);
    EXPECT_LE(Peak(s), 2815);
}

TEST(PsgStereo, GameGearRoutesEachChannel) {
    struct Case {
        SmsModel model;
        uint8_t stereo;
        bool left, right;
    };
    static const Case kCases[] = {
        {SmsModel::GameGear, 0x0F, false, true},   {SmsModel::GameGear, 0xF0, true, false},
        {SmsModel::GameGear, 0x00, true, true},    {SmsModel::GameGear, 0x11, true, true},
        {SmsModel::GameGear, 0xEE, false, false}, // channel 0 routed nowhere: both
        {SmsModel::MasterSystem, 0x0F, true, true}};
    for (const auto& c : kCases) {
        SoundMachine m;
        SmsCurrentModel = c.model;
        GameGearStereo = c.stereo;
        Tone0(0x100, 0);
        m.EndFrame();
        const bool nowhere = (c.stereo & 0x11) == 0;
        EXPECT_EQ(SoundMixBuffer[20] != 0, c.left || nowhere) << int(c.stereo);
        EXPECT_EQ(SoundMixBuffer[21] != 0, c.right || nowhere) << int(c.stereo);
        SmsCurrentModel = SmsModel::MasterSystem;
        GameGearStereo = 0xFF;
    }
}

TEST(PsgMix, AddsIntoTheFrameWithSaturation) {
    SoundMachine m(44100, 60, false, true);
    M::Psg({0x80, 0x00, 0x90, 0xA0, 0x00, 0xB0, 0xC0, 0x00, 0xD0}); // three constant tones at full level
    PsgCatchUp();
    FrameLine = FrameLineCount;
    PsgCatchUp();
    std::fill(std::begin(SoundMixBuffer), std::end(SoundMixBuffer), int16_t{20000});
    PsgMixDown();
    EXPECT_EQ(SoundMixBuffer[0], 32767); // 20000 + 3 x 5631
    EXPECT_EQ(SoundMixBuffer[2 * 734 + 1], 32767);
    EXPECT_EQ(SoundMixBuffer[2 * 735], 20000); // beyond the frame untouched
}

} // namespace
