// The VDP's ports: command decoding, data access with auto-increment, status and counter reads,
// register side effects (render parameters and interrupt requests), and safety against any register or
// port value a program can write.
#include "tests/genesis/vdp_fixture.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

struct CommandCase {
    const char* name;
    uint16_t first, second;
    uint8_t accessCode;
    uint32_t address;
};

const CommandCase kCommandCases[] = {
    // name                 first   second  code  address
    {"vram_write_0", 0x4000, 0x0000, 0x01, 0x0000},
    {"vram_write_top", 0x7FFF, 0x0003, 0x01, 0xFFFF},
    {"vram_write_c000", 0x4000, 0x0003, 0x01, 0xC000},
    {"cram_write", 0xC002, 0x0000, 0x03, 0x0002},
    {"vsram_write", 0x4010, 0x0010, 0x05, 0x0010},
    {"vram_read", 0x0020, 0x0000, 0x00, 0x0020},
    {"vsram_read", 0x0004, 0x0010, 0x04, 0x0004},
    {"cram_read", 0x0006, 0x0020, 0x08, 0x0006},
    {"dma_bit_dropped_while_dma_disabled", 0x4000, 0x0080, 0x01, 0x0000},
    {"unused_second_word_bits_ignored", 0x4000, 0xFF70, 0x1D, 0x0000},
};

class CommandTest : public VdpTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTest, DecodesAccessCodeAndAddress) {
    const CommandCase& c = GetParam();
    VdpWritePort(4, c.first);
    EXPECT_EQ(VdpPortState.CommandPending, 1);
    VdpWritePort(4, c.second);
    EXPECT_EQ(VdpPortState.CommandPending, 0);
    EXPECT_EQ(VdpPortState.AccessCode, c.accessCode);
    EXPECT_EQ(VdpPortState.Address, c.address);
}
INSTANTIATE_TEST_SUITE_P(Commands, CommandTest, testing::ValuesIn(kCommandCases), TaloCaseNames::CaseName());

TEST_F(VdpTest, ResetLoadsTheDefaultRegisters) {
    for (int n = 0; n < 24; ++n)
        EXPECT_EQ(VdpRegisters[n], VdpRegisterDefaults[n]) << n;
    EXPECT_EQ(VdpRegisters[1], 0x04);
    EXPECT_EQ(VdpRegisters[12], 0x81);
    EXPECT_EQ(VdpRegisters[15], 0x02);
    EXPECT_EQ(VdpRenderParams.CellsPerLine, 40);
    EXPECT_EQ(VdpRenderParams.DisplayHeight, 224);
    EXPECT_EQ(VdpPortState.Status, 0);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
}

TEST_F(VdpTest, RegisterWriteClearsAccessCodeAndAddressEvenWhenUnchanged) {
    Command(kVdpVramWrite, 0x1234);
    SetRegister(15, 0x02); // already 2: no side effect to run
    EXPECT_EQ(VdpPortState.AccessCode, 0);
    EXPECT_EQ(VdpPortState.Address, 0u);
    SetRegister(0x1F, 0x5A); // spare register bytes are stored
    EXPECT_EQ(VdpRegisters[31], 0x5A);
}

TEST_F(VdpTest, RegisterWriteOfTheCurrentValueRunsNoSideEffect) {
    Command(kVdpCramWrite, 10);
    WriteData(0x000E); // CRAM entry 5: red 7
    SetRegister(7, 0x05);
    const uint32_t backdrop = Colour(0, 0);
    EXPECT_EQ(backdrop, Colour(0, 5));
    // Change entry 5 behind the port's back: rewriting register 7 with 5 must not re-convert it...
    Cram[10] = 0x0E;
    Cram[11] = 0x00;
    SetRegister(7, 0x05);
    EXPECT_EQ(Colour(0, 0), backdrop);
    // ...while a refresh re-converts the backdrop regardless.
    VdpRefreshState();
    EXPECT_NE(Colour(0, 0), backdrop);
    EXPECT_EQ(Colour(0, 0), Colour(0, 5));
}

TEST_F(VdpTest, FirstCommandWordAloneLeavesTheAddressUntilADataAccess) {
    Command(kVdpVramWrite, 0xC000);
    VdpWritePort(4, 0x4010); // first word only: VRAM write at 0x0010 of the low 14 bits
    EXPECT_EQ(VdpPortState.Address, 0xC000u);
    EXPECT_EQ(VdpPortState.CommandPending, 1);
    WriteData(0xBEEF); // combines with the previous second word (address bits 14-15 = 3)
    EXPECT_EQ(VdpPortState.CommandPending, 0);
    EXPECT_EQ(VramWord(0xC010), 0xBEEF);
    EXPECT_EQ(VdpPortState.Address, 0xC012u);
}

TEST_F(VdpTest, StatusReadBetweenCommandWordsDropsTheFirstWord) {
    Command(kVdpVramWrite, 0x0100);
    VdpWritePort(4, 0x4200);
    ReadStatus();
    EXPECT_EQ(VdpPortState.CommandPending, 0);
    EXPECT_EQ(VdpPortState.AccessCode, kVdpVramWrite);
    EXPECT_EQ(VdpPortState.Address, 0x0100u);
    VdpWritePort(4, 0x8F04); // now a register write, not a second word
    EXPECT_EQ(VdpRegisters[15], 0x04);
    EXPECT_EQ(VdpPortState.CommandPending, 0);
}

TEST_F(VdpTest, VramWriteAtOddAddressLandsByteSwapped) {
    Command(kVdpVramWrite, 0x0101);
    WriteData(0x1234);
    EXPECT_EQ(Vram[0x0101], 0x12);
    EXPECT_EQ(Vram[0x0100], 0x34);
}

TEST_F(VdpTest, AutoIncrementAndMaskedAddresses) {
    SetRegister(15, 2);
    Command(kVdpVramWrite, 0xFFFE);
    WriteData(0x1111);
    WriteData(0x2222); // Address is 0x10000: masked to 0
    EXPECT_EQ(VramWord(0xFFFE), 0x1111);
    EXPECT_EQ(VramWord(0x0000), 0x2222);
    EXPECT_EQ(VdpPortState.Address, 0x10002u);

    SetRegister(15, 0);
    Command(kVdpVramWrite, 0x0200);
    WriteData(0xAAAA);
    WriteData(0xBBBB);
    EXPECT_EQ(VramWord(0x0200), 0xBBBB);

    SetRegister(15, 0x80);
    Command(kVdpCramWrite, 0x0002);
    WriteData(0x0EEE); // entry 1
    WriteData(0x0222); // address 0x82: entry 1 again
    EXPECT_EQ(CramWord(1), 0x0222);
}

TEST_F(VdpTest, DataReadsFromEachMemoryAndAdvance) {
    Vram[0x0400] = 0xAB;
    Vram[0x0401] = 0xCD;
    Cram[6] = 0x0E;
    Cram[7] = 0xEE;
    Vsram[4] = 0x01;
    Vsram[5] = 0x23;
    Command(kVdpVramRead, 0x0401); // odd address reads the word at the even one
    EXPECT_EQ(ReadData(), 0xABCD);
    EXPECT_EQ(VdpPortState.Address, 0x0403u);
    Command(kVdpCramRead, 0x0086); // masked to 0x06
    EXPECT_EQ(ReadData(), 0x0EEE);
    Command(kVdpVsramRead, 0x0004);
    EXPECT_EQ(ReadData(), 0x0123);
    EXPECT_EQ(VdpPortState.Address, 0x0006u);
    Command(kVdpVramWrite, 0x0010); // a write code reads 0 and leaves the address
    EXPECT_EQ(ReadData(), 0);
    EXPECT_EQ(VdpPortState.Address, 0x0010u);
}

TEST_F(VdpTest, VsramBeyondItsFortyWordsIsNeitherWrittenNorRead) {
    Command(kVdpVsramWrite, 0x004E);
    WriteData(0x1234); // word 39: stored
    WriteData(0x5678); // word 40: dropped
    EXPECT_EQ(Vsram[0x4E], 0x12);
    EXPECT_EQ(Vsram[0x50], 0x00);
    // Even if those words hold something (a restored state), a read there gives 0, never stale memory.
    Vsram[0x50] = 0xAA;
    Vsram[0x7E] = 0x55;
    Command(kVdpVsramRead, 0x0050);
    EXPECT_EQ(ReadData(), 0);
    EXPECT_EQ(VdpPortState.Address, 0x0052u);
    Command(kVdpVsramRead, 0x007E);
    EXPECT_EQ(ReadData(), 0);
}

TEST_F(VdpTest, WriteDataReportsWhetherTheAddressStaysInside) {
    Command(kVdpVramWrite, 0xFFFE);
    EXPECT_FALSE(VdpWriteData(0));
    Command(kVdpVramWrite, 0xFFFC);
    EXPECT_TRUE(VdpWriteData(0));
    Command(kVdpCramWrite, 0x007C);
    EXPECT_TRUE(VdpWriteData(0));
    EXPECT_FALSE(VdpWriteData(0)); // 0x80
    SetRegister(15, 1);
    Command(kVdpVsramWrite, 0x0000);
    EXPECT_FALSE(VdpWriteData(0)); // odd
    Command(0x0F, 0x0000);
    EXPECT_TRUE(VdpWriteData(0));
    EXPECT_EQ(VdpPortState.Address, 0u);
}

TEST_F(VdpTest, FifoEmptyBitFollowsWritesAndStatusReads) {
    Command(kVdpVramWrite, 0);
    WriteData(1);
    EXPECT_EQ(ReadStatus() & kVdpStatusFifoEmpty, 0);
    EXPECT_EQ(ReadStatus() & kVdpStatusFifoEmpty, kVdpStatusFifoEmpty);
}

TEST_F(VdpTest, StatusReadShowsPendingBitsAndClearsSpriteFlags) {
    VdpPortState.Status |= kVdpStatusCollision | kVdpStatusOverflow | kVdpStatusLineIntPending |
                           kVdpStatusFrameIntPending | kVdpStatusPal;
    const uint16_t status = ReadStatus();
    EXPECT_EQ(status & 0x0C61, 0x0C61);
    EXPECT_EQ(status & 0xF000, 0);
    EXPECT_EQ(VdpPortState.Status & (kVdpStatusCollision | kVdpStatusOverflow), 0);
    EXPECT_EQ(VdpPortState.Status & 0x0C01, 0x0C01);
}

TEST_F(VdpTest, HvCounterReadAndInterlaceRotation) {
    FrameLine = 0x38 + 38; // V counter 0x38
    SetCyclesLeft(486);
    EXPECT_EQ(VdpReadPort(8), 0x38A5);
    VdpInterlaceMode2 = 1;
    FrameLine = 0x81 + 38; // V 0x81 rotated left: 0x03
    EXPECT_EQ(VdpReadPort(0x0E), 0x03A5);
}

TEST_F(VdpTest, UnusedPortOffsets) {
    EXPECT_EQ(VdpReadPort(0x10), 0xFFFF);
    EXPECT_EQ(VdpReadPort(0x1E), 0xFFFF);
    const VdpPortStateRecord before = VdpPortState;
    VdpWritePort(0x08, 0x8F10); // counter offsets ignore writes
    VdpWritePort(0x18, 0x009F); // PSG offsets go to the PSG only
    EXPECT_EQ(VdpRegisters[15], 0x02);
    EXPECT_EQ(VdpPortState.CommandPending, before.CommandPending);
    EXPECT_EQ(VdpPortState.Address, before.Address);
}

// ---- interrupt requests ------------------------------------------------------------------------------

TEST_F(VdpTest, EnablingLineInterruptWhilePendingRaisesLevel4) {
    VdpPortState.Status |= kVdpStatusLineIntPending | kVdpStatusFrameIntPending;
    SetRegister(0, 0x14);
    EXPECT_EQ(Requests(), 0x10);
    EXPECT_EQ(VdpPortState.Status & (kVdpStatusLineIntPending | kVdpStatusFrameIntPending), 0);
    SetRegister(0, 0x04); // withdrawn even though it was requested
    EXPECT_EQ(Requests(), 0);
}

TEST_F(VdpTest, EnablingFrameInterruptWhilePendingRaisesLevel6) {
    VdpPortState.Status |= kVdpStatusFrameIntPending | kVdpStatusFrameIntOccurred | kVdpStatusLineIntPending;
    SetRegister(1, 0x24);
    EXPECT_EQ(Requests(), 0x40);
    EXPECT_EQ(VdpPortState.Status &
                  (kVdpStatusFrameIntPending | kVdpStatusFrameIntOccurred | kVdpStatusLineIntPending),
              0);
    SetRegister(1, 0x04);
    EXPECT_EQ(Requests(), 0);
}

TEST_F(VdpTest, EnablingWithNothingPendingRaisesNothing) {
    Requests() = 0x80; // other bits are left alone
    SetRegister(0, 0x14);
    SetRegister(1, 0x24);
    EXPECT_EQ(Requests(), 0x80);
    Requests() = 0xD0;
    SetRegister(1, 0x04);
    EXPECT_EQ(Requests(), 0x90);
}

TEST_F(VdpTest, RefreshRebuildsRequestsFromPendingBits) {
    VdpRegisters[1] = 0x24;
    VdpPortState.Status |= kVdpStatusFrameIntPending;
    VdpRefreshState();
    EXPECT_EQ(Requests(), 0x40);
}

// ---- render parameters ---------------------------------------------------------------------------------

struct ParamCase {
    const char* name;
    uint8_t reg12;
    unsigned reg;
    uint8_t value;
    uint32_t VdpRenderParamsRecord::*field;
    uint32_t expected;
};

const ParamCase kParamCases[] = {
    {"plane_a_base", 0x81, 2, 0xFF, &VdpRenderParamsRecord::PlaneABase, 0xE000},
    {"plane_b_base", 0x81, 4, 0xFF, &VdpRenderParamsRecord::PlaneBBase, 0xE000},
    {"window_base_h32", 0x00, 3, 0xFF, &VdpRenderParamsRecord::WindowBase, 0xF800},
    {"window_base_h40_drops_bit_1", 0x81, 3, 0xFF, &VdpRenderParamsRecord::WindowBase, 0xF000},
    {"sprite_base_h32", 0x00, 5, 0xFF, &VdpRenderParamsRecord::SpriteTableBase, 0xFE00},
    {"sprite_base_h40_drops_bit_0", 0x01, 5, 0xFF, &VdpRenderParamsRecord::SpriteTableBase, 0xFC00},
    {"hscroll_base", 0x81, 13, 0xFF, &VdpRenderParamsRecord::HScrollBase, 0xFC00},
    {"plane_height_mask_64x64", 0x81, 16, 0x11, &VdpRenderParamsRecord::PlaneHeightMask, 0x1FF},
    {"plane_height_mask_32x128", 0x81, 16, 0x30, &VdpRenderParamsRecord::PlaneHeightMask, 0x3FF},
    {"plane_height_mask_64x128_taken_as_64x64", 0x81, 16, 0x31, &VdpRenderParamsRecord::PlaneHeightMask,
     0x1FF},
    {"plane_height_mask_128_wide_forced_32_high", 0x81, 16, 0x33, &VdpRenderParamsRecord::PlaneHeightMask,
     0x0FF},
    {"plane_height_code_2", 0x81, 16, 0x20, &VdpRenderParamsRecord::PlaneHeightMask, 0x2FF},
};

class ParamTest : public VdpTest, public testing::WithParamInterface<ParamCase> {};

TEST_P(ParamTest, DerivedFromRegister) {
    const ParamCase& c = GetParam();
    SetRegister(12, c.reg12);
    SetRegister(c.reg, c.value);
    EXPECT_EQ(VdpRenderParams.*c.field, c.expected);
}
INSTANTIATE_TEST_SUITE_P(RenderParams, ParamTest, testing::ValuesIn(kParamCases), TaloCaseNames::CaseName());

struct PlaneSizeCase {
    uint8_t reg16;
    int columns, rowCells;
    uint32_t heightMask;
};

TEST_F(VdpTest, PlaneSizes) {
    const PlaneSizeCase cases[] = {
        {0x00, 32, 32, 0x0FF},   // 32 x 32
        {0x03, 128, 128, 0x0FF}, // 128 wide: always 32 high
        {0x31, 64, 64, 0x1FF},   // 64 x 128 taken as 64 x 64
        {0x30, 32, 32, 0x3FF},   // 32 x 128
        {0x32, 32, 0, 0x3FF},    // width code 2: every line reads row 0
    };
    for (const PlaneSizeCase& c : cases) {
        SetRegister(16, c.reg16);
        EXPECT_EQ(VdpRenderParams.PlaneColumns, c.columns) << int(c.reg16);
        EXPECT_EQ(VdpRenderParams.PlaneRowCells, c.rowCells) << int(c.reg16);
        EXPECT_EQ(VdpRenderParams.PlaneHeightMask, c.heightMask) << int(c.reg16);
    }
}

TEST_F(VdpTest, WindowColumnsFollowRegister17AndTheCellMode) {
    SetRegister(17, 0x85); // right, from column 10
    EXPECT_EQ(VdpRenderParams.WindowLeft, 10);
    EXPECT_EQ(VdpRenderParams.WindowRight, 40);
    SetRegister(12, 0x00); // 32 cells: the right edge follows, the window base mask too
    EXPECT_EQ(VdpRenderParams.CellsPerLine, 32);
    EXPECT_EQ(VdpRenderParams.WindowRowCells, 32);
    EXPECT_EQ(VdpRenderParams.WindowRight, 32);
    SetRegister(17, 0x05); // left, up to column 10
    EXPECT_EQ(VdpRenderParams.WindowLeft, 0);
    EXPECT_EQ(VdpRenderParams.WindowRight, 10);
    SetRegister(17, 0x80); // right with position 0: the whole line
    EXPECT_EQ(VdpRenderParams.WindowLeft, 0);
    EXPECT_EQ(VdpRenderParams.WindowRight, 32);
    SetRegister(12, 0x81);
    EXPECT_EQ(VdpRenderParams.WindowRowCells, 64);
}

TEST_F(VdpTest, WindowRowsFollowRegister18AndTheLatchedHeight) {
    SetRegister(18, 0x83); // bottom, from line 24
    EXPECT_EQ(VdpRenderParams.WindowTop, 24);
    EXPECT_EQ(VdpRenderParams.WindowBottom, 224);
    SetRegister(18, 0x1F); // top, down to line 248
    EXPECT_EQ(VdpRenderParams.WindowTop, 0);
    EXPECT_EQ(VdpRenderParams.WindowBottom, 248);
}

// Whatever a program writes to the registers and ports, every access stays inside its memory: the
// memories are allocated to their exact sizes, so the address sanitizer would catch a stray access.
TEST_F(VdpTest, ArbitraryPortTrafficStaysInsideTheMemories) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < 200000; ++i) {
        const uint32_t r = next();
        const uint32_t offset = (r & 0x1E);
        const uint16_t value = static_cast<uint16_t>(next());
        if (r & 0x100) {
            VdpReadPort(offset);
        } else if ((r & 0x600) == 0) {
            SetRegister((value >> 8) & 0x1F, static_cast<uint8_t>(value));
        } else {
            VdpWritePort(offset, value);
        }
        if (VdpPortState.DmaWordsLeft) VdpFinishDma();
        FrameLine = static_cast<int>(next() % 313);
        SetCyclesLeft(static_cast<int>(next() % 600) - 50);
        LinePaletteCursor = static_cast<int>(next() % 260);
        if ((r & 0xFF000) == 0) VdpLatchFrame();
    }
    SUCCEED();
}

} // namespace
