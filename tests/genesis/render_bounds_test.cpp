// The line renderers stay inside their records: whatever the scroll values, plane sizes, bases, window
// and sprite positions, a drawn line writes only its own record's head word and pixels and the working
// record's pixels, never another record's head and never outside LineBuffer (the sanitizer build checks
// the latter; LineBuffer's last record is working storage of the last line of an interlaced frame).
#include <cstddef>
#include <random>

#include "tests/case_names.h"
#include "tests/genesis/render_fixture.h"

namespace {

// Failures name the case.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

constexpr uint8_t kSentinel = 0xA5;

class BoundsTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        std::memset(LineBuffer, kSentinel, sizeof LineBuffer);
    }

    // Records `record` to `record` + drawn - 1 were drawn (their head word and pixels may change) and
    // the record after them was working storage (its pixels may change). Everything else is untouched.
    static void ExpectOnlyDrawnRecordsChanged(int record, int drawn, const std::string& what) {
        static const std::vector<uint8_t> untouched(sizeof(LineRecord), kSentinel);
        for (int i = 0; i < kLineBufferRecords; ++i) {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&LineBuffer[i]);
            const bool isDrawn = i >= record && i < record + drawn;
            const bool isWorking = i == record + drawn;
            // Drawn records keep head bytes 4-31, the working record its whole head, all others
            // everything.
            const size_t from = isDrawn ? 4 : 0;
            const size_t to = (isDrawn || isWorking) ? offsetof(LineRecord, Pixels) : sizeof(LineRecord);
            ASSERT_EQ(std::memcmp(bytes + from, untouched.data(), to - from), 0)
                << what << ": record " << i
                << (isDrawn     ? " (drawn)"
                    : isWorking ? " (working)"
                                : "");
        }
    }
    // A drawn pixel's colour is 0 only together with palette 0.
    static void ExpectValidPixels(int record, int width, const std::string& what) {
        for (int x = 0; x < width; ++x) {
            const uint8_t p = LineBuffer[record].Pixels[x];
            ASSERT_TRUE((p & 0x0F) != 0 || (p & 0x30) == 0) << what << ": pixel " << x << " = " << int(p);
        }
    }
};

// Every cell of both planes and the window opaque, so that a pixel drawn past either end of the line
// would show in the neighbouring bytes.
struct EdgeCase {
    const char* name;
    bool cells40, twoCell;
};

const EdgeCase kEdgeCases[] = {
    {"h40_screen", true, false},
    {"h40_two_cell", true, true},
    {"h32_screen", false, false},
    {"h32_two_cell", false, true},
};

class PlaneEdgeTest : public BoundsTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(PlaneEdgeTest, PartlyVisibleEdgeCellsStayInsideTheLine) {
    const EdgeCase& c = GetParam();
    if (!c.cells40) SetRegister(12, 0x00);
    if (c.twoCell) SetRegister(11, 0x04);
    SolidPattern(1, 7);
    SolidPattern(2, 9);
    FillPlane(kPlaneA, [](unsigned, unsigned) { return Name(1, 3, true); });
    FillPlane(kPlaneB, [](unsigned, unsigned) { return Name(2, 2); });
    const int width = c.cells40 ? 320 : 256;
    for (uint16_t h = 0; h < 16; ++h) {
        SetHScroll(0, h, static_cast<uint16_t>(15 - h));
        std::memset(LineBuffer, kSentinel, sizeof LineBuffer);
        const std::string what = "h " + std::to_string(h);
        Render(0, 5);
        ExpectOnlyDrawnRecordsChanged(5, 1, what);
        EXPECT_EQ(Pixels(LineBuffer[5], 0, width), Run(width, 0xB7)) << what;
        // The last line of the buffer: its working record is LineBuffer's last one.
        std::memset(LineBuffer, kSentinel, sizeof LineBuffer);
        Render(0, kLineBufferRecords - 2);
        ExpectOnlyDrawnRecordsChanged(kLineBufferRecords - 2, 1, what + " at the end");
    }
}
INSTANTIATE_TEST_SUITE_P(Bounds, PlaneEdgeTest, testing::ValuesIn(kEdgeCases), TaloCaseNames::CaseName());

TEST_F(BoundsTest, TheLastLineOfA240LineInterlacedFrameEndsAtTheLastRecord) {
    VdpPortState.Status |= kVdpStatusPal;
    SetRegister(1, 0x4C);
    SetRegister(12, 0x87);
    VdpLatchFrame();
    ASSERT_EQ(VdpRenderParams.DisplayHeight, 240);
    SolidPattern(1, 7, true);
    FillPlane(kPlaneA, [](unsigned, unsigned) { return Name(1); });
    SetHScroll(0, 3, 3);
    SetSprite(0, 316, 256 + 2 * 239 - 128, 4, 1, Name(1), 0); // right edge of the frame's last line
    for (int line = 0; line < 240; ++line) {
        VdpRenderParams.RenderLine = line;
        VdpRenderLine();
        VdpEndLine();
    }
    EXPECT_EQ(LineBufferCursor, 480);
    for (int i = 0; i < 480; ++i)
        ASSERT_EQ(LineBuffer[i].Head, 40u) << i;
    EXPECT_EQ(Pixels(LineBuffer[479], 312, 8), Run(8, 7));
    const uint8_t* lastHead = reinterpret_cast<const uint8_t*>(&LineBuffer[480]);
    EXPECT_EQ(std::vector<uint8_t>(lastHead, lastHead + 32), Run(32, kSentinel));
}

TEST_F(BoundsTest, CursorsPastTheBufferWriteNothing) {
    SolidPattern(1, 7);
    FillPlane(kPlaneB, [](unsigned, unsigned) { return Name(1); });
    // No working record after the last one: the line is not drawn.
    Render(0, kLineBufferRecords - 1);
    EXPECT_EQ(LineBuffer[kLineBufferRecords - 1].Head, 0xA5A5A5A5u);
    Draw(0, kLineBufferRecords);
    Draw(0, -1);
    // Border lines near the end write up to the last record only; palette records past the frame's
    // 240 are not touched.
    LineBufferCursor = kLineBufferRecords - 3;
    LinePaletteCursor = kFrameLines - 2;
    LinePaletteChanges[kFrameLines - 1][0] = 0x02000000;
    VdpWriteBorderLines();
    EXPECT_EQ(LineBuffer[kLineBufferRecords - 1].Head, 0u);
    EXPECT_EQ(LinePaletteChanges[kFrameLines - 1][0], 0u);
    // Interlaced, the second field of a line at the second-to-last record has no working record.
    SetRegister(12, 0x87);
    VdpLatchFrame();
    std::memset(LineBuffer, kSentinel, sizeof LineBuffer);
    SetRegister(1, 0x04);
    Render(0, kLineBufferRecords - 1); // blanking the last record, not the one after it
    EXPECT_EQ(LineBuffer[kLineBufferRecords - 1].Head, 40u);
    SetRegister(1, 0x44);
    VdpRenderParams.DisplayState = 0;
    std::memset(LineBuffer, kSentinel, sizeof LineBuffer);
    Render(0, kLineBufferRecords - 2);
    ExpectOnlyDrawnRecordsChanged(kLineBufferRecords - 2, 1, "interlaced at the end");
    EXPECT_EQ(LineBuffer[kLineBufferRecords - 2].Head, 40u);
}

// Random VRAM and VSRAM (names, scroll tables, sprite lists with any links, positions and patterns)
// under every scroll mode, a range of plane sizes, bases up to the top of VRAM, windows on every side,
// both widths, shadow/highlight, the left-column blank and interlace mode 2.
TEST_F(BoundsTest, RandomPicturesStayInTheirRecords) {
    std::mt19937 rng(12345);
    const uint8_t planeSizes[] = {0x00, 0x01, 0x02, 0x03, 0x11, 0x21, 0x30, 0x33};
    const uint8_t windows[][2] = {{0x00, 0x00}, {0x9F, 0x00}, {0x85, 0x8A}, {0x1F, 0x1F}, {0x80, 0x9F}};
    int config = 0;
    for (int interlace = 0; interlace < 2; ++interlace) {
        for (int cells40 = 0; cells40 < 2; ++cells40) {
            for (uint8_t mode = 0; mode < 8; ++mode) {
                for (uint8_t size : planeSizes) {
                    for (const auto& window : windows) {
                        ++config;
                        for (uint32_t a = 0; a < kVramSize; a += 4) {
                            const uint32_t w = rng();
                            std::memcpy(&Vram[a], &w, 4);
                        }
                        for (uint8_t& b : Vsram)
                            b = static_cast<uint8_t>(rng());
                        // Half the pictures put every base at the top of VRAM.
                        const bool top = (config & 1) != 0;
                        SetRegister(0, static_cast<uint8_t>(rng() & 0x20));
                        SetRegister(2, top ? 0x38 : static_cast<uint8_t>(rng()));
                        SetRegister(3, top ? 0x3E : static_cast<uint8_t>(rng()));
                        SetRegister(4, top ? 0x07 : static_cast<uint8_t>(rng()));
                        SetRegister(5, top ? 0x7F : static_cast<uint8_t>(rng()));
                        SetRegister(13, top ? 0x3F : static_cast<uint8_t>(rng()));
                        SetRegister(11, mode);
                        SetRegister(12, static_cast<uint8_t>((cells40 ? 0x81 : 0) | (interlace ? 6 : 0) |
                                                             (rng() & 0x08)));
                        SetRegister(16, size);
                        SetRegister(17, window[0]);
                        SetRegister(18, window[1]);
                        VdpLatchFrame();
                        const int drawn = interlace ? 2 : 1;
                        const int line = static_cast<int>(rng() % 224);
                        for (int record : {0, 237, kLineBufferRecords - 1 - drawn}) {
                            std::memset(LineBuffer, kSentinel, sizeof LineBuffer);
                            VdpRenderParams.DisplayState = 0;
                            Render(line, record);
                            const std::string what =
                                "picture " + std::to_string(config) + " record " + std::to_string(record);
                            ExpectOnlyDrawnRecordsChanged(record, drawn, what);
                            for (int f = 0; f < drawn; ++f)
                                ExpectValidPixels(record + f, cells40 ? 320 : 256, what);
                        }
                    }
                }
            }
        }
    }
}

} // namespace
