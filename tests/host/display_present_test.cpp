// Presentation, the idle machine's TV static and the frame-rate text.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "platform_fake.h"

namespace {

class PresentTest : public testing::Test {
  protected:
    HostFixture host;
    void SetUp() override {
        // A noise table of our own, in case the stored archive does not hold one.
        if (!AppStaticNoise) {
            // The table is a global pointer, so the null check makes the fill happen once and
            // later tests reuse it. Neighbouring entries differ, which gives the static many grey
            // levels.
            AppStaticNoise = static_cast<uint8_t*>(std::malloc(kStaticNoiseSize));
            for (uint32_t i = 0; i < kStaticNoiseSize; ++i)
                AppStaticNoise[i] = static_cast<uint8_t>((i * 7919u) >> 3);
        }
    }
    // A row is 640 pixels of 16 bits each, which is the 1280-byte pitch the tests set in
    // DisplaySurface.
    uint16_t Pixel(int x, int y) { return FakePlatform.Surface[static_cast<size_t>(y) * 640 + x]; }
};

TEST_F(PresentTest, TheStaticGeneratorStartsFromOneAndIsNeverReseeded) {
    AppStaticSeed = 1;
    DisplaySurface = {reinterpret_cast<uint8_t*>(FakePlatform.Surface.data()), 1280};
    DisplayFormat = 0;
    CurrentRenderMode = 0;
    IdleDrawStatic();
    // 240 draws of state := state x 214013 + 2531011 from 1.
    uint32_t state = 1;
    for (int i = 0; i < 240; ++i)
        state = state * 214013u + 2531011u;
    EXPECT_EQ(AppStaticSeed, state);
    // The first row starts at noise byte (first draw & 0x3FFF).
    const uint32_t first = ((1u * 214013u + 2531011u) >> 16) & 0x3FFF;
    // 214013 + 2531011 = 2745024, and shifting that right by 16 leaves 41, so the 0x3FFF mask
    // changes nothing here.
    EXPECT_EQ(first, 41u);
    const unsigned level = (AppStaticNoise[first + 1] + AppStaticNoise[first]) >> 4;
    // Two neighbouring noise bytes add up to at most 510, and the shift by 4 makes that a level
    // from 0 to 31. Multiplying by 0x0841 puts the level into the red and blue fields and twice
    // the level into the six-bit green field of a 5-6-5 pixel, without a carry between fields.
    EXPECT_EQ(Pixel(0, 0), level * 0x0841);
    EXPECT_EQ(DisplaySourceRect.Right, 320);
}

TEST_F(PresentTest, TvModeStaticHasDarkerOddRowsAndDoubleModeDoesNot) {
    DisplaySurface = {reinterpret_cast<uint8_t*>(FakePlatform.Surface.data()), 1280};
    DisplayFormat = 1; // 5-5-5
    for (uint8_t mode : {uint8_t{3}, uint8_t{1}}) {
        CurrentRenderMode = mode;
        IdleDrawStatic();
        unsigned maxEven = 0, maxOdd = 0;
        // A 5-5-5 grey is its level times 0x0421, so the division gives back the level from 0 to
        // 31. The brightest level of the even and of the odd rows is kept apart; 15 is half of the
        // full range, rounded down.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                (y & 1 ? maxOdd : maxEven) = std::max(y & 1 ? maxOdd : maxEven, Pixel(x, y) / 0x0421u);
        EXPECT_EQ(DisplaySourceRect.Right, 640);
        if (mode == 3) {
            EXPECT_LE(maxOdd, 15u);
            EXPECT_GT(maxEven, 15u);
        } else {
            EXPECT_GT(maxOdd, 15u);
        }
    }
}

TEST_F(PresentTest, StaticWithManyGreyLevelsReachesTheDisplay) {
    CurrentRenderMode = 0;
    DisplayFormat = 0;
    const int blits = FakePlatform.Blits;
    AppPresentFrame();
    EXPECT_EQ(FakePlatform.Blits, blits + 1);
    std::set<uint16_t> greys;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            greys.insert(Pixel(x, y));
    EXPECT_GE(greys.size(), 16u);
}

TEST_F(PresentTest, ALockFailureDrawsNothingButStillPresents) {
    FakePlatform.LockFails = true;
    const uint32_t seed = AppStaticSeed;
    const int blits = FakePlatform.Blits;
    AppPresentFrame();
    // Drawing advances the seed, so an unchanged seed shows that no static was generated, while
    // the blit count still goes up by one.
    EXPECT_EQ(AppStaticSeed, seed);
    EXPECT_EQ(FakePlatform.Blits, blits + 1);
}

TEST_F(PresentTest, AFullScreenPaintPresentsWithoutFlipping) {
    FullScreen = 1;
    const int blits = FakePlatform.Blits;
    AppWindowProc(AppMessage::Paint, 0, 0);
    EXPECT_EQ(FakePlatform.Blits, blits);
    FullScreen = 0;
    AppWindowProc(AppMessage::Paint, 0, 0);
    EXPECT_EQ(FakePlatform.Blits, blits + 1);
}

TEST_F(PresentTest, FrameRateTextHasOneTruncatedDecimalAndStopsAt999) {
    // 19199 and 19208 lie on either side of the step from 59.9 to 60.0, so the first shows that
    // the decimal is cut off and not rounded up. 400000 runs into the upper limit, and 8 is too
    // small to reach the first decimal.
    const std::pair<uint32_t, const char*> cases[] = {
        {19208, "60.0"}, {400000, "999.0"}, {8, "0.0"}, {19199, "59.9"}};
    for (auto [value, text] : cases) {
        ShowFps(value);
        EXPECT_STREQ(AppFpsText, text) << value;
    }
}

} // namespace
