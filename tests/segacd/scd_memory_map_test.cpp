// The three CPUs' maps in CD mode: which memory each address reaches, what is read-only, and the pointer
// hooks through which code is fetched.
#include <cstring>

#include "common/segacd_shared.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_cart_save.h"
#include "genesis/gen_machine.h"
#include "genesis/genesis_memory.h"
#include "scd_fixture_support.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"
#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// Starts each test on a machine without a BIOS. If PowerUpBare fails fatally, gtest skips the test
// body, which would otherwise touch memories that may not be there.
class ScdMapTest : public ScdMachineTest {
  protected:
    void SetUp() override {
        // The base goes first: it installs the recording hook that catches the box raised by the
        // missing BIOS.
        ScdMachineTest::SetUp();
        PowerUpBare();
    }
};

// A byte planted in a memory and the address that must read it.
struct MapCase {
    const char* name;
    bool sub;
    uint8_t mode; // A12003 set directly before the access (memory mode bits, bank bits)
    uint32_t address;
    // A function and not a pointer: the table is filled at static initialisation, before a
    // power-up has allocated the memories.
    uint8_t* (*memory)();
    uint32_t index;
};
uint8_t* Bios() {
    return RomImage;
}
uint8_t* Prg() {
    return PrgRam;
}
uint8_t* Ram2M() {
    return WordRam2M;
}
uint8_t* Bank0() {
    return WordRam1M;
}
uint8_t* Bank1() {
    return WordRam1M + kWordRam1MBankBytes;
}
uint8_t* Work() {
    return WorkRam;
}
uint8_t* Z80() {
    return Z80Ram;
}
uint8_t* Backup() {
    return BatteryRam;
}
uint8_t* Cartridge() {
    return BramCartridge;
}
uint8_t* Wave() {
    return PcmRam;
}

const MapCase kMapCases[] = {
    {"main_bios", false, 0x01, 0x001234, Bios, 0x1234},
    {"main_prg_bank0", false, 0x01, 0x020010, Prg, 0x10},
    {"main_prg_bank3", false, 0xC1, 0x03FFFF, Prg, 0x7FFFF},
    {"main_prg_bank2", false, 0x81, 0x020000, Prg, 0x40000},
    {"main_wordram_2m", false, 0x01, 0x23FFFF, Ram2M, 0x3FFFF},
    {"main_1m_ret1_bank1", false, 0x05, 0x200010, Bank1, 0x10},
    {"main_1m_ret0_bank0", false, 0x04, 0x21FFFF, Bank0, 0x1FFFF},
    {"main_cell_image", false, 0x05, 0x220404, Bank1, 0x104},
    {"main_work_ram", false, 0x01, 0xFF1234, Work, 0x1234},
    {"main_work_ram_mirror", false, 0x01, 0xE01234, Work, 0x1234},
    {"main_z80_ram", false, 0x01, 0xA01234, Z80, 0x1234},
    {"main_z80_ram_mirror", false, 0x01, 0xA03234, Z80, 0x1234},
    {"main_ram_cartridge", false, 0x01, 0x600003, Cartridge, 0x1},
    {"main_ram_cartridge_top", false, 0x01, 0x61FFFF, Cartridge, 0xFFFF},
    {"sub_prg", true, 0x01, 0x07FFFF, Prg, 0x7FFFF},
    {"sub_2m", true, 0x01, 0x080010, Ram2M, 0x10},
    {"sub_2m_mirror", true, 0x01, 0x0C0010, Ram2M, 0x10},
    {"sub_1m_bank_ret1", true, 0x05, 0x0C0010, Bank0, 0x10},
    {"sub_1m_bank_ret0", true, 0x04, 0x0DFFFF, Bank1, 0x1FFFF},
    {"sub_backup_ram", true, 0x01, 0xFE0001, Backup, 0},
    {"sub_backup_ram_repeat", true, 0x01, 0xFE4001, Backup, 0},
    {"sub_backup_ram_top", true, 0x01, 0xFE3FFF, Backup, 0x1FFF},
    {"sub_pcm_wave_window", true, 0x01, 0xFF2003, Wave, 0x1},
    {"sub_pcm_window_repeat", true, 0x01, 0xFFE003, Wave, 0x1},
};

class MapSourceTest : public ScdMapTest, public testing::WithParamInterface<MapCase> {};

TEST_P(MapSourceTest, AddressReachesItsMemory) {
    const MapCase& c = GetParam();
    // Stored past the write hook, so the access itself must decode the current mode.
    GateArrayMainRegisters[3] = c.mode;
    // The wave window shows one bank at a time; the table's indexes hold for bank 0.
    PcmControl.WaveBank = 0;
    c.memory()[c.index] = 0xA7;
    EXPECT_EQ(c.sub ? ScdSubReadByte(c.address) : ScdMainReadByte(c.address), 0xA7);
    c.memory()[c.index] = 0;
    if (c.memory == Bios) return; // read-only
    if (c.sub)
        ScdSubWriteByte(c.address, 0x5C);
    else
        ScdMainWriteByte(c.address, 0x5C);
    EXPECT_EQ(c.memory()[c.index], 0x5C);
}
INSTANTIATE_TEST_SUITE_P(Maps, MapSourceTest, testing::ValuesIn(kMapCases), TaloCaseNames::CaseName());

TEST_F(ScdMapTest, UnmappedAndSpecialReads) {
    EXPECT_EQ(ScdMainReadByte(0x040000), 0xFF);
    EXPECT_EQ(ScdMainReadByte(0x600002), 0xFF) << "even RAM-cartridge byte";
    EXPECT_EQ(ScdMainReadByte(0x400001), BramCartridgeSize);
    EXPECT_EQ(ScdMainReadByte(0x300000), 0xFF);
    EXPECT_EQ(ScdMainReadWord(0xC00020), 0xFFFF) << "not a VDP port address";
    EXPECT_EQ(ScdMainReadByte(0xC00020), 0xFF);
    // These gate array bytes read 0, unlike the 0xFF of unmapped space.
    EXPECT_EQ(ScdMainReadByte(0xA12008), 0);
    EXPECT_EQ(ScdMainReadByte(0xA1200B), 0);
    // First address past the sub CPU's Word RAM windows, which end at 0x0DFFFF.
    EXPECT_EQ(ScdSubReadByte(0x0E0000), 0xFF);
    EXPECT_EQ(ScdSubReadWord(0x0E0000), 0xFFFF);
    EXPECT_EQ(ScdSubReadByte(0xFE0000), 0xFF) << "even backup-RAM byte";
    EXPECT_EQ(ScdSubReadByte(0xFF0001), 0xFF) << "PCM register reads 0xFF";
    RomImage[0x100] = 0x11;
    ScdMainWriteByte(0x000100, 0x22);
    EXPECT_EQ(RomImage[0x100], 0x11) << "the BIOS is read-only";
}

TEST_F(ScdMapTest, PrgRamWriteProtection) {
    // The register counts 0x100-byte units: 0x10 protects 0x0000-0x0FFF, and 0x1000 is the first
    // byte that stores.
    ScdMainWriteByte(0xA12002, 0x10);
    ScdSubWriteByte(0x000FFF, 0x55);
    ScdSubWriteWord(0x000FFE, 0x5555);
    // Both refused writes cover 0x0FFF, so one check serves for the byte and the word path.
    EXPECT_EQ(PrgRam[0xFFF], 0);
    ScdSubWriteByte(0x001000, 0x66);
    EXPECT_EQ(PrgRam[0x1000], 0x66);
    // With PRG-RAM bank 0 in the window this is offset 0x800, inside the protected part.
    ScdMainWriteByte(0x020800, 0x77);
    EXPECT_EQ(PrgRam[0x800], 0x77) << "the main CPU ignores the protection";
}

TEST_F(ScdMapTest, VersionByteIsReadOnlySoTheLineCountStaysInItsTables) {
    ASSERT_EQ(IoVersion, 0x80);
    // 0xC0 would set bit 6, the PAL flag, and move the next frame away from 262 lines.
    ScdMainWriteByte(0xA10001, 0xC0);
    // The word spans 0xA10000 and 0xA10001, so the word path must leave the version byte alone
    // too.
    ScdMainWriteWord(0xA10000, 0xC0C0);
    EXPECT_EQ(IoVersion, 0x80);
    ScdRunFrame();
    EXPECT_EQ(FrameLineCount, 262);
    ScdMainWriteByte(0xA10009, 0x40); // other I/O bytes still store
    EXPECT_EQ(IoRegisters[8], 0x40);
}

// With no cartridge there is no save style: 0xA130F1 stays a plain byte whatever cartridge ran before,
// and a word at 0x200000 is Word RAM.
TEST_F(ScdMapTest, SaveControlIsAPlainByteWhateverCartridgeCameBefore) {
    // Stands in for the style left behind by an earlier cartridge.
    SramControlStyle = 1;
    GateArrayMainRegisters[3] = 0x01;
    ScdMainWriteByte(0xA130F1, 0x5A);
    EXPECT_EQ(SramControl, 0x5A);
    EXPECT_EQ(ScdMainReadByte(0xA130F1), 0x5A);
    ScdMainWriteWord(0x200000, 0x0001);
    EXPECT_EQ(SramControl, 0x5A);
    EXPECT_EQ(WordRam2M[1], 0x01);
    // The style is a global that outlives the test, so it is put back for those that follow.
    SramControlStyle = 0;
}

TEST_F(ScdMapTest, WordAccessAtTheTopOfARegionStaysInside) {
    // Odd addresses are taken as the even word that holds them: nothing past a block's end is touched.
    PrgRam[0x7FFFE] = 0x12;
    PrgRam[0x7FFFF] = 0x34;
    // 0x07FFFF is taken as 0x07FFFE, which keeps both bytes inside the 512K block.
    EXPECT_EQ(ScdSubReadWord(0x07FFFF), 0x1234);
    ScdSubWriteWord(0x07FFFF, 0xABCD);
    EXPECT_EQ(PrgRam[0x7FFFE], 0xAB);
    EXPECT_EQ(PrgRam[0x7FFFF], 0xCD);
    EXPECT_EQ(PrgRam[0x80000], 0) << "guard untouched";
    ScdSubWriteWord(0x0BFFFF, 0x1122);
    EXPECT_EQ(WordRam2M[0x3FFFE], 0x11);
    EXPECT_EQ(WordRam2M[0x40000], 0);
    // 1M with RET 1: the sub CPU holds bank 0, so a word running past its end would land in bank
    // 1.
    GateArrayMainRegisters[3] = 0x05;
    ScdSubWriteWord(0x0DFFFF, 0x3344);
    EXPECT_EQ(WordRam1M[0x1FFFE], 0x33);
    EXPECT_EQ(WordRam1M[0x20000], 0) << "bank 1 untouched";
    // Still in 1M, where this range is not a linear view of a bank, so only the agreement of odd
    // and even address is checked.
    EXPECT_EQ(ScdSubReadWord(0x0BFFFF), ScdSubReadWord(0x0BFFFE));
}

TEST_F(ScdMapTest, PcmRegistersThroughTheWindowRepeat) {
    ScdSubWriteByte(0xFF000F, 0x40); // select channel 0
    // The registers repeat every 0x4000 bytes on odd addresses: 0xC011 is 0x0011, register 8. A
    // clear bit turns a channel on, so 0xFE leaves only channel 0 playing.
    ScdSubWriteByte(0xFFC011, 0xFE);
    EXPECT_EQ(PcmControl.OnMask, 0x01);
}

TEST_F(ScdMapTest, Z80BankWindowReadsTheCellImage) {
    GateArrayMainRegisters[3] = 0x05;
    Z80BankAddress = 0x220000;
    WordRam1M[kWordRam1MBankBytes + 0x104] = 0x9C;
    // 0x8404 is offset 0x404 in the bank window, so it reads main 0x220404, which the cell image
    // takes from 0x104 in bank 1.
    EXPECT_EQ(ScdZ80ReadByte(0x8404), 0x9C);
    Z80Ram[0x10] = 0x34;
    Z80Ram[0x11] = 0x12;
    // The Z80 is little-endian: the byte at the lower address is the low half.
    EXPECT_EQ(ScdZ80ReadWord(0x0010), 0x1234);
    EXPECT_EQ(ScdZ80ReadByte(0x6000), 0xFF);
    ScdZ80WriteByte(0x6000, 1);
    // Each write shifts the bank address right by one and enters its bit at bit 23: 0x220000
    // becomes 0x110000, then 0x910000.
    EXPECT_EQ(Z80BankAddress, 0x800000u | ((0x220000u >> 1) & 0xFF8000));
}

TEST_F(ScdMapTest, PointerHooksMapWholeRegions) {
    GateArrayMainRegisters[3] = 0x41; // PRG-RAM bank 1, 2M
    EXPECT_EQ(ScdMainAddressToPointer(0x000100), RomImage + 0x100);
    EXPECT_EQ(ScdMainAddressToPointer(0x020100), PrgRam + 0x20100);
    EXPECT_EQ(ScdMainAddressToPointer(0x200100), WordRam2M + 0x100);
    EXPECT_EQ(ScdMainAddressToPointer(0xFF0100), WorkRam + 0x100);
    // The way back also goes by the current bank: offset 0x20100 less bank 1's 0x20000, plus the
    // window's 0x020000.
    EXPECT_EQ(ScdMainPointerToAddress(PrgRam + 0x20100), 0x020100u);
    EXPECT_EQ(ScdMainPointerToAddress(WordRam2M + 0x100), 0x200100u);
    EXPECT_EQ(ScdMainPointerToAddress(WorkRam + 0x100), 0xFF0100u);
    // A pointer just past the BIOS still counts on linearly, although address 0x020004 itself
    // leads to PRG-RAM.
    EXPECT_EQ(ScdMainPointerToAddress(RomImage + 0x20004), 0x020004u) << "guard of the BIOS";
    GateArrayMainRegisters[3] = 0x05;
    EXPECT_EQ(ScdMainAddressToPointer(0x200100), WordRam1M + kWordRam1MBankBytes + 0x100);
    EXPECT_EQ(ScdSubAddressToPointer(0x0C0100), WordRam1M + 0x100);
    // The sub CPU now holds bank 0, yet a pointer into bank 1 converts as well, so one taken
    // before a swap keeps its address.
    EXPECT_EQ(ScdSubPointerToAddress(WordRam1M + kWordRam1MBankBytes + 0x100), 0x0C0100u);
    EXPECT_EQ(ScdSubPointerToAddress(PrgRam + 0x1234), 0x1234u);
    GateArrayMainRegisters[3] = 0x01;
    // In 2M the sub CPU sees the block from 0x080000, so 0x0A0100 is offset 0x20100.
    EXPECT_EQ(ScdSubAddressToPointer(0x0A0100), WordRam2M + 0x20100);
    EXPECT_EQ(ScdSubPointerToAddress(WordRam2M + 0x20100), 0x0A0100u);
}

} // namespace
