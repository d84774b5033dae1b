// The Master System / Game Gear VDP's ports, registers, status, interrupt line and counters.
#include "common/picture.h"
#include "common/shared_state.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "tests/sms/sms_support.h"
#include "z80/z80.h"

namespace {

class SmsVdp : public SmsMachine {
  protected:
    // The register and port functions are called directly, without running the Z80, so each case
    // starts from a machine that has just been reset.
    void SetUp() override {
        SmsMachine::SetUp();
        Start(NumberedBanks(2));
    }
    static void Control(uint8_t a, uint8_t b) {
        SmsVdpWriteControl(a);
        SmsVdpWriteControl(b);
    }
};

TEST_F(SmsVdp, RegisterWriteLeavesAddressAndCode) {
    // The second byte holds the code in its top two bits and the high address bits in the other
    // six: 0x52 is code 1 and 0x12. In 0x81 below, code 2 selects a register write, here to
    // register 1.
    Control(0x34, 0x52); // VRAM write at 0x1234
    Control(0x60, 0x81);
    EXPECT_EQ(SmsVdpRegisters.Registers[1], 0x60);
    EXPECT_EQ(SmsVdpPortState.Address, 0x1234u);
    EXPECT_EQ(SmsVdpPortState.AccessCode, SmsVdpAccess::VramWrite);
    // Register numbers 16-63 set up a VRAM write instead.
    Control(0x00, 0x93);
    // 0x93 also has code 2, but its low six bits are 0x13, register 19, so they become the high
    // address byte over the 0x00 sent first.
    EXPECT_EQ(SmsVdpPortState.Address, 0x1300u);
    EXPECT_EQ(SmsVdpPortState.AccessCode, SmsVdpAccess::VramWrite);
}

TEST_F(SmsVdp, ReadSetUpPreloadsTheBuffer) {
    SmsVdpVram[0] = 0x11;
    SmsVdpVram[1] = 0x22;
    SmsVdpVram[2] = 0x33;
    // The set-up itself fetches 0x11 and moves the address to 1. Each data read then returns the
    // buffer and refills it from the address, so after two reads the buffer holds 0x33 and the
    // address is 3, where the write below lands.
    Control(0x00, 0x00);
    EXPECT_EQ(SmsVdpPortState.Address, 1u);
    EXPECT_EQ(SmsVdpReadData(), 0x11);
    EXPECT_EQ(SmsVdpReadData(), 0x22);
    // A data write in read mode goes to VRAM; the buffer keeps its value.
    SmsVdpWriteData(0x99);
    EXPECT_EQ(SmsVdpVram[3], 0x99);
    EXPECT_EQ(SmsVdpReadData(), 0x33);
}

TEST_F(SmsVdp, SingleControlByteThenDataSetsTheLowAddressByte) {
    Control(0x00, 0x7F); // write at 0x3F00
    // The first byte of a pair takes effect at once, turning 0x3F00 into 0x3F34. The data write
    // then drops the half-written pair, so the next control byte counts as a first one again.
    SmsVdpWriteControl(0x34);
    SmsVdpWriteData(0x5A);
    EXPECT_EQ(SmsVdpVram[0x3F34], 0x5A);
    EXPECT_FALSE(SmsVdpPortState.Latch);
}

TEST_F(SmsVdp, PaletteWritesWrapAndGameGearConvertsOnTheOddByte) {
    Control(0x1F, 0xC0);
    SmsVdpWriteData(0x03); // colour 31: full red
    SmsVdpWriteData(0x0C); // wraps to colour 0: full green
    EXPECT_EQ(SmsVdpCram[31], 0x03);
    EXPECT_EQ(SmsVdpCram[0], 0x0C);
    // The low half of an entry is a 5-6-5 colour. Two-bit levels go to the top of their field: red
    // 3 to bits 14-15, green 3 to bits 9-10.
    EXPECT_EQ(ColourTable[31] & 0xFFFF, 3u << 14);
    EXPECT_EQ(ColourTable[0] & 0xFFFF, 3u << 9);

    Start(NumberedBanks(2), SmsModel::GameGear);
    // Game Gear colours take two bytes each, so address 2 is the even byte of colour 1.
    Control(0x02, 0xC0);
    SmsVdpWriteData(0x0F); // colour 1 low byte: red 15
    EXPECT_EQ(ColourTable[1], 0u) << "the even byte alone converts nothing";
    SmsVdpWriteData(0x0F); // high byte: blue 15
    EXPECT_EQ(ColourTable[1] & 0xFFFF, (15u << 12) | (15u << 1));
    // The colour 0xF01E is repeated in both halves as 0xF01EF01E, and the shift halves it to
    // 0x780F780F.
    EXPECT_EQ(ColourTable[4 * 64 + 1], ((15u << 12) | (15u << 1)) * 0x10001 >> 1) << "shadow bank";
}

TEST_F(SmsVdp, NameTableBaseFollowsTheHeight) {
    SmsMachineState.SmsActiveLines = 192;
    Control(0xFE, 0x82);
    Control(0xFF, 0x82);
    // At 192 lines bits 1-3 of the register count: 0x0E << 10 is 0x3800. At 224 lines only bits
    // 2-3 do, with 0x700 added: 0x3000 + 0x700 is 0x3700.
    EXPECT_EQ(SmsVdpLineState.NameTable, 0x3800u);
    SmsMachineState.SmsActiveLines = 224;
    // Changing the height alone does not move the base; it is worked out when the register is
    // applied.
    SmsVdpReapplyRegister(2);
    EXPECT_EQ(SmsVdpLineState.NameTable, 0x3700u);
    Control(0xFF, 0x85);
    EXPECT_EQ(SmsVdpLineState.SpriteTable, 0x3F00u);
    Control(0xFF, 0x86);
    EXPECT_EQ(SmsVdpLineState.SpritePatterns, 0x2000u);
}

TEST_F(SmsVdp, StatusReadReturnsTopBitsAndReleasesTheInterrupt) {
    Control(0x20, 0x81); // frame interrupt enabled
    // Set after the register write, which works out the interrupt line anew from the status. The
    // two low bits are the pending flags: the read clears them but does not return them.
    SmsVdpRegisters.Status = 0xE3;
    Z80Context.InterruptLines = Z80IrqLine | Z80NmiLine | Z80NmiClearOnAccept;
    SmsVdpWriteControl(0x00); // a half-written pair is dropped by the read
    EXPECT_EQ(SmsVdpReadStatus(), 0xE0);
    EXPECT_EQ(SmsVdpRegisters.Status, 0);
    EXPECT_EQ(Z80Context.InterruptLines, Z80NmiLine | Z80NmiClearOnAccept);
    EXPECT_FALSE(SmsVdpPortState.Latch);
}

TEST_F(SmsVdp, InterruptEnableBitsDriveTheLine) {
    Control(0x20, 0x81);
    SmsVdpRegisters.Status = 0x01; // frame pending only
    Z80Context.InterruptLines = Z80IrqLine;
    // With only the frame flag pending, clearing bit 5 of register 1 must release the line.
    Control(0x00, 0x81);
    EXPECT_EQ(Z80Context.InterruptLines & Z80IrqLine, 0);
    SmsVdpRegisters.Status = 0x03; // frame and line pending
    Control(0x20, 0x81);
    EXPECT_EQ(Z80Context.InterruptLines & Z80IrqLine, Z80IrqLine);
    // Flag 0x02 is still set, so turning the frame interrupt off must not release the line.
    Control(0x00, 0x81);
    EXPECT_EQ(Z80Context.InterruptLines & Z80IrqLine, Z80IrqLine) << "the line interrupt still pends";
    Control(0x16, 0x80); // line interrupts on
    EXPECT_EQ(Z80Context.InterruptLines & Z80IrqLine, Z80IrqLine);
}

// active is the display height, lines the length of the frame and line the position in it; the
// last two fields are the expected results.
struct CounterCase {
    int active, lines, line;
    uint8_t vCounter, activeLine;
};

TEST_F(SmsVdp, VCounterAtTheBoundariesOfEachHeight) {
    const CounterCase cases[] = {
        {192, 262, 0, 0xC0, 0xFF},  {192, 262, 26, 0xDA, 0xFF}, {192, 262, 27, 0xD5, 0xFF},
        {192, 262, 69, 0xFF, 0xFF}, {192, 262, 70, 0x00, 0x00}, {192, 262, 261, 0xBF, 0xBF},
        {192, 313, 50, 0xF2, 0xFF}, {192, 313, 51, 0xBA, 0xFF}, {192, 313, 121, 0x00, 0x00},
        {224, 262, 10, 0xEA, 0xFF}, {224, 262, 11, 0xE5, 0xFF}, {224, 262, 38, 0x00, 0x00},
        {224, 313, 31, 0xFF, 0xFF}, {224, 313, 32, 0x00, 0xFF}, {224, 313, 34, 0x02, 0xFF},
        {224, 313, 35, 0xCA, 0xFF}, {224, 313, 89, 0x00, 0x00}, {224, 313, 312, 0xDF, 0xDF},
        {240, 313, 15, 0xFF, 0xFF}, {240, 313, 16, 0x00, 0xFF}, {240, 313, 26, 0x0A, 0xFF},
        {240, 313, 27, 0xD2, 0xFF}, {240, 313, 73, 0x00, 0x00}, {240, 313, 312, 0xEF, 0xEF},
    };
    for (const CounterCase& c : cases) {
        SmsMachineState.SmsActiveLines = c.active;
        FrameLineCount = c.lines;
        FrameLine = c.line;
        SmsVdpUpdateCounters();
        EXPECT_EQ(SmsVdpRegisters.VCounter, c.vCounter) << c.active << "/" << c.lines << " line " << c.line;
        EXPECT_EQ(SmsVdpRegisters.ActiveLine, c.activeLine)
            << c.active << "/" << c.lines << " line " << c.line;
    }
}

TEST_F(SmsVdp, HCounterTableCheckValuesAndClamping) {
    // The pairs sit at the ends of the table and on both sides of its breaks: the wrap from 0 to
    // 255 and the jump from 232 to 147.
    const std::pair<int, uint8_t> checks[] = {{0, 132},   {1, 132},   {175, 0},   {176, 0},
                                              {177, 255}, {208, 232}, {209, 147}, {227, 133}};
    for (const auto& [index, value] : checks)
        EXPECT_EQ(SmsHCounterTable[index], value) << index;
    // The index is the sum of the two cycle counts, held within the table: -5 becomes 0, and 100 +
    // 210 = 310 below becomes 227.
    Z80Context.CycleBudget = -5;
    Z80Context.CyclesAfterSlice = 0;
    SmsVdpUpdateCounters();
    EXPECT_EQ(SmsVdpRegisters.HCounter, 132);
    Z80Context.CycleBudget = 100;
    Z80Context.CyclesAfterSlice = 210;
    SmsVdpUpdateCounters();
    EXPECT_EQ(SmsVdpRegisters.HCounter, 133);
}

TEST_F(SmsVdp, PaletteWriteInTheActiveDisplayGoesToTheLineRecord) {
    // Any value but 0xFF means a displayed line, where a palette write is recorded in the row at
    // LinePaletteCursor and ColourTable stays as it was.
    SmsVdpRegisters.ActiveLine = 10;
    LinePaletteCursor = 5;
    Control(0x02, 0xC0);
    SmsVdpWriteData(0x30);
    // Blue 3 of 0x30 lands in the top two bits of the five-bit blue field.
    EXPECT_EQ(LinePaletteChanges[5][2], (3u << 3) | kLinePaletteEntryFlag);
    // Element 0 also carries the flag that marks the whole row as used, so only that bit is
    // compared.
    EXPECT_EQ(LinePaletteChanges[5][0] & kLinePaletteRecordFlag, kLinePaletteRecordFlag);
    EXPECT_EQ(ColourTable[2], 0u);
}

} // namespace
