// The on-screen text: glyphs and shadows in the images, the log's scrolling and timer, and the copies
// onto the surface in each render mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/host_services.h"
#include "common/render_settings.h"
#include "common/shared_state.h"
#include "render_support.h"
#include "video/osd.h"

namespace {

constexpr int kTextRowBytes = kOsdTextRowPixels * kOsdMessageWidth;

class OsdTest : public testing::Test {
  protected:
    void SetUp() override {
        OsdClearMessages();
        std::memset(OsdFpsBuffer, 0, sizeof OsdFpsBuffer);
        OsdMessageTimer = 0;
        CurrentMachine = MachineKind::None;
        FPSEnabled = 1;
        CurrentRenderMode = static_cast<uint8_t>(RenderMode::Normal);
    }
    void TearDown() override { CurrentMachine = MachineKind::None; }
    static uint8_t Log(int x, int y) { return OsdMessageBuffer[y * kOsdMessageWidth + x]; }
    // One text row of the log as it would look holding only text.
    static std::vector<uint8_t> Drawn(const char* text) {
        std::vector<uint8_t> row(kTextRowBytes, 0);
        OsdDrawText(text, row.data(), kOsdMessageWidth);
        return row;
    }
    static std::vector<uint8_t> LogRow(int textRow) {
        const uint8_t* p = OsdMessageBuffer + textRow * kTextRowBytes;
        return {p, p + kTextRowBytes};
    }
};

TEST_F(OsdTest, FontKeepsItsTellingRows) {
    struct Telling {
        int code;
        uint8_t rows[8];
    };
    const Telling kTelling[] = {
        {0x20, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0x21, {0x18, 0x3C, 0x3C, 0x3C, 0x18, 0x00, 0x18, 0x00}},
        {0x2D, {0x00, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00}},
        {0x30, {0x38, 0x4C, 0xC6, 0xC6, 0xC6, 0x64, 0x38, 0x00}},
        {0x41, {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
        {0x61, {0x00, 0x00, 0x7E, 0xC6, 0xC6, 0xC6, 0x7E, 0x00}},
        {0x7F, {0x3C, 0x42, 0x99, 0xA1, 0x99, 0x42, 0x3C, 0x00}},
        {0x80, {0x18, 0x18, 0x18, 0x18, 0x7E, 0x3C, 0x18, 0x00}},
    };
    for (const Telling& t : kTelling)
        EXPECT_EQ(0, std::memcmp(OsdFont[t.code - 0x20], t.rows, 8)) << std::hex << t.code;
    const std::string descenders = ",;_gjpqy|";
    for (int code = 0x20; code <= 0x82; ++code) {
        if (code != 0x7F) {
            for (int r = 0; r < 8; ++r)
                EXPECT_EQ(OsdFont[code - 0x20][r] & 1, 0) << std::hex << code;
        }
        if (descenders.find(static_cast<char>(code)) == std::string::npos) {
            EXPECT_EQ(OsdFont[code - 0x20][7], 0) << std::hex << code;
        }
    }
    EXPECT_NE(OsdFont['g' - 0x20][7], 0);
}

TEST_F(OsdTest, GlyphGetsLowerAndRightShadows) {
    OsdPrintFps("-");
    // The glyph's cell is x 32-39; "-" is ink in columns 1-6 of row 3.
    const char* expected[] = {"........", "........", "........", ".1111112", ".3333332",
                              "........", "........", "........", "........"};
    for (int r = 0; r < kOsdTextRowPixels; ++r) {
        std::string row;
        for (int x = 32; x < 40; ++x) {
            const uint8_t v = OsdFpsBuffer[r * kOsdFpsWidth + x];
            row += v ? static_cast<char>('0' + v) : '.';
        }
        EXPECT_EQ(row, expected[r]) << "row " << r;
    }
    for (int r = 0; r < kOsdTextRowPixels; ++r)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(OsdFpsBuffer[r * kOsdFpsWidth + x], 0);
}

TEST_F(OsdTest, MessageIsRightAlignedInTheNewestRow) {
    OsdPrintMessage("Hard Reset");
    EXPECT_EQ(OsdMessageTimer, 180);
    int minX = 999, maxX = -1, inkTop = 99, inkBottom = -1, shadowTop = 99, shadowBottom = -1;
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < kOsdMessageWidth; ++x) {
            const uint8_t v = Log(x, y);
            if (!v) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            if (v == kOsdInk) inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
            if (v == kOsdLowerShadow)
                shadowTop = std::min(shadowTop, y), shadowBottom = std::max(shadowBottom, y);
        }
    EXPECT_GE(minX, 224);
    EXPECT_LE(maxX, 303);
    EXPECT_EQ(Log(224, 36), kOsdInk); // "H" starts in the cell's first column
    EXPECT_EQ(inkTop, 36);
    EXPECT_LE(inkBottom, 43);
    EXPECT_EQ(shadowTop, 37);
    EXPECT_EQ(shadowBottom, 43); // no descender in the text: the last glyph row is empty
}

TEST_F(OsdTest, TextIsCutToItsRowAndOddCodesShowAsDash) {
    const std::string forty(40, 'W');
    EXPECT_EQ(Drawn(forty.c_str()), Drawn(forty.substr(0, 38).c_str()));
    EXPECT_EQ(Drawn(forty.c_str())[0], kOsdInk); // "W" from x 0
    EXPECT_EQ(Drawn("\xE9"), Drawn("-"));
    EXPECT_EQ(Drawn("\x1F"), Drawn("-"));
    EXPECT_NE(Drawn("\x82"), Drawn("-"));
    EXPECT_EQ(Drawn(""), std::vector<uint8_t>(kTextRowBytes, 0));
    OsdPrintFps("60.0");
    for (int r = 0; r < kOsdTextRowPixels; ++r)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(OsdFpsBuffer[r * kOsdFpsWidth + x], 0);
    EXPECT_EQ(OsdFpsBuffer[2 * kOsdFpsWidth + 8], kOsdInk); // the "6" starts at x 8
    OsdPrintFps("1234567");
    std::vector<uint8_t> five(kOsdTextRowPixels * kOsdFpsWidth, 0);
    OsdDrawText("12345", five.data(), kOsdFpsWidth);
    EXPECT_EQ(0, std::memcmp(five.data(), OsdFpsBuffer, five.size()));
}

TEST_F(OsdTest, SixMessagesLeaveTheLastFiveNewestAtTheBottom) {
    OsdInstallMessageHook();
    for (int i = 1; i <= 6; ++i)
        ShowMessage("Message %d", i);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(LogRow(row), Drawn(("Message " + std::to_string(row + 2)).c_str())) << row;
    HostMessages.Show = nullptr;
}

TEST_F(OsdTest, LogShowsOnHundredSeventyNinePresentedFrames) {
    TestSurface surface(320, 240);
    OsdPrintMessage("X");
    int shown = 0;
    for (int frame = 0; frame < 200; ++frame) {
        surface.Fill(kUntouched);
        OsdDrawOverlay();
        bool any = false;
        for (int y = 187; y < 232; ++y)
            for (int x = 4; x < 308; ++x)
                any |= surface.At(x, y) != kUntouched;
        shown += any;
        if (frame < 179) {
            ASSERT_TRUE(any) << frame;
        }
    }
    EXPECT_EQ(shown, 179);
    EXPECT_EQ(OsdMessageTimer, 0);
    EXPECT_EQ(LogRow(4), std::vector<uint8_t>(kTextRowBytes, 0));
}

TEST_F(OsdTest, SinglePlacementPutsImagesAtTheirCorners) {
    TestSurface surface(320, 240);
    CurrentMachine = MachineKind::Genesis;
    OsdPrintFps("8");     // "8" ink at cell column 1, row 0 of the box: x 16 + 32 + 1
    OsdPrintMessage("W"); // "W" ink at column 0 of row 0 of the newest text row
    OsdDrawOverlay();
    EXPECT_EQ(surface.At(16 + 33, 223), 0xFFFF);
    EXPECT_EQ(surface.At(4 + 296, 187 + 36), 0xFFFF);
    EXPECT_EQ(surface.At(4 + 296, 187 + 36 + 7), 0); // lower shadow below the "W"
    EXPECT_TRUE(surface.OutsideUntouched());
    // No machine: the log still shows, the box does not.
    CurrentMachine = MachineKind::None;
    surface.Fill(kUntouched);
    OsdDrawOverlay();
    EXPECT_EQ(surface.At(16 + 33, 223), kUntouched);
    EXPECT_EQ(surface.At(4 + 296, 187 + 36), 0xFFFF);
}

TEST_F(OsdTest, LogIsDrawnOverTheBox) {
    TestSurface surface(320, 240);
    CurrentMachine = MachineKind::Genesis;
    OsdPrintFps("8"); // at x 48-55: ink at 49-52 of row 223, its right shadow at 53
    OsdPrintMessage("W");
    OsdDrawOverlay();
    EXPECT_EQ(surface.At(49, 223), 0xFFFF); // the log's clear pixels leave the box
    EXPECT_EQ(surface.At(53, 223), 0);
    OsdPrintMessage(std::string(38, '#').c_str());
    OsdDrawOverlay();
    EXPECT_EQ(surface.At(53, 223), 0xFFFF); // the log's ink over the box's shadow
}

TEST_F(OsdTest, WideModesDoubleThePixelsAndTvWritesEvenRowsOnly) {
    TestSurface surface(640, 480);
    CurrentMachine = MachineKind::Genesis;
    std::string text;
    for (int i = 0; i < 21; ++i)
        text += "#|";  // "|" reaches the last glyph row, its shadow the text row's last pixel row
    text[37] = '\x7F'; // the one glyph with ink in the cell's last column
    for (int i = 0; i < 5; ++i)
        OsdPrintMessage(text.c_str());
    OsdPrintFps("#");
    struct Mode {
        RenderMode mode;
        bool oddRows;
    };
    for (const Mode m :
         {Mode{RenderMode::Double, true}, Mode{RenderMode::Tv, false}, Mode{RenderMode::Scanlines, false}}) {
        CurrentRenderMode = static_cast<uint8_t>(m.mode);
        surface.Fill(kUntouched);
        OsdDrawOverlay();
        int top = 480, bottom = -1, left = 640, right = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if (surface.At(x, y) == kUntouched) continue;
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
                if (y & 1) {
                    ASSERT_TRUE(m.oddRows) << y;
                }
            }
        EXPECT_EQ(top, 374);
        EXPECT_EQ(bottom, m.oddRows ? 463 : 462);
        EXPECT_EQ(left, 8);
        EXPECT_EQ(right, 615);
        // Each image pixel is two surface pixels wide: ink of image x 0 at surface x 8 and 9.
        EXPECT_EQ(surface.At(8, 374 + 2 * 9 * 4 + 4), surface.At(9, 374 + 2 * 9 * 4 + 4));
        EXPECT_TRUE(surface.OutsideUntouched());
    }
}

} // namespace
