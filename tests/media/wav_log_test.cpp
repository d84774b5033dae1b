// The WAV log: the header of each output rate, frames read back (by sox too, when it is installed), and
// a log whose file stops taking writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "media/wav_log.h"
#include "tests/media/log_test_support.h"

namespace {

// Records short WAV logs through the WavLog functions and checks the bytes that reach the disk.
// StartAndStop runs the whole cycle of start, frames and stop, then hands back the file, which
// tests compare with samples rebuilt by Frame. The log and the output rate are global state, so
// TearDown stops a log left open, deletes its file and puts the rate back. The last two tests
// cover a log that cannot start and one that fails midway.
class WavLogTest : public testing::Test {
  protected:
    void TearDown() override {
        WavLogStop();
        std::remove(path_.c_str());
        CurrentWaveFormat = 2;
    }
    // Zero frames leave just the 44-byte header. The file is read after the stop, when its size
    // fields are expected to be final.
    std::vector<uint8_t> StartAndStop(int frames, int pairs) {
        EXPECT_EQ(WavLogStart(path_.c_str()), 1);
        for (int f = 0; f < frames; ++f)
            WavLogWriteFrame(Frame(f, pairs).data(), pairs);
        WavLogStop();
        EXPECT_EQ(WavLogFile, nullptr);
        return ReadWholeFile(path_);
    }
    // A frame's samples: a ramp through both signs, left and right apart.
    static std::vector<int16_t> Frame(int frame, int pairs) {
        std::vector<int16_t> s(static_cast<size_t>(pairs) * 2);
        // The modulo keeps the value in 0 to 65535 before the shift, so the cast never overflows.
        // Frame 1 starts at 7919 - 32768 = -24849, and its right sample is 97 higher, so swapped
        // channels or frames show up.
        for (int i = 0; i < pairs * 2; ++i)
            s[i] = static_cast<int16_t>((frame * 7919 + i * 97) % 65536 - 32768);
        return s;
    }
    std::string path_ = TempLogPath("log.wav");
};

TEST_F(WavLogTest, HeaderFollowsTheOutputRateAndEmptyLogHasZeroData) {
    static const struct {
        uint8_t format;
        // Four bytes per pair, two channels of 16 bits: 11025 * 4 = 44100.
        uint32_t rate, bytesPerSecond;
    } kRates[] = {{0, 11025, 44100}, {1, 22050, 88200}, {2, 44100, 176400}};
    for (const auto& r : kRates) {
        CurrentWaveFormat = r.format;
        const std::vector<uint8_t> b = StartAndStop(0, 0);
        ASSERT_EQ(b.size(), 44u);
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
        // The RIFF size leaves out its own 8-byte chunk head: 44 - 8 = 36.
        EXPECT_EQ(Le32At(b, 4), 36u);
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(Le32At(b, 16), 16u);
        EXPECT_EQ(Le16At(b, 20), 1) << "PCM";
        EXPECT_EQ(Le16At(b, 22), 2) << "stereo";
        EXPECT_EQ(Le32At(b, 24), r.rate);
        EXPECT_EQ(Le32At(b, 28), r.bytesPerSecond);
        EXPECT_EQ(Le16At(b, 32), 4);
        EXPECT_EQ(Le16At(b, 34), 16);
        EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
        EXPECT_EQ(Le32At(b, 40), 0u);
    }
}

TEST_F(WavLogTest, FramesAreStoredAsLittleEndianPairs) {
    const std::vector<uint8_t> b = StartAndStop(3, 735);
    // 735 pairs are one frame at 44100 Hz and 60 frames a second, and take 735 * 4 = 2940 bytes.
    ASSERT_EQ(b.size(), 44u + 3 * 2940);
    EXPECT_EQ(Le32At(b, 4), b.size() - 8);
    EXPECT_EQ(Le32At(b, 40), 3u * 2940);
    for (int f = 0; f < 3; ++f) {
        const std::vector<int16_t> expected = Frame(f, 735);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(static_cast<int16_t>(Le16At(b, 44 + f * 2940 + i * 2)), expected[i]) << f << " " << i;
    }
}

TEST_F(WavLogTest, SoxReadsTheSameSamples) {
    CurrentWaveFormat = 1;
    const std::vector<uint8_t> b = StartAndStop(2, 367);
    // Error output joins the samples so that a failure message can be printed below; -V1 keeps
    // mere warnings out, which would spoil the byte comparison.
    const std::string command =
        std::string(TALO_SOX) + " -V1 '" + path_ + "' -t raw -e signed -b 16 -L - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<uint8_t> raw;
    uint8_t chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        raw.insert(raw.end(), chunk, chunk + n);
    EXPECT_EQ(pclose(pipe), 0) << std::string(raw.begin(), raw.end());
    EXPECT_EQ(raw, std::vector<uint8_t>(b.begin() + 44, b.end()));
    const std::string info = std::string(TALO_SOX) + " --i -r '" + path_ + "'";
    pipe = popen(info.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char rate[32] = {};
    ASSERT_NE(std::fgets(rate, sizeof rate, pipe), nullptr);
    pclose(pipe);
    EXPECT_EQ(std::string(rate), "22050\n");
}

TEST_F(WavLogTest, AFileThatCannotBeWrittenOpensNoLog) {
    EXPECT_EQ(WavLogStart("/nonexistent-folder/log.wav"), 0);
    // This device opens normally but refuses written data, so here the header write fails rather
    // than the open.
    EXPECT_EQ(WavLogStart("/dev/full"), 0);
    EXPECT_EQ(WavLogFile, nullptr);
    WavLogWriteFrame(Frame(0, 10).data(), 10); // no log: nothing happens
}

TEST_F(WavLogTest, FailedWriteKeepsTheWholeFramesBeforeIt) {
    ASSERT_EQ(WavLogStart(path_.c_str()), 1);
    {
        // The limit of 6924 bytes falls 1000 bytes into the third frame. Its own scope ends the
        // limit before the file is read back.
        FileSizeLimit limit(44 + 2 * 2940 + 1000);
        for (int f = 0; f < 10 && WavLogFile; ++f)
            WavLogWriteFrame(Frame(f, 735).data(), 735);
    }
    EXPECT_EQ(WavLogFile, nullptr);
    const std::vector<uint8_t> b = ReadWholeFile(path_);
    // The 1000 bytes of the broken frame are gone again, and the header counts the 5880 bytes of
    // the two whole frames.
    ASSERT_EQ(b.size(), 44u + 2 * 2940);
    EXPECT_EQ(Le32At(b, 4), b.size() - 8);
    EXPECT_EQ(Le32At(b, 40), 2u * 2940);
}

} // namespace
