// The sound output: segment sizes for every rate and frame rate, the checked write, start and stop.
#include <gtest/gtest.h>

#include "common/host_services.h"
#include "common/shared_state.h"
#include "host/audio_output.h"
#include "platform_fake.h"

namespace {

// Samples per frame are whole numbers: at 60 frames, half of 735 is 367.5 and the row holds 367. A
// sample takes four bytes, so 183 samples make a segment of 732.
struct SegmentCase {
    uint8_t rate;
    int frameRate;
    int samplesPerFrame;
    uint32_t segmentBytes;
};
const SegmentCase kSegmentCases[] = {
    {0, 60, 183, 732}, {1, 60, 367, 1468}, {2, 60, 735, 2940},
    {0, 50, 220, 880}, {1, 50, 441, 1764}, {2, 50, 882, 3528},
};

class AudioOutputTest : public testing::Test {
  protected:
    HostFixture host;
};

TEST_F(AudioOutputTest, SegmentsHoldOneFrameAndTheBufferEight) {
    for (const SegmentCase& c : kSegmentCases) {
        CurrentWaveFormat = c.rate;
        FrameRate = c.frameRate;
        // Each row reopens the output so that the sizes come from its own settings. Opening does
        // not start the sound, so SoundStopped is 1.
        AudioClose();
        AudioOpen();
        EXPECT_EQ(SamplesPerFrame, c.samplesPerFrame) << int(c.rate) << " " << c.frameRate;
        EXPECT_EQ(AudioSegmentBytes(), c.segmentBytes);
        EXPECT_EQ(FakePlatform.AudioBytes, 8 * c.segmentBytes);
        EXPECT_EQ(SoundStopped, 1);
    }
}

// The globals themselves are corrected, not only the opened device: index 7 comes down to 2, and
// frame rate 0 becomes 60, giving 44100 / 60 = 735.
TEST_F(AudioOutputTest, ARateIndexOrFrameRateOutOfRangeIsKeptInRange) {
    CurrentWaveFormat = 7;
    FrameRate = 0;
    AudioClose();
    AudioOpen();
    EXPECT_EQ(CurrentWaveFormat, 2);
    EXPECT_EQ(FrameRate, 60);
    EXPECT_EQ(FakePlatform.AudioRate, 44100);
    EXPECT_EQ(SamplesPerFrame, 735);
}

// The ring is 8 * 2940 = 23520 bytes. Write cursor 1000 gives 1000 - 1470, which wraps to 23050,
// inside segment 7 (20580 to 23519). At p = 2940 segment 1 may still be written; at 2941 it is
// held.
struct CheckedCase {
    const char* name;
    uint32_t writeCursor;
    uint8_t segment;
    bool held;
};
// 44100 Hz at 60 frames per second: segments of 2940 bytes, p = write cursor - 1470 (wrapping).
const CheckedCase kCheckedCases[] = {
    {"p_inside_segment_7_holds_it", 1000, 7, true},
    {"p_inside_segment_7_lets_segment_0_be_written", 1000, 0, false},
    {"p_on_the_first_byte_of_a_segment_does_not_hold_it", 2940 + 1470, 1, false},
    {"p_one_byte_into_a_segment_holds_it", 2941 + 1470, 1, true},
};

TEST_F(AudioOutputTest, CheckedWriteHoldsBackOnlyTheSegmentAroundTheWriteCursor) {
    for (const CheckedCase& c : kCheckedCases) {
        CurrentWaveFormat = 2;
        FrameRate = 60;
        AudioClose();
        AudioOpen();
        FakePlatform.WriteOffsets.clear();
        FakePlatform.WriteCursor = c.writeCursor;
        SoundWriteSegment = c.segment;
        AudioWriteSegmentChecked(SoundMixBuffer);
        // Plays the caller's part. A held write has already stepped the index back, so 7 becomes 6
        // and returns to 7 here, and the same segment is tried again.
        SoundWriteSegment = static_cast<uint8_t>((SoundWriteSegment + 1) % 8);
        if (c.held) {
            EXPECT_TRUE(FakePlatform.WriteOffsets.empty()) << c.name;
            EXPECT_EQ(SoundWriteSegment, c.segment) << c.name;
        } else {
            ASSERT_EQ(FakePlatform.WriteOffsets.size(), 1u) << c.name;
            EXPECT_EQ(FakePlatform.WriteOffsets[0], c.segment * 2940u) << c.name;
        }
    }
}

// Unreadable cursors count as a held segment. The index is an unsigned byte, so stepping back from
// 0 gives 255, and (255 + 1) % 8 is 0.
TEST_F(AudioOutputTest, CheckedWriteHoldsBackWhenTheCursorsCannotBeRead) {
    FakePlatform.CursorsFail = true;
    SoundWriteSegment = 0;
    AudioWriteSegmentChecked(SoundMixBuffer);
    EXPECT_EQ(SoundWriteSegment, 255); // the caller's advance brings it back to 0
}

TEST_F(AudioOutputTest, StopSilencesTheBufferAndStartResetsBothIndexes) {
    AudioStart();
    SoundWriteSegment = 3;
    SoundPlaySegment = 6;
    AudioStop();
    EXPECT_EQ(SoundStopped, 1);
    EXPECT_FALSE(FakePlatform.Playing);
    for (uint8_t b : FakePlatform.Ring)
        ASSERT_EQ(b, 0);
    AudioStart();
    EXPECT_EQ(SoundStopped, 0);
    EXPECT_EQ(SoundWriteSegment, 0);
    EXPECT_EQ(SoundPlaySegment, 0);
}

TEST_F(AudioOutputTest, WithoutADeviceStartStillSetsTheIndexesAndTheBufferStaysAbsent) {
    FakePlatform.AudioOpens = false;
    AudioClose();
    AudioOpen();
    EXPECT_FALSE(AudioBufferPresent);
    SoundWriteSegment = 4;
    AudioStart();
    EXPECT_EQ(SoundWriteSegment, 0);
    // Five segment lengths in, so that an index taken from this cursor would differ from the 0
    // left by AudioStart.
    FakePlatform.PlayCursor = 5 * AudioSegmentBytes();
    AudioReadPlaySegment();
    EXPECT_EQ(SoundPlaySegment, 0); // no buffer: the play segment keeps its value
}

} // namespace
