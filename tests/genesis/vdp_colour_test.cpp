// Palette conversion: host colours in both surface layouts and their shadow and highlight forms, the
// backdrop entry, and the per-line palette-change records written during a drawn frame's display.
#include "tests/genesis/vdp_fixture.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

class ColourTest : public VdpTest {
  protected:
    static void WriteCram(unsigned entry, uint16_t word) {
        Command(kVdpCramWrite, 2 * entry);
        WriteData(word);
    }
    // Puts the beam on active display line `line` of a 60 Hz frame.
    static void EnterDisplayLine(int line) {
        FrameLine = 38 + line;
        VdpUpdateCounters();
    }
};

struct FormatCase {
    const char* name;
    uint8_t displayFormat;
    uint16_t cram;
    uint16_t normal, shadow, highlight;
};

const FormatCase kFormatCases[] = {
    // name                 format CRAM     normal  shadow  highlight
    {"rgb565_white", 0, 0x0EEE, 0xE71C, 0x738E, 0xF79E},
    {"rgb555_white", 1, 0x0EEE, 0x739C, 0x39CE, 0x7BDE},
    {"rgb565_red", 0, 0x000E, 0xE000, 0x7000, 0xF410},
    {"rgb565_green", 0, 0x00E0, 0x0700, 0x0380, 0x8790},
    {"rgb565_blue", 0, 0x0E00, 0x001C, 0x000E, 0x841E},
    {"rgb555_red", 1, 0x000E, 0x7000, 0x3800, 0x7A10},
    {"rgb32_uses_565", 2, 0x0EEE, 0xE71C, 0x738E, 0xF79E},
    {"unused_bits_ignored", 0, 0xF111, 0x0000, 0x0000, 0x8410},
};

class FormatTest : public ColourTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, AllEightBanks) {
    const FormatCase& c = GetParam();
    DisplayFormat = c.displayFormat;
    WriteCram(9, c.cram);
    auto doubled = [](uint16_t v) { return v * 0x10001u; };
    for (int bank : {0, 1, 2, 3, 5, 6})
        EXPECT_EQ(Colour(bank, 9), doubled(c.normal)) << bank;
    EXPECT_EQ(Colour(4, 9), doubled(c.shadow));
    EXPECT_EQ(Colour(7, 9), doubled(c.highlight));
}
INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, testing::ValuesIn(kFormatCases), TaloCaseNames::CaseName());

TEST_F(ColourTest, AnUnchangedWordIsNotConvertedAgain) {
    WriteCram(3, 0x0EEE);
    ColourTable[3] = 0x12345678; // would be overwritten by a second conversion
    WriteCram(3, 0x0EEE);
    EXPECT_EQ(ColourTable[3], 0x12345678u);
    WriteCram(3, 0x0EEC);
    EXPECT_NE(ColourTable[3], 0x12345678u);
}

TEST_F(ColourTest, BackdropIsTheEntryRegister7Names) {
    SetRegister(7, 0x05);
    const uint32_t before = Colour(0, 0);
    WriteCram(0, 0x0EEE); // not the backdrop: no colour changes
    EXPECT_EQ(Colour(0, 0), before);
    WriteCram(5, 0x000E);
    for (int bank = 0; bank < 8; ++bank)
        EXPECT_EQ(Colour(bank, 0), Colour(bank, 5)) << bank;
    EXPECT_EQ(Colour(0, 5), 0xE000E000u);

    SetRegister(7, 0x45); // bits 6-7 do not count
    WriteCram(5, 0x00E0);
    EXPECT_EQ(Colour(0, 0), 0x07000700u);

    SetRegister(7, 0x00); // CRAM entry 0 shows at once
    EXPECT_EQ(Colour(0, 0), 0xE71CE71Cu);
    EXPECT_EQ(Colour(7, 0), 0xF79EF79Eu);
}

TEST_F(ColourTest, WriteDuringDrawnDisplayGoesToTheLineRecord) {
    EnterDisplayLine(100);
    LinePaletteCursor = 108; // 8 border records come first
    const uint32_t before = Colour(0, 9);
    WriteCram(9, 0x0EEE);
    EXPECT_EQ(Colour(0, 9), before);
    EXPECT_EQ(LinePaletteChanges[108][9], 0x0100E71Cu);
    EXPECT_EQ(LinePaletteChanges[108][0], kLinePaletteRecordFlag);
    EXPECT_EQ(LinePaletteChanges[107][9], 0u);
}

TEST_F(ColourTest, BackdropWriteDuringDisplaySetsRecordEntryZero) {
    SetRegister(7, 0x05);
    EnterDisplayLine(0);
    WriteCram(5, 0x0E00);
    EXPECT_EQ(LinePaletteChanges[0][5], 0x0100001Cu);
    EXPECT_EQ(LinePaletteChanges[0][0], 0x0100001Cu); // the record flag is replaced by the entry flag

    SetRegister(7, 0x00);
    LinePaletteCursor = 1;
    WriteCram(0, 0x000E); // entry 0 as backdrop: entry flag only
    EXPECT_EQ(LinePaletteChanges[1][0], 0x0100E000u);
}

TEST_F(ColourTest, SkippedFramesAndBlankingWriteTheTable) {
    EnterDisplayLine(50);
    SkipRender = 1;
    WriteCram(9, 0x0EEE);
    EXPECT_EQ(Colour(0, 9), 0xE71CE71Cu);
    SkipRender = 0;
    FrameLine = 10; // vertical blanking
    VdpUpdateCounters();
    WriteCram(10, 0x0EEE);
    EXPECT_EQ(Colour(0, 10), 0xE71CE71Cu);
    for (const auto& record : LinePaletteChanges)
        for (uint32_t e : record)
            ASSERT_EQ(e, 0u);
}

// A frame loop that runs more display lines than the picture has records must not make a palette write
// land outside the records or be lost: the colour goes to the table.
TEST_F(ColourTest, CursorPastTheLastRecordWritesTheTable) {
    EnterDisplayLine(100);
    const struct {
        int cursor;
        uint16_t word;
        uint32_t colour;
    } cases[] = {
        {kFrameLines, 0x0002, 0x20002000}, {kFrameLines + 40, 0x0004, 0x40004000}, {-1, 0x0008, 0x80008000}};
    for (const auto& c : cases) {
        LinePaletteCursor = c.cursor;
        WriteCram(9, c.word);
        EXPECT_EQ(Colour(0, 9), c.colour) << c.cursor;
    }
}

TEST_F(ColourTest, RefreshReconvertsEverythingAndClearsTheRecords) {
    Cram[2 * 7] = 0x0E;
    Cram[2 * 7 + 1] = 0xEE; // placed directly, as a state load does
    EnterDisplayLine(20);
    LinePaletteChanges[20][0] = kLinePaletteRecordFlag;
    DisplayFormat = 1;
    VdpRefreshState();
    EXPECT_EQ(VdpPortState.DisplayLine, 0xFF);
    EXPECT_EQ(Colour(0, 7), 0x739C739Cu);
    EXPECT_EQ(Colour(0, 0), 0u); // CRAM entry 0 is black and is the backdrop
    EXPECT_EQ(LinePaletteChanges[20][0], 0u);
}

TEST_F(ColourTest, DmaToCramConvertsEveryWord) {
    for (int i = 0; i < 4; ++i) {
        RomImage[0x100 + 2 * i] = 0x0E;
        RomImage[0x101 + 2 * i] = 0xEE;
    }
    SetRegister(1, 0x14);
    SetRegister(19, 4);
    SetRegister(20, 0);
    SetRegister(21, 0x80);
    SetRegister(22, 0);
    SetRegister(23, 0);
    SetCyclesLeft(400);
    Command(kVdpCramWrite | kVdpAccessDma, 2);
    for (unsigned e = 1; e <= 4; ++e)
        EXPECT_EQ(Colour(0, e), 0xE71CE71Cu) << e;
    EXPECT_EQ(Colour(0, 5), 0u);
}

} // namespace
