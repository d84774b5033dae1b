// The stamp unit: busy time and interrupt, the walk along each trace line, the stamp map with and
// without repeat, flip and rotation, the image buffer's cell layout, priority modes, and register values
// that point past the end of Word RAM.
#include <cstring>

#include "cpu68k/m68k.h"
#include "scd_fixture_support.h"
#include "segacd/scd_machine.h"

namespace {

constexpr uint32_t kMap = 0x1000, kTrace = 0x2000, kBuffer = 0x3000;

class StampTest : public ScdMachineTest {
  protected:
    void SetUp() override {
        ScdMachineTest::SetUp();
        PowerUpBare();
        uint8_t* r = GateArraySubRegisters;
        r[0x33] = 0x02;
        r[0x59] = 0;
        SetWord(0x5A, kMap / 4);
        r[0x5D] = 3; // four cells high: columns of 128 bytes
        SetWord(0x5E, kBuffer / 4);
        r[0x61] = 0;
        // Stamp 1: each pixel holds its column within the stamp (column 0 holds 0).
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                SetStampPixel(1, 16, x, y, static_cast<uint8_t>(x));
        // Stamp 2: each pixel holds 1 + its row modulo 15 (never 0).
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                SetStampPixel(2, 16, x, y, static_cast<uint8_t>(1 + y % 15));
    }
    static void SetWord(uint32_t reg, uint16_t v) {
        GateArraySubRegisters[reg] = static_cast<uint8_t>(v >> 8);
        GateArraySubRegisters[reg + 1] = static_cast<uint8_t>(v);
    }
    static void Put16(uint32_t at, uint16_t v) {
        WordRam2M[at] = static_cast<uint8_t>(v >> 8);
        WordRam2M[at + 1] = static_cast<uint8_t>(v);
    }
    static void SetStampPixel(uint32_t n, uint32_t size, uint32_t x, uint32_t y, uint8_t v) {
        uint8_t& b = WordRam2M[n * 128 + y * 4 + (x / 8) * (size == 16 ? 64 : 128) + (x & 7) / 2];
        b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>((b & 0x0F) | v << 4);
    }
    static void SetMapEntry(uint32_t column, uint32_t row, uint16_t entry, uint32_t perRow = 16) {
        Put16(kMap + (row * perRow + column) * 2, entry);
    }
    // Trace line n: start in pixels (eighths in the table), step in 1/2048 pixel.
    static void SetTrace(uint32_t n, uint16_t x8, uint16_t y8, uint16_t dx, uint16_t dy) {
        Put16(kTrace + n * 8, x8);
        Put16(kTrace + n * 8 + 2, y8);
        Put16(kTrace + n * 8 + 4, dx);
        Put16(kTrace + n * 8 + 6, dy);
    }
    static void Render(uint32_t h, uint32_t v) {
        SetWord(0x62, static_cast<uint16_t>(h));
        GateArraySubRegisters[0x65] = static_cast<uint8_t>(v);
        SetWord(0x66, kTrace / 4);
        StampRender();
    }
    // Buffer pixel x of line y (no Y offset), with columns of columnLength bytes.
    static uint8_t Pixel(uint32_t x, uint32_t y, uint32_t columnLength = 128) {
        const uint8_t b = WordRam2M[kBuffer + (x / 8) * columnLength + y * 4 + (x & 7) / 2];
        return (x & 1) ? (b & 0xF) : (b >> 4);
    }
};

TEST_F(StampTest, BusyTimeAndInterrupt) {
    SetMapEntry(0, 0, 1);
    Render(16, 8);
    EXPECT_EQ(StampCountdown, 1u);
    EXPECT_EQ(M68kSubCpu.Context.PendingInterrupts & 0x02, 0);
    ScdLineTick();
    EXPECT_EQ(M68kSubCpu.Context.PendingInterrupts & 0x02, 0x02);
    EXPECT_EQ(GateArraySubRegisters[0x65], 0);

    M68kSubCpu.Context.PendingInterrupts = 0;
    Render(8, 8);
    EXPECT_EQ(M68kSubCpu.Context.PendingInterrupts & 0x02, 0x02) << "L = 0: at once";
    EXPECT_EQ(GateArraySubRegisters[0x65], 8);
    EXPECT_EQ(StampCountdown, 0u);

    Put16(kBuffer, 0x1234);
    Render(0, 8);
    EXPECT_EQ(GateArraySubRegisters[0x65], 0) << "no operation with level 1 pending";
    EXPECT_EQ(WordRam2M[kBuffer], 0x12) << "nothing drawn";
    M68kSubCpu.Context.PendingInterrupts = 0;
    Render(16, 0);
    EXPECT_EQ(StampCountdown, 0u);
}

TEST_F(StampTest, TraceWalksRightAndLeft) {
    SetMapEntry(0, 0, 1);
    SetTrace(0, 8 * 8, 0, 0x0800, 0);
    SetTrace(1, 8 * 8, 0, 0xF800, 0);
    Render(8, 2);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Pixel(i, 0), 8 + i) << i;
        EXPECT_EQ(Pixel(i, 1), 8 - i) << i;
    }
}

TEST_F(StampTest, OutsideTheMapWithAndWithoutRepeat) {
    SetMapEntry(0, 0, 2);
    SetTrace(0, 256 * 8, 3 * 8, 0x0800, 0); // x = 256: one past the 256-pixel map
    SetTrace(1, 0xFFF8, 3 * 8, 0x0800, 0);  // x = -1 + ...: a negative position
    std::memset(WordRam2M + kBuffer, 0xFF, 0x100);
    Render(2, 2);
    EXPECT_EQ(Pixel(0, 0), 0) << "priority mode 0 writes the empty pixel";
    EXPECT_EQ(Pixel(1, 0), 0);
    EXPECT_EQ(Pixel(0, 1), 0) << "x = 8191: outside";
    EXPECT_EQ(Pixel(1, 1), 4) << "x = 0 on the next pixel: stamp 2 row 3";
    GateArraySubRegisters[0x59] = 1; // repeat
    Render(2, 2);
    EXPECT_EQ(Pixel(0, 0), 4) << "x = 256 wraps to 0";
    EXPECT_EQ(Pixel(0, 1), 0) << "x = 8191 wraps into the last stamp column, which holds the empty stamp";
    EXPECT_EQ(Pixel(1, 1), 4);
}

TEST_F(StampTest, EmptyStampFlipAndRotation) {
    SetMapEntry(0, 0, 0xE000);        // number 0 with flip and rotation 3
    SetMapEntry(1, 0, 1 | (1 << 13)); // stamp 1, rotation 1
    SetMapEntry(2, 0, 1 | 0x8000);    // stamp 1, flipped
    SetMapEntry(3, 0, 1 | (2 << 13)); // stamp 1, rotation 2
    SetTrace(0, 0, 0, 0x0800, 0);
    SetTrace(1, 16 * 8, 0, 0x0800, 0);
    SetTrace(2, 32 * 8, 0, 0x0800, 0);
    SetTrace(3, 48 * 8, 5 * 8, 0x0800, 0);
    std::memset(WordRam2M + kBuffer, 0xFF, 0x200);
    Render(2, 4);
    EXPECT_EQ(Pixel(0, 0), 0);
    // Rotation 1: picture (sx, sy) shows stamp pixel (15 - sy, sx): (0, 0) is (15, 0), whose value is 15.
    EXPECT_EQ(Pixel(0, 1), 15);
    EXPECT_EQ(Pixel(1, 1), 15) << "(1, 0) is (15, 1)";
    EXPECT_EQ(Pixel(0, 2), 15) << "flip: column 0 shows column 15";
    EXPECT_EQ(Pixel(1, 2), 14);
    EXPECT_EQ(Pixel(0, 3), 15) << "rotation 2: (0, 5) shows (15, 10)";
}

TEST_F(StampTest, XOffsetAndColumns) {
    SetMapEntry(0, 0, 1);
    GateArraySubRegisters[0x61] = 5;
    SetTrace(0, 1 * 8, 0, 0x0800, 0);
    Render(6, 1);
    EXPECT_EQ(Pixel(5, 0), 1);
    EXPECT_EQ(Pixel(6, 0), 2);
    EXPECT_EQ(Pixel(7, 0), 3);
    EXPECT_EQ(Pixel(8, 0), 4) << "the fourth pixel starts the next cell column";
    EXPECT_EQ(Pixel(10, 0), 6);
    EXPECT_EQ(Pixel(11, 0), 0);
    EXPECT_EQ(Pixel(4, 0), 0);
}

TEST_F(StampTest, OneCellHighBufferContinuesInTheNextColumn) {
    SetMapEntry(0, 0, 2);
    GateArraySubRegisters[0x5D] = 0; // columns of 32 bytes
    for (uint32_t n = 0; n < 16; ++n)
        SetTrace(n, 0, static_cast<uint16_t>(n * 8), 0x0800, 0);
    Render(1, 16);
    for (uint32_t n = 0; n < 16; ++n) {
        const uint32_t at = kBuffer + n * 4; // lines 8-15 land in the next column's first cell
        EXPECT_EQ(WordRam2M[at] >> 4, 1 + n % 15) << n;
    }
}

TEST_F(StampTest, PriorityModes) {
    SetMapEntry(0, 0, 1); // pixel value = column: column 0 gives 0
    SetTrace(0, 0, 0, 0x0800, 0);
    struct PriorityCase {
        uint8_t mode, stored;
        uint8_t pixel0, pixel1; // after drawing 0 over pixel 0 and 1 over pixel 1
    };
    for (const PriorityCase& c :
         {PriorityCase{0, 7, 0, 1}, PriorityCase{1, 7, 7, 7}, PriorityCase{1, 0, 0, 1},
          PriorityCase{2, 7, 7, 1}, PriorityCase{3, 7, 7, 1}}) {
        GateArraySubRegisters[3] = static_cast<uint8_t>(c.mode << 3);
        WordRam2M[kBuffer] = static_cast<uint8_t>(c.stored * 0x11);
        Render(2, 1);
        EXPECT_EQ(Pixel(0, 0), c.pixel0) << int(c.mode);
        EXPECT_EQ(Pixel(1, 0), c.pixel1) << int(c.mode);
    }
}

TEST_F(StampTest, LargeMapBaseMask) {
    GateArraySubRegisters[0x59] = 4; // 4096 map, 16x16 stamps
    SetWord(0x5A, 0xFFFF);           // only bit 15 counts: the map at 0x20000
    Put16(0x20000, 2);
    SetTrace(0, 0, 0, 0x0800, 0);
    Render(1, 1);
    EXPECT_EQ(Pixel(0, 0), 1);
    SetWord(0x5A, 0x7FFF); // the map at 0
    Put16(0, 1);
    Render(2, 1);
    EXPECT_EQ(Pixel(1, 0), 1);
}

TEST_F(StampTest, RegistersPointingPastWordRamStayInside) {
    // The highest trace and buffer bases, the largest stamp numbers of 32x32 stamps and the longest
    // operation: every address wraps within Word RAM (the sanitizer watches the edges).
    GateArraySubRegisters[0x59] = 3;
    SetWord(0x5A, 0xFFFF);
    GateArraySubRegisters[0x5D] = 0x1F;
    SetWord(0x5E, 0xFFFF);
    GateArraySubRegisters[0x61] = 0x3F;
    for (uint32_t i = 0; i < kWordRam2MBytes; i += 2)
        Put16(i, 0xF7FF);
    SetWord(0x62, 511);
    GateArraySubRegisters[0x65] = 255;
    SetWord(0x66, 0xFFFF);
    StampRender();
    EXPECT_EQ(StampCountdown, (511u * 255) >> 7);
}

} // namespace
