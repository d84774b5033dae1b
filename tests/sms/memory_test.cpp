// The Z80's memory on the Master System family: the mapper, cartridge RAM, BIOS enabling, the flat map,
// and instruction fetch at the edges of the maps.
#include <cstring>

#include "common/shared_state.h"
#include "sms/sms_machine.h"
#include "tests/sms/sms_support.h"
#include "z80/z80.h"

namespace {

class SmsMemory : public SmsMachine {};

TEST_F(SmsMemory, BankWritesMirrorIntoRamAndRamMirrorsAbove0xE000) {
    Start(NumberedBanks(8));
    SmsWriteByte(0xFFFF, 5);
    EXPECT_EQ(SmsReadByte(0x8100), 5);
    EXPECT_EQ(SmsReadByte(0xDFFF), 5);
    EXPECT_EQ(SmsReadByte(0xFFFF), 5);
    SmsWriteByte(0xC123, 0x77);
    EXPECT_EQ(SmsReadByte(0xE123), 0x77);
    SmsWriteByte(0xE124, 0x66);
    EXPECT_EQ(SmsReadByte(0xC124), 0x66);
    // ROM is not written.
    SmsWriteByte(0x4100, 0x99);
    EXPECT_EQ(SmsReadByte(0x4100), 1);
}

TEST_F(SmsMemory, SlotZeroKeepsItsFirstKilobyteAndSameBankCopiesNothing) {
    std::vector<uint8_t> image = NumberedBanks(8);
    image[3 * 0x4000 + 0x10] = 0xEE;
    Start(image);
    SmsWriteByte(0xFFFD, 3);
    EXPECT_EQ(SmsReadByte(0x0010), image[0x10]);
    EXPECT_EQ(SmsReadByte(0x0100), 0) << "below 1 KB stays the first bank";
    EXPECT_EQ(SmsReadByte(0x3FFF), 3);
    // Writing the bank already held copies nothing: a byte changed in the image stays.
    SmsMemoryImage[0x4200] = 0xAA;
    SmsWriteByte(0xFFFE, 1);
    EXPECT_EQ(SmsReadByte(0x4200), 0xAA);
    SmsWriteByte(0xFFFE, 6);
    EXPECT_EQ(SmsReadByte(0x4100), 6);
    // A word write to 0xFFFE sets slot 1, then slot 2.
    SmsWriteWord(0xFFFE, 0x0704);
    EXPECT_EQ(SmsReadByte(0x4100), 4);
    EXPECT_EQ(SmsReadByte(0x8100), 7);
    // Bank numbers beyond the image reach its repetitions in the window.
    SmsWriteByte(0xFFFF, 0xFB);
    EXPECT_EQ(SmsReadByte(0x8100), 0xFB % 8);
}

TEST_F(SmsMemory, CartridgeRamWindowAndItsHalves) {
    Start(NumberedBanks(4));
    SmsWriteByte(0xFFFC, 0x08);
    SmsWriteByte(0x8010, 0x12);
    EXPECT_EQ(BatteryRam[0x10], 0x12);
    EXPECT_EQ(SmsReadByte(0x8010), 0x12);
    EXPECT_EQ(BatteryRamRange.End, 0x10u);
    // Merely reading raises the used range.
    EXPECT_EQ(SmsReadByte(0x8200), 0);
    EXPECT_EQ(BatteryRamRange.End, 0x200u);
    SmsWriteByte(0xFFFC, 0x0C);
    SmsWriteByte(0x8010, 0x34);
    EXPECT_EQ(BatteryRam[0x4010], 0x34);
    EXPECT_EQ(BatteryRamRange.End, 0x4010u);
    // A ROM bank write while RAM is mapped changes the image under it, not what reads return.
    SmsWriteByte(0xFFFF, 3);
    EXPECT_EQ(SmsReadByte(0x8010), 0x34);
    SmsWriteByte(0xFFFC, 0x00);
    EXPECT_EQ(SmsReadByte(0x8100), 3);
    // The slot-2 register at 0x8000 is off while RAM is mapped.
    SmsWriteByte(0xFFFC, 0x08);
    SmsWriteByte(0x8000, 1);
    EXPECT_EQ(SmsMachineState.SmsBankRegisters[2], 3);
    EXPECT_EQ(BatteryRam[0], 1);
}

TEST_F(SmsMemory, SlotTwoRegisterAt0x8000UnlessTheGameHasNone) {
    Start(NumberedBanks(8));
    SmsWriteByte(0x8000, 5);
    EXPECT_EQ(SmsReadByte(0x8100), 5);
    EXPECT_EQ(SmsReadByte(0xDFFF), 2) << "the register at 0x8000 has no RAM mirror";
    SmsGameSwitches.NoSlot2Register = true;
    SmsWriteByte(0x8000, 6);
    EXPECT_EQ(SmsReadByte(0x8100), 5);
}

TEST_F(SmsMemory, MemoryControlEnablesBiosOrCartridge) {
    Start(NumberedBanks(4));
    for (uint32_t i = 0; i < 0x10000; ++i)
        RomImage[kSmsBiosOffset + i] = static_cast<uint8_t>(0xB0 | (i >> 14));
    SmsWriteByte(0xFFFE, 3);
    SmsWriteMemoryControl(0xE3); // BIOS on, cartridge off
    EXPECT_EQ(SmsReadByte(0x4100), 0xB1);
    EXPECT_EQ(SmsMachineState.SmsBankRegisters[1], 1);
    SmsWriteByte(0xFFFE, 0x22); // BIOS banks use the low 5 bits
    EXPECT_EQ(SmsReadByte(0x4100), 0xB2);
    SmsWriteMemoryControl(0xEB); // both off
    EXPECT_EQ(SmsReadByte(0x4100), 0xFF);
    EXPECT_EQ(SmsReadByte(0xC000), 0xAB);
    SmsWriteMemoryControl(0xAB); // cartridge on
    EXPECT_EQ(SmsReadByte(0x4100), 1);
    EXPECT_EQ(SmsReadByte(0x8100), 2);
    EXPECT_EQ(SmsMachineState.SmsBankRegisters[1], 1);
}

TEST_F(SmsMemory, FlatMapHasSeparateUpperRamAndNoRegisters) {
    Start(NumberedBanks(4));
    SmsGameSwitches.FlatMemoryMap = true;
    SmsFlatWriteByte(0x4100, 0x55);
    EXPECT_EQ(SmsFlatReadByte(0x4100), 1);
    SmsFlatWriteByte(0x8100, 0x56);
    EXPECT_EQ(SmsFlatReadByte(0x8100), 0x56);
    SmsFlatWriteByte(0xE000, 0x57);
    SmsFlatWriteByte(0xC000, 0x58);
    EXPECT_EQ(SmsFlatReadByte(0xE000), 0x57);
    SmsFlatWriteByte(0xFFFF, 3);
    EXPECT_EQ(SmsFlatReadByte(0x8100), 0x56);
    SmsFlatWriteWord(0xFFFF, 0x1234);
    EXPECT_EQ(SmsFlatReadByte(0xFFFF), 0x34);
    EXPECT_EQ(SmsFlatReadWord(0xFFFF), 0x0034) << "the high byte wraps to address 0 (ROM)";
}

// An instruction whose operand lies past 0xDFFF reads it from the mirror at 0xE000, that is 0xC000.
TEST_F(SmsMemory, FetchAcrossTheRamMirrorEdge) {
    Start(NumberedBanks(2));
    SmsMemoryImage[0xDFFF] = 0x3E; // LD A,n
    SmsMemoryImage[0xC000] = 0x5A;
    SmsMemoryImage[0xC001] = 0x18; // JR -2
    SmsMemoryImage[0xC002] = 0xFE;
    Z80Context.Pc = 0xDFFF;
    RunZ80(40);
    EXPECT_EQ((Z80Context.AF >> 8) & 0xFF, 0x5Au);
    EXPECT_EQ(Z80Context.Pc, 0xC001u) << "the PC is kept as its folded address";
}

// In the flat map a PC at 0xFFFE runs into address 0.
TEST_F(SmsMemory, FlatFetchWrapsFromTheTopOfMemory) {
    std::vector<uint8_t> image = NumberedBanks(2);
    image[0] = 0x18; // JR -2
    image[1] = 0xFE;
    Start(image);
    SmsGameSwitches.FlatMemoryMap = true;
    SmsMemoryImage[0xFFFE] = 0x3E;
    SmsMemoryImage[0xFFFF] = 0x77;
    Z80Context.Pc = 0xFFFE;
    RunZ80(40);
    EXPECT_EQ((Z80Context.AF >> 8) & 0xFF, 0x77u);
    EXPECT_EQ(Z80Context.Pc, 0u);
}

TEST_F(SmsMemory, RebuildRestoresBanksAndMappedRam) {
    Start(NumberedBanks(8));
    SmsMachineState.SmsBankRegisters[0] = 4;
    SmsMachineState.SmsBankRegisters[1] = 5;
    SmsMachineState.SmsBankRegisters[2] = 6;
    SmsMachineState.SmsMapperControl = 0x08;
    BatteryRam[0x100] = 0x9C;
    std::memset(SmsMemoryImage, 0, 0xC000);
    SmsRebuildMemoryImage();
    EXPECT_EQ(SmsMemoryImage[0x0000], RomImage[0]);
    EXPECT_EQ(SmsMemoryImage[0x3FFF], 4);
    EXPECT_EQ(SmsMemoryImage[0x4100], 5);
    EXPECT_EQ(SmsMemoryImage[0x8100], 0x9C);
}

} // namespace
