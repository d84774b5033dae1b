// The Sega CD drive lights and the open-tray picture in each render mode.
#include <gtest/gtest.h>

#include <cstring>

#include "common/disc_links.h"
#include "common/disc_shared.h"
#include "common/render_settings.h"
#include "common/shared_state.h"
#include "render_support.h"
#include "video/osd_cd.h"

namespace {

// The drawing code takes its input from globals, so each test sets the lights, mode and format
// there, draws onto a TestSurface and checks single pixels. SetUp starts from reset links, format
// 0 and an all-zero tray picture; TearDown puts the lights, mode and format back to 0 so that
// later tests do not inherit them.
class OsdCdTest : public testing::Test {
  protected:
    void SetUp() override {
        DiscLinksReset();
        DisplayFormat = 0;
        std::memset(CdTrayPicture, 0, sizeof CdTrayPicture);
    }
    void TearDown() override {
        DiscMachineLinks.SubRegisters[0] = 0;
        CurrentRenderMode = 0;
        DisplayFormat = 0;
    }
    // Bit 0 lights red and bit 1 green, so 3 lights both.
    void Lights(uint8_t bits) { DiscMachineLinks.SubRegisters[0] = bits; }
};

TEST_F(OsdCdTest, NormalModeLightsAreFiveByFiveSquares) {
    TestSurface s(320, 240);
    CurrentRenderMode = 0;
    Lights(2); // green on, red off
    OsdDrawCdLeds();
    // The two squares touch: green covers x 4-8, red x 9-13. An unlit light is still painted, at a
    // quarter of its level: red 0x3800 is 7 of 31 against 28 in 0xE000, green 0x01C0 is 14 of 63
    // against 56 in 0x0700.
    for (int y = 226; y <= 230; ++y)
        for (int x = 4; x <= 13; ++x)
            EXPECT_EQ(s.At(x, y), x <= 8 ? 0x0700 : 0x3800) << x << "," << y;
    EXPECT_EQ(s.At(3, 226), kUntouched);
    EXPECT_EQ(s.At(14, 226), kUntouched);
    EXPECT_EQ(s.At(4, 225), kUntouched);
    EXPECT_EQ(s.At(4, 231), kUntouched);
    // Drawn over the first result without a refill, so each light must overwrite its earlier
    // shade.
    Lights(1);
    OsdDrawCdLeds();
    EXPECT_EQ(s.At(4, 226), 0x01C0);
    EXPECT_EQ(s.At(9, 226), 0xE000);
    EXPECT_TRUE(s.OutsideUntouched());
}

TEST_F(OsdCdTest, DoubleAndScanlineLightsLeaveTheirCorners) {
    for (uint8_t mode : {1, 2, 3}) {
        TestSurface s(640, 480);
        CurrentRenderMode = mode;
        Lights(3);
        OsdDrawCdLeds();
        const bool evenOnly = mode != 1;
        for (int y = 452; y <= 461; ++y) {
            const bool drawn = !evenOnly || (y % 2 == 0);
            // Modes 2 and 3 write even rows only, so their last drawn row is 460, and the corners
            // are left out there instead of on 461.
            const bool edge = y == 452 || y == 461 || (evenOnly && y == 460);
            for (int x = 8; x <= 27; ++x) {
                const int col = (x - 8) % 10;
                const bool corner = edge && (col == 0 || col == 9);
                const uint16_t want = (!drawn || corner) ? kUntouched : (x <= 17 ? 0x0700 : 0xE000);
                EXPECT_EQ(s.At(x, y), want) << int(mode) << ": " << x << "," << y;
            }
        }
        EXPECT_EQ(s.At(7, 454), kUntouched);
        EXPECT_EQ(s.At(28, 454), kUntouched);
    }
}

TEST_F(OsdCdTest, TrayGreysAndPlaces) {
    // The grey is 31 minus the low five bits: 0 gives white, 31 black, 16 gives 15, and 32 wraps
    // to white. Green's lowest bit stays clear, hence 0xFFDF.
    CdTrayPicture[0] = 0;
    CdTrayPicture[1] = 31;
    CdTrayPicture[2] = 32;
    CdTrayPicture[3] = 16;
    CdTrayPicture[2 * 96] = 31; // picture row 2
    CdTrayPicture[34 * 96 + 95] = 31;
    struct Case {
        uint8_t mode;
        int width, height, left, top, rowStep;
    };
    for (const Case& c : {Case{0, 320, 240, 4, 185, 1}, Case{1, 640, 480, 12, 408, 1},
                          Case{2, 640, 480, 12, 408, 2}, Case{3, 640, 480, 12, 408, 2}}) {
        TestSurface s(c.width, c.height);
        CurrentRenderMode = c.mode;
        OsdDrawTrayPicture();
        EXPECT_EQ(s.At(c.left, c.top), 0xFFDF) << int(c.mode);
        EXPECT_EQ(s.At(c.left + 1, c.top), 0x0000);
        EXPECT_EQ(s.At(c.left + 2, c.top), 0xFFDF);
        EXPECT_EQ(s.At(c.left + 3, c.top), (15 << 11) | (15 << 6) | 15);
        EXPECT_EQ(s.At(c.left, c.top + 2), 0x0000); // picture row 2 on surface row top + 2
        EXPECT_EQ(s.At(c.left - 1, c.top), kUntouched);
        EXPECT_EQ(s.At(c.left + 96, c.top), kUntouched);
        // With a step of 2 the odd picture rows are skipped, not squeezed in, and row 34 is
        // dropped too; with a step of 1 all 35 rows appear.
        if (c.rowStep == 2) {
            EXPECT_EQ(s.At(c.left, c.top + 1), kUntouched);
            EXPECT_EQ(s.At(c.left, c.top + 32), 0xFFDF);
            EXPECT_EQ(s.At(c.left, c.top + 34), kUntouched); // 17 rows: 0, 2, ... 32
        } else {
            EXPECT_EQ(s.At(c.left + 95, c.top + 34), 0x0000);
            EXPECT_EQ(s.At(c.left, c.top + 35), kUntouched);
        }
        EXPECT_TRUE(s.OutsideUntouched());
    }
}

TEST_F(OsdCdTest, OtherModesDrawNothingAndRgb555KeepsTheColours) {
    TestSurface s(640, 480);
    CurrentRenderMode = 4;
    Lights(3);
    OsdDrawCdLeds();
    OsdDrawTrayPicture();
    EXPECT_EQ(s.At(8, 452), kUntouched);
    EXPECT_EQ(s.At(12, 408), kUntouched);
    EXPECT_EQ(s.At(4, 226), kUntouched);

    // The lights are still 3 and the tray picture is still all zero, which draws as white.
    CurrentRenderMode = 1;
    DisplayFormat = 1;
    OsdDrawCdLeds();
    OsdDrawTrayPicture();
    EXPECT_EQ(s.At(9, 453), 0x0380);                       // green 56 of 63 becomes 28 of 31
    EXPECT_EQ(s.At(18, 453), 0x7000);                      // red keeps its 5 bits
    EXPECT_EQ(s.At(12, 408), (31 << 10) | (31 << 5) | 31); // white stays white
}

} // namespace
