// A 68000 program plays a tone on the PSG or on the YM2612; the headless runner writes the frames' sound
// as a WAV file, and the tone's frequency and level are read back from that file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

struct Wav {
    int channels = 0, bits = 0, rate = 0;
    std::vector<int16_t> samples;
};

uint32_t Le(const std::vector<uint8_t>& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(d.at(at + i)) << (8 * i);
    return v;
}

Wav ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), {});
    Wav w;
    if (d.size() < 44 || std::string(d.begin(), d.begin() + 4) != "RIFF") return w;
    w.channels = static_cast<int>(Le(d, 22, 2));
    w.rate = static_cast<int>(Le(d, 24, 4));
    w.bits = static_cast<int>(Le(d, 34, 2));
    const uint32_t bytes = Le(d, 40, 4);
    for (size_t i = 44; i + 1 < d.size() && i < 44 + bytes; i += 2) {
        w.samples.push_back(static_cast<int16_t>(Le(d, i, 2)));
    }
    return w;
}

struct ToneCase {
    const char* name;
    uint8_t chip; // 0 PSG, 1 YM2612
    int rate;
    int minPeak, maxPeak;
};
const ToneCase kTones[] = {
    // The PSG's full volume enters the mix at 2815; the single YM2612 operator well above it.
    {"psg_44100", 0, 44100, 2800, 2830},
    {"psg_22050", 0, 22050, 2800, 2830},
    {"ym2612_44100", 1, 44100, 4000, 32767},
};

class ToneWav : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneWav, FrequencyAndLevel) {
    const ToneCase& c = GetParam();
    std::ifstream in(std::string(TALO_PROGRAM_DIR) + "/tone.bin", std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(image.size() < 0x202) << "the assembled test program is missing";
    image[0x200] = static_cast<char>(c.chip);
    const std::string base = testing::TempDir() + "talo_tone_" + c.name + "_" + std::to_string(getpid());
    std::ofstream(base + ".bin", std::ios::binary)
        .write(image.data(), static_cast<std::streamsize>(image.size()));
    const std::string command = std::string(TALO_HEADLESS) + " " + base + ".bin --frames 40 --rate " +
                                std::to_string(c.rate) + " --wav " + base + ".wav";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Wav wav = ReadWav(base + ".wav");
    std::remove((base + ".bin").c_str());
    std::remove((base + ".wav").c_str());
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.bits, 16);
    ASSERT_EQ(wav.rate, c.rate);
    const size_t frameSamples = static_cast<size_t>(c.rate / 60);
    ASSERT_EQ(wav.samples.size(), 40 * frameSamples * 2);

    // Half a second of the left channel after the first five frames.
    std::vector<int> left;
    for (size_t i = 5 * frameSamples; i < 5 * frameSamples + static_cast<size_t>(c.rate / 2); ++i) {
        left.push_back(wav.samples[2 * i]);
    }
    double mean = 0;
    for (int s : left)
        mean += s;
    mean /= static_cast<double>(left.size());
    int rising = 0, peak = 0;
    for (size_t i = 1; i < left.size(); ++i) {
        if (left[i - 1] <= mean && left[i] > mean) ++rising;
        peak = std::max(peak, std::abs(left[i]));
    }
    EXPECT_NEAR(rising * 2, 440, 3) << "tone frequency in Hz";
    EXPECT_GE(peak, c.minPeak);
    EXPECT_LE(peak, c.maxPeak);
    // Both sides carry the tone.
    EXPECT_EQ(wav.samples[2 * 5 * frameSamples], wav.samples[2 * 5 * frameSamples + 1]);
}
INSTANTIATE_TEST_SUITE_P(Chips, ToneWav, testing::ValuesIn(kTones), TaloCaseNames::CaseName());

} // namespace
