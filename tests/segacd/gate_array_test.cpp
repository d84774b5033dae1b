// The gate array's registers on both sides, the Word RAM hand-over and layout copies, the cell and dot
// images and the font unit.
#include <cstring>
#include <vector>

#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "scd_fixture_support.h"
#include "segacd/scd_machine.h"
#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// Writes gate array registers from one CPU's side and checks what both sides read back and what
// changes in Word RAM, the BIOS image and the sub CPU. The helpers add a register offset to each
// side's base, so the same offset can be tried from both. Every test starts from a bare power-up,
// and the parameterized ones get a fresh one for each table row. Register 3 sets the Word RAM
// layout, so the tests of banks and images write it before they use the CPUs' own addresses.
class GateArrayTest : public ScdMachineTest {
  protected:
    void SetUp() override {
        ScdMachineTest::SetUp();
        PowerUpBare();
    }
    static uint8_t MainRead(uint32_t a) { return ScdMainReadByte(0xA12000 + a); }
    static void MainWrite(uint32_t a, uint8_t v) { ScdMainWriteByte(0xA12000 + a, v); }
    static uint8_t SubRead(uint32_t a) { return ScdSubReadByte(0xFF8000 + a); }
    static void SubWrite(uint32_t a, uint8_t v) { ScdSubWriteByte(0xFF8000 + a, v); }
};

TEST_F(GateArrayTest, ResetState) {
    // The bus request bit is set and the reset bit clear, so the sub CPU does not run. Register 3
    // starts in the 2M layout with RET set.
    EXPECT_EQ(MainRead(0x01), 0x02);
    EXPECT_EQ(MainRead(0x03), 0x01);
    EXPECT_EQ(SubRead(0x00), 0x01);
    EXPECT_EQ(SubRead(0x03), 0x01);
    for (uint32_t a : {0x05u, 0x08u, 0x0Bu, 0x30u, 0x1FFu})
        EXPECT_EQ(MainRead(a), 0) << a;
    for (uint32_t a : {0x06u, 0x30u, 0x32u, 0x4Cu, 0x68u, 0x1FFu})
        EXPECT_EQ(SubRead(a), 0) << a;
}

// One write on one side and what both sides read back.
struct RegisterCase {
    const char* name;
    bool subWrites;
    uint32_t offset;
    uint8_t value;
    uint32_t mainOffset; // read on the main side
    uint8_t mainValue;
    uint32_t subOffset; // read on the sub side
    uint8_t subValue;
};
// Rows start from the reset state, so a refused write to an empty register reads back as 0. For
// the flag bytes the writing side decides the target: the main CPU's write to 0x0F lands in 0x0E,
// and the sub CPU's write to 0x0E lands in 0x0F rotated right by one bit, 0x03 becoming 0x81.
const RegisterCase kRegisterCases[] = {
    {"main_flag_byte", false, 0x0E, 0x5A, 0x0E, 0x5A, 0x0E, 0x5A},
    {"main_write_of_sub_flag_lands_in_main_flag", false, 0x0F, 0x55, 0x0E, 0x55, 0x0F, 0x00},
    {"sub_flag_byte_write_rotated", true, 0x0E, 0x03, 0x0F, 0x81, 0x0F, 0x81},
    {"sub_flag_byte", true, 0x0F, 0x44, 0x0F, 0x44, 0x0F, 0x44},
    {"command_byte", false, 0x15, 0x99, 0x15, 0x99, 0x15, 0x99},
    {"sub_cannot_write_command", true, 0x15, 0x99, 0x15, 0x00, 0x15, 0x00},
    {"status_byte", true, 0x2A, 0x77, 0x2A, 0x77, 0x2A, 0x77},
    {"main_cannot_write_status", false, 0x2A, 0x77, 0x2A, 0x00, 0x2A, 0x00},
    {"write_protect", false, 0x02, 0x10, 0x02, 0x10, 0x02, 0x10},
    {"sub_cannot_write_protect", true, 0x02, 0x10, 0x02, 0x00, 0x02, 0x00},
    {"sub_byte_1_reads_one", true, 0x01, 0x00, 0x01, 0x02, 0x01, 0x01},
    {"led_byte", true, 0x00, 0x03, 0x01, 0x02, 0x00, 0x03},
    {"timer_value", true, 0x31, 0x40, 0x31, 0x00, 0x31, 0x40},
    {"interrupt_mask", true, 0x33, 0x3E, 0x33, 0x00, 0x33, 0x3E},
    {"drive_command_bytes", true, 0x45, 0x0C, 0x45, 0x00, 0x45, 0x0C},
    {"drive_data_mode_ignored", true, 0x36, 0x01, 0x36, 0x00, 0x36, 0x00},
    {"font_pixels_read_only", true, 0x52, 0x77, 0x52, 0x00, 0x52, 0x00},
    {"stamp_register", true, 0x5A, 0x12, 0x5A, 0x00, 0x5A, 0x12},
    {"unused_sub", true, 0x70, 0x12, 0x70, 0x00, 0x70, 0x00},
    {"unused_main", false, 0x40, 0x12, 0x40, 0x00, 0x40, 0x00},
};

class GateArrayRegisterTest : public GateArrayTest, public testing::WithParamInterface<RegisterCase> {};

TEST_P(GateArrayRegisterTest, WriteAndReadBack) {
    const RegisterCase& c = GetParam();
    if (c.subWrites)
        SubWrite(c.offset, c.value);
    else
        MainWrite(c.offset, c.value);
    EXPECT_EQ(MainRead(c.mainOffset), c.mainValue);
    EXPECT_EQ(SubRead(c.subOffset), c.subValue);
}
INSTANTIATE_TEST_SUITE_P(Registers, GateArrayRegisterTest, testing::ValuesIn(kRegisterCases),
                         TaloCaseNames::CaseName());

TEST_F(GateArrayTest, WordWriteOfFlagByteIsTwoByteWrites) {
    // 0x12 goes to 0x0E and lands in 0x0F rotated, as 0x09; then 0x34 goes to 0x0F itself and
    // replaces it.
    ScdSubWriteWord(0xFF800E, 0x1234);
    EXPECT_EQ(SubRead(0x0F), 0x34) << "the second byte write wins";
}

TEST_F(GateArrayTest, SubCpuResetOnlyOnRisingEdge) {
    // The reset loads the stack pointer and PC from the first eight bytes of program RAM, so they
    // must be in place before the reset bit rises.
    PrgRam[0] = 0x00, PrgRam[1] = 0x07, PrgRam[2] = 0xF0, PrgRam[3] = 0x00; // SSP 0x7F000
    PrgRam[4] = 0x00, PrgRam[5] = 0x00, PrgRam[6] = 0x12, PrgRam[7] = 0x00; // PC 0x1200
    MainWrite(0x01, 0x01);
    EXPECT_EQ(M68kSubCpu.Context.Pc, 0x1200u);
    EXPECT_EQ(M68kSubCpu.Context.Regs[15], 0x7F000u);
    EXPECT_TRUE(ScdSubCpuRunning());
    M68kSubCpu.Context.Pc = 0x2000;
    MainWrite(0x01, 0x01);
    EXPECT_EQ(M68kSubCpu.Context.Pc, 0x2000u) << "no second reset";
    // Bit 1 asks for the bus: the sub CPU stops but keeps its PC. With both bits 0 it stays
    // stopped, held in reset.
    MainWrite(0x01, 0x03);
    EXPECT_FALSE(ScdSubCpuRunning()) << "bus requested";
    EXPECT_EQ(M68kSubCpu.Context.Pc, 0x2000u);
    MainWrite(0x01, 0x00);
    EXPECT_FALSE(ScdSubCpuRunning());
}

TEST_F(GateArrayTest, LevelTwoRequestHonoursTheMask) {
    MainWrite(0x00, 0x01);
    EXPECT_EQ(MainRead(0x00), 0x80) << "masked: dropped";
    // PendingInterrupts has one bit per level: 0x04 is level 2, and the 0x7E used below covers
    // levels 1 to 6. Bit 0 of the main side's register 0 shows whether level 2 is pending.
    EXPECT_EQ(M68kSubCpu.Context.PendingInterrupts & 0x04, 0);
    SubWrite(0x33, 0x04);
    MainWrite(0x00, 0x01);
    EXPECT_EQ(MainRead(0x00), 0x81);
    SubWrite(0x33, 0x00);
    EXPECT_EQ(MainRead(0x00), 0x80) << "masking withdraws the pending level";
    GateArrayRequestInterrupt(0x08);
    EXPECT_EQ(M68kSubCpu.Context.PendingInterrupts & 0x7E, 0);
}

TEST_F(GateArrayTest, DriveInterfaceBitPublishesStatusOnce) {
    SubWrite(0x33, 0x10);
    std::memset(GateArraySubRegisters + 0x38, 0x5, 10);
    SubWrite(0x37, 0x04);
    EXPECT_EQ(SubRead(0x38), 0);
    EXPECT_EQ(SubRead(0x40), 0);
    EXPECT_EQ(SubRead(0x41), 0x0F);
    EXPECT_EQ(M68kSubCpu.Context.PendingInterrupts & 0x10, 0x10);
    // With the pending bits cleared and 0x41 changed by hand, writing bit 2 while it is already
    // set must raise no interrupt and leave 0x41 alone.
    M68kSubCpu.Context.PendingInterrupts = 0;
    GateArraySubRegisters[0x41] = 0x03;
    SubWrite(0x37, 0x04);
    EXPECT_EQ(M68kSubCpu.Context.PendingInterrupts & 0x10, 0);
    EXPECT_EQ(SubRead(0x41), 0x03);
    EXPECT_EQ(SubRead(0x37), 0x04);
}

TEST_F(GateArrayTest, StopwatchReadsTwelveBitsAndClears) {
    // The twelve visible bits are bits 19 to 30; the 5 lies in the fraction below them and does
    // not show. One more unit makes 0x1000, whose low twelve bits are 0. The sub CPU's write
    // clears the fraction as well.
    GateArrayStopwatch = (0xFFFu << 19) + 5;
    EXPECT_EQ(MainRead(0x0C), 0x0F);
    EXPECT_EQ(MainRead(0x0D), 0xFF);
    EXPECT_EQ(SubRead(0x0D), 0xFF);
    GateArrayStopwatch += 1u << 19;
    EXPECT_EQ(MainRead(0x0C), 0x00) << "wraps from 0xFFF to 0";
    SubWrite(0x0C, 0);
    EXPECT_EQ(GateArrayStopwatch, 0u);
}

TEST_F(GateArrayTest, HintVectorLivesInTheBios) {
    // Registers 6 and 7 are the low word of the 68000's level 4 interrupt vector, which starts at
    // 0x70.
    MainWrite(0x06, 0x12);
    MainWrite(0x07, 0x34);
    EXPECT_EQ(RomImage[0x72], 0x12);
    EXPECT_EQ(RomImage[0x73], 0x34);
    EXPECT_EQ(MainRead(0x07), 0x34);
}

// Memory-mode sequences: each step a side and a value, then the A12003 and FF8003 read-back.
struct ModeStep {
    bool sub;
    uint8_t value;
    uint8_t mainAfter;
    uint8_t subAfter;
};
struct ModeCase {
    const char* name;
    ModeStep steps[3];
    int count;
};
// Bit 0 is RET, bit 1 DMNA, bit 2 the 1M layout, bits 3 and 4 the priority mode and bits 6 and 7
// the bank. The priority mode shows on the sub side alone, the bank on the main side alone. In 1M
// the main CPU sets DMNA by writing it as 0: after 0x05, writing 0x00 gives 0x07, while writing
// 0x02 leaves 0x05. From 0x07, the sub CPU's 0x04 changes RET and clears DMNA.
const ModeCase kModeCases[] = {
    // Until the sub CPU first writes FF8003, the reset value of its byte 3 keeps bit 0 set there.
    {"main_hands_over_in_2m", {{false, 0x02, 0x02, 0x03}}, 1},
    {"sub_returns_in_2m", {{false, 0x02, 0x02, 0x03}, {true, 0x01, 0x01, 0x01}}, 2},
    {"main_dmna_zero_changes_nothing_in_2m", {{false, 0x00, 0x01, 0x01}}, 1},
    {"sub_ret_zero_changes_nothing_in_2m", {{false, 0x02, 0x02, 0x03}, {true, 0x00, 0x02, 0x02}}, 2},
    {"bank_bits_kept", {{false, 0xC0, 0xC1, 0x01}}, 1},
    {"sub_goes_1m_keeping_ret", {{true, 0x05, 0x05, 0x05}}, 1},
    {"sub_goes_1m_other_ret", {{true, 0x04, 0x04, 0x04}}, 1},
    {"main_dmna_zero_in_1m_sets_it", {{true, 0x05, 0x05, 0x05}, {false, 0x00, 0x07, 0x07}}, 2},
    {"main_dmna_one_in_1m_leaves_it", {{true, 0x05, 0x05, 0x05}, {false, 0x02, 0x05, 0x05}}, 2},
    {"ret_swap_in_1m_clears_dmna",
     {{true, 0x05, 0x05, 0x05}, {false, 0x00, 0x07, 0x07}, {true, 0x04, 0x04, 0x04}},
     3},
    {"back_to_2m_sets_dmna", {{true, 0x05, 0x05, 0x05}, {true, 0x00, 0x02, 0x02}}, 2},
    {"back_to_2m_with_ret", {{true, 0x05, 0x05, 0x05}, {true, 0x01, 0x01, 0x01}}, 2},
    {"priority_mode_on_sub_side", {{true, 0x19, 0x01, 0x19}}, 1},
};

class MemoryModeTest : public GateArrayTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(MemoryModeTest, Sequence) {
    const ModeCase& c = GetParam();
    for (int i = 0; i < c.count; ++i) {
        const ModeStep& s = c.steps[i];
        if (s.sub)
            SubWrite(0x03, s.value);
        else
            MainWrite(0x03, s.value);
        EXPECT_EQ(MainRead(0x03), s.mainAfter) << "step " << i;
        EXPECT_EQ(SubRead(0x03), s.subAfter) << "step " << i;
    }
}
INSTANTIATE_TEST_SUITE_P(MemoryMode, MemoryModeTest, testing::ValuesIn(kModeCases),
                         TaloCaseNames::CaseName());

TEST_F(GateArrayTest, LayoutCopiesInterleaveWordsBothWays) {
    for (uint32_t i = 0; i < kWordRam2MBytes; ++i)
        WordRam2M[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    std::vector<uint8_t> before(WordRam2M, WordRam2M + kWordRam2MBytes);
    SubWrite(0x03, 0x04); // 1M, sub CPU bank 1
    const uint8_t* bank0 = WordRam1M;
    const uint8_t* bank1 = WordRam1M + kWordRam1MBankBytes;
    // Even words of the 2M layout go to bank 0 and odd words to bank 1. For i = 1, bytes 4 and 5
    // land at offset 2 of bank 0, and bytes 6 and 7 at offset 2 of bank 1.
    for (uint32_t i : {0u, 1u, 0x1234u, 0xFFFFu}) {
        EXPECT_EQ(bank0[2 * i], before[4 * i]);
        EXPECT_EQ(bank0[2 * i + 1], before[4 * i + 1]);
        EXPECT_EQ(bank1[2 * i], before[4 * i + 2]);
        EXPECT_EQ(bank1[2 * i + 1], before[4 * i + 3]);
    }
    // Both CPUs write into their banks; the way back carries it.
    ScdMainWriteByte(0x200000, 0xAA); // main bank 0, word 0
    ScdSubWriteWord(0xC0000, 0xBBCC); // sub bank 1, word 0
    SubWrite(0x03, 0x00);
    // Word 0 of bank 0 returns to bytes 0 and 1, and word 0 of bank 1 to bytes 2 and 3. Byte 1
    // keeps its old value because the main CPU wrote a single byte.
    EXPECT_EQ(WordRam2M[0], 0xAA);
    EXPECT_EQ(WordRam2M[1], before[1]);
    EXPECT_EQ(WordRam2M[2], 0xBB);
    EXPECT_EQ(WordRam2M[3], 0xCC);
    EXPECT_EQ(std::memcmp(WordRam2M + 4, before.data() + 4, kWordRam2MBytes - 4), 0);
}

TEST_F(GateArrayTest, RetExchangesBanksWithoutCopy) {
    SubWrite(0x03, 0x05); // 1M, RET 1: main bank 1, sub bank 0
    // One mark per bank: when RET changes, each CPU sees the other mark although neither has been
    // written again.
    WordRam1M[0] = 0x10;
    WordRam1M[kWordRam1MBankBytes] = 0x20;
    EXPECT_EQ(ScdMainReadByte(0x200000), 0x20);
    EXPECT_EQ(ScdSubReadByte(0xC0000), 0x10);
    SubWrite(0x03, 0x04);
    EXPECT_EQ(ScdMainReadByte(0x200000), 0x10);
    EXPECT_EQ(ScdSubReadByte(0xC0000), 0x20);
}

struct CellCase {
    uint32_t offset, index;
};
TEST_F(GateArrayTest, CellImageAddressing) {
    const CellCase cases[] = {
        {0x00000, 0x00000}, {0x00001, 0x00001}, {0x00004, 0x00100}, {0x0003F, 0x00F03},
        {0x00404, 0x00104}, {0x0FFFF, 0xFFFF},  {0x10200, 0x10004}, {0x10004, 0x10100},
        {0x18100, 0x18004}, {0x1C080, 0x1C004}, {0x1E000, 0x1E000}, {0x1FFFF, 0x1FFFF},
    };
    for (const CellCase& c : cases)
        EXPECT_EQ(GateArrayCellIndex(c.offset), c.index) << std::hex << c.offset;
    SubWrite(0x03, 0x05); // main bank 1
    uint8_t* bank = WordRam1M + kWordRam1MBankBytes;
    bank[0x104] = 0x5A;
    bank[0x105] = 0xA5;
    EXPECT_EQ(ScdMainReadByte(0x220404), 0x5A);
    EXPECT_EQ(ScdMainReadWord(0x220404), 0x5AA5);
    ScdMainWriteWord(0x230200, 0x1234);
    EXPECT_EQ(bank[0x10004], 0x12);
    EXPECT_EQ(bank[0x10005], 0x34);
}

TEST_F(GateArrayTest, DotImagePixelsUnderPriorityModes) {
    SubWrite(0x03, 0x05); // 1M, sub bank 0
    uint8_t* bank = WordRam1M;
    struct DotCase {
        uint8_t mode, stored, written, result;
    };
    // Mode 0 stores whatever is written. Mode 1 writes only over a stored 0, so 5 over 3 leaves 3.
    // Mode 2 ignores a written 0, so 0 over 4 leaves 4 but 7 replaces it. Mode 3 keeps the stored
    // 4 here too.
    const DotCase cases[] = {
        {0, 3, 5, 5}, {0, 3, 0, 0}, {1, 0, 5, 5}, {1, 3, 5, 3}, {2, 4, 0, 4}, {2, 4, 7, 7}, {3, 4, 0, 4},
    };
    for (const DotCase& c : cases) {
        SubWrite(0x03, static_cast<uint8_t>(0x05 | c.mode << 3));
        // The low nibble 9 is the neighbouring pixel, which a one-pixel write must keep.
        bank[0x10] = static_cast<uint8_t>(c.stored << 4 | 0x9);
        ScdSubWriteByte(0x80020, c.written); // pixel 0x20: high nibble of byte 0x10
        EXPECT_EQ(bank[0x10] >> 4, c.result) << int(c.mode) << " " << int(c.written);
        EXPECT_EQ(bank[0x10] & 0xF, 0x9);
        EXPECT_EQ(ScdSubReadByte(0x80020), c.result);
    }
    // The loop ends in mode 3, so mode 0 is set again. Each byte of the word is one pixel: 0x0A
    // and 0x0B pack into 0xAB at 0x40 / 2 = 0x20.
    SubWrite(0x03, 0x05);
    ScdSubWriteWord(0x80040, 0x0A0B);
    EXPECT_EQ(bank[0x20], 0xAB);
    EXPECT_EQ(ScdSubReadWord(0x80040), 0x0A0B);
}

TEST_F(GateArrayTest, FontExpansion) {
    SubWrite(0x4D, 0x21);
    SubWrite(0x4E, 0xA5);
    SubWrite(0x4F, 0xC3);
    // The bits 0xA5C3 are taken from the top, two to a byte; a 1 gives the colour 2 from the high
    // nibble of 0x4D and a 0 the colour 1 from the low one. Bits 10 make 0x21, 11 make 0x22 and 00
    // make 0x11.
    const uint8_t expected[8] = {0x21, 0x21, 0x12, 0x12, 0x22, 0x11, 0x11, 0x22};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(SubRead(0x50 + k), expected[k]) << k;
}

} // namespace
