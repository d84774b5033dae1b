// The main loop's batches in both pacing modes, the frame-rate step and the minimised wait.
#include <gtest/gtest.h>

#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "host/audio_output.h"
#include "platform_fake.h"

namespace {

class MainLoopTest : public testing::Test {
  protected:
    HostFixture host;
    void SetUp() override { host.StartFakeMachine(); }
    // Puts the sound device's play cursor into segment n.
    void PlayInSegment(int n) {
        FakePlatform.PlayCursor = static_cast<uint32_t>(n) * AudioSegmentBytes() + 4;
    }
};

TEST_F(MainLoopTest, StandardBatchRunsOneFramePerPlayedSegmentAndShowsTheLast) {
    AudioStart();
    SoundStopped = 0;
    PlayInSegment(2);
    const int blits = FakePlatform.Blits;
    EXPECT_EQ(AppStandardBatch(), 2);
    EXPECT_EQ(FakeMachine.FrameSkips, (std::vector<int>{1, 0}));
    EXPECT_EQ(FakePlatform.Blits, blits + 1);
    EXPECT_EQ(SoundWriteSegment, 2);
    // The play cursor has not moved: no batch.
    EXPECT_EQ(AppStandardBatch(), 0);
}

TEST_F(MainLoopTest, StandardBatchAfterStartWithThePlayCursorInSegmentFiveRunsFiveFrames) {
    ASSERT_EQ(SoundStopped, 1); // the machine's power-up left the buffer stopped
    PlayInSegment(5);
    EXPECT_EQ(AppStandardBatch(), 5);
    EXPECT_EQ(FakeMachine.FrameSkips, (std::vector<int>{1, 1, 1, 1, 0}));
    EXPECT_TRUE(FakePlatform.Playing);
    // Each pass wrote the previous frame's sound into the segment before it advanced.
    EXPECT_EQ(FakePlatform.WriteOffsets.size(), 5u);
    EXPECT_EQ(FakePlatform.WriteOffsets[4], 4 * AudioSegmentBytes());
}

TEST_F(MainLoopTest, AFrameThatSetsSkipRenderItselfIsNotShownAndDoesNotLengthenTheBatch) {
    AudioStart();
    PlayInSegment(1);
    FakeMachine.SetSkipOnFrame = 0;
    const int blits = FakePlatform.Blits;
    EXPECT_EQ(AppStandardBatch(), 1);
    EXPECT_EQ(FakePlatform.Blits, blits);
}

TEST_F(MainLoopTest, AlternateBatchCatchesUpAndCarriesTheRemainder) {
    AlternateTiming = 1;
    FrameRate = 60;
    AppPerfFrequency = 3579545;
    const uint64_t period = 3579545 / 60;
    ASSERT_EQ(period, 59659u);
    // The first batch after the sound started only takes the time.
    FakePlatform.Now = 10'000'000;
    EXPECT_EQ(AppAlternateBatch(), 0);
    EXPECT_EQ(AppPacingStamp, 10'000'000u);
    // Half a period later nothing is due.
    FakePlatform.Now += period / 2;
    EXPECT_EQ(AppAlternateBatch(), 0);
    // 2.5 periods: a catch-up pass and a shown pass; half a period is carried.
    FakePlatform.Now = 10'000'000 + period * 5 / 2;
    EXPECT_EQ(AppAlternateBatch(), 2);
    EXPECT_EQ(FakeMachine.FrameSkips, (std::vector<int>{1, 0}));
    EXPECT_EQ(AppPacingStamp, FakePlatform.Now - (period * 5 / 2 - 2 * period));
}

TEST_F(MainLoopTest, AlternateBatchAfterALongStallRestartsThePacingInsteadOfCatchingUp) {
    AlternateTiming = 1;
    AppPerfFrequency = 3579545;
    FakePlatform.Now = 1'000'000;
    AppAlternateBatch();
    FakePlatform.Now += 3579545 * 10; // ten seconds
    EXPECT_EQ(AppAlternateBatch(), 1);
    EXPECT_EQ(AppPacingStamp, FakePlatform.Now);
}

TEST_F(MainLoopTest, AlternateTimingHoldsBackTheSegmentAroundTheWriteCursor) {
    AlternateTiming = 1;
    AppPerfFrequency = 3579545;
    FakePlatform.Now = 1'000'000;
    AppAlternateBatch();
    SoundWriteSegment = 7;
    FakePlatform.WriteCursor = 1000; // p falls inside segment 7
    FakePlatform.Now += 3579545 / 60;
    EXPECT_EQ(AppAlternateBatch(), 1);
    EXPECT_EQ(SoundWriteSegment, 7);
    EXPECT_TRUE(FakePlatform.WriteOffsets.empty());
}

TEST_F(MainLoopTest, FrameRateStepShowsThirtyFramesInHalfASecondAsSixty) {
    AppPerfFrequency = 3579545;
    FakePlatform.Now = 5000;
    AppFrameRateStep(); // takes the stamp
    AppFramesShown = 30;
    FakePlatform.Now = 5000 + 3579545 / 2;
    AppFrameRateStep();
    EXPECT_STREQ(AppFpsText, "60.0");
    EXPECT_EQ(AppFramesShown, 0u);
}

TEST_F(MainLoopTest, AnAlternateTimingOtherThanZeroOrOneRunsNoFramesButKeepsAnswering) {
    AlternateTiming = 2;
    PlayInSegment(3);
    const int pumps = FakePlatform.Pumps;
    EXPECT_TRUE(AppMainLoopStep());
    EXPECT_TRUE(FakeMachine.FrameSkips.empty());
    EXPECT_EQ(FakePlatform.Pumps, pumps + 1);
    EXPECT_EQ(FakePlatform.IdleWaits, 1); // no frame ran: the loop waited instead of spinning
    EXPECT_EQ(FakePlatform.LastIdleWait, 1000);
}

// With no frame due the loop sleeps until the next one is: in standard timing until the play cursor
// reaches the next segment (a millisecond at least, a frame at most), in alternate timing for what is left
// of the period.
TEST_F(MainLoopTest, WithNoFrameDueTheLoopWaitsUntilTheNextIsDue) {
    AppPerfFrequency = 3'000'000;
    FrameRate = 60;
    AudioStart();
    SoundStopped = 0;
    ASSERT_EQ(AudioSegmentBytes(), 735u * 4); // 44100 Hz
    PlayInSegment(0);                         // one pair in: 734 pairs to play
    EXPECT_TRUE(AppMainLoopStep());
    EXPECT_TRUE(FakeMachine.FrameSkips.empty());
    EXPECT_EQ(FakePlatform.IdleWaits, 1);
    EXPECT_EQ(FakePlatform.LastIdleWait, (734 * 1'000'000 + 44099) / 44100);
    FakePlatform.PlayCursor = AudioSegmentBytes() - 4; // the last pair
    EXPECT_TRUE(AppMainLoopStep());
    EXPECT_EQ(FakePlatform.LastIdleWait, 1000);
    FakePlatform.CursorsFail = true;
    EXPECT_TRUE(AppMainLoopStep());
    EXPECT_EQ(FakePlatform.LastIdleWait, 1'000'000 / 60);
    FakePlatform.CursorsFail = false;

    AlternateTiming = 1;
    FakePlatform.Now = 9'000'000;
    AppPacingStamp = FakePlatform.Now - 50'000 / 4; // a quarter of the 50,000-tick period has gone
    EXPECT_TRUE(AppMainLoopStep());
    EXPECT_EQ(FakePlatform.LastIdleWait, 12'500);
    AppPacingStamp = FakePlatform.Now - 49'999; // 0.33 microseconds left: at least a millisecond
    FakeMachine.FrameSkips.clear();
    EXPECT_TRUE(AppMainLoopStep());
    EXPECT_TRUE(FakeMachine.FrameSkips.empty());
    EXPECT_EQ(FakePlatform.LastIdleWait, 1000);
}

// A step runs the frames that are due, sleeps until the next one is and then pumps the messages, so that
// what came during the sleep reaches the next frame. When the next frame has come due while the frames
// ran, the step does not sleep; minimised, it goes to the minimised wait instead.
TEST_F(MainLoopTest, AStepRunsTheFramesThenSleepsThenPumps) {
    AudioStart();
    SoundStopped = 0;
    PlayInSegment(1);
    FakePlatform.Calls.clear();
    EXPECT_TRUE(AppMainLoopStep());
    EXPECT_EQ(FakePlatform.Calls, "fwp");
    FakeMachine.OnFrame = [] { FakePlatform.PlayCursor += AudioSegmentBytes(); };
    PlayInSegment(2);
    FakePlatform.Calls.clear();
    EXPECT_TRUE(AppMainLoopStep());
    EXPECT_EQ(FakePlatform.Calls, "fp");
    EXPECT_TRUE(AppMainLoopStep()); // the frame that came due
    EXPECT_EQ(FakePlatform.Calls, "fpfp");

    FakeMachine.OnFrame = nullptr;
    AppWindowProc(AppMessage::Size, kAppSizeMinimized, 0);
    PlayInSegment(0); // no frame due once the sound restarts
    PlatformWindow.WaitMessages = [](int) { AppWindowProc(AppMessage::Size, kAppSizeRestored, 0); };
    FakePlatform.Calls.clear();
    EXPECT_TRUE(AppMainLoopStep());
    EXPECT_EQ(FakePlatform.Calls, "p");
}

TEST_F(MainLoopTest, ClosingTheWindowWhileMinimisedEndsTheLoop) {
    AppWindowProc(AppMessage::Size, kAppSizeMinimized, 0);
    EXPECT_EQ(AppMinimized, 1);
    EXPECT_EQ(SoundStopped, 1);
    FakePlatform.DestroyOnWait = true;
    EXPECT_FALSE(AppMainLoopStep());
    EXPECT_GE(FakePlatform.Waits, 1);
    EXPECT_TRUE(AppQuitPosted);
}

TEST_F(MainLoopTest, RestoringAfterTheMinimisedWaitRestartsThePacing) {
    AppFpsStamp = AppPacingStamp = 77;
    AppMinimized = 1;
    PlatformWindow.WaitMessages = [](int) { AppWindowProc(AppMessage::Size, kAppSizeRestored, 0); };
    EXPECT_TRUE(AppMainLoopStep());
    EXPECT_EQ(AppMinimized, 0);
    EXPECT_EQ(AppFpsStamp, 0u);
    EXPECT_EQ(AppPacingStamp, 0u);
}

TEST_F(MainLoopTest, ASignalEndsTheLoopThroughTheWindow) {
    AppRequestQuit();
    EXPECT_FALSE(AppMainLoopStep());
    EXPECT_FALSE(FakePlatform.WindowExists);
}

TEST_F(MainLoopTest, TheTrayBlinkCountsWhileTheTrayIsOpen) {
    DiscStatus = 0x40 | 0x3F;
    AudioStart();
    PlayInSegment(1);
    AppStandardBatch();
    EXPECT_EQ(DiscStatus, 0x40);
    DiscStatus = 0;
}

} // namespace
