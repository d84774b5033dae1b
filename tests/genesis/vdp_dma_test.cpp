// The VDP's DMA: 68000-to-VDP transfers with their per-word costs, slicing and deferred port writes,
// their sources on the Genesis and the Sega CD, VRAM fill and VRAM copy.
#include "common/byte_order.h"
#include "tests/genesis/vdp_fixture.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// Starts each test with DMA allowed and the display off, so that costs come from the blanking
// table unless a test turns the display on.
class DmaTest : public VdpTest {
  protected:
    void SetUp() override {
        VdpTest::SetUp();
        SetRegister(1, 0x14); // DMA enabled, display disabled
    }
    // Sources are even byte addresses, but the registers hold the word address, hence the shifts
    // by 1, 9 and 17. The mask keeps bit 7 of register 23 clear, which selects a transfer from
    // 68000 memory rather than a fill or copy. Source 0x012344 becomes word address 0x91A2, so
    // registers 21 and 22 get 0xA2 and 0x91.
    static void Program(uint32_t source, uint32_t words) {
        SetRegister(19, static_cast<uint8_t>(words));
        SetRegister(20, static_cast<uint8_t>(words >> 8));
        SetRegister(21, static_cast<uint8_t>(source >> 1));
        SetRegister(22, static_cast<uint8_t>(source >> 9));
        SetRegister(23, static_cast<uint8_t>((source >> 17) & 0x7F));
    }
    // Starts a 68000 transfer of `words` words from `source` to `code`'s memory at `address`, with
    // `cycles` whole cycles left in the slice.
    static void Start(uint8_t code, uint32_t address, uint32_t source, uint32_t words, int cycles) {
        // The order matters: the command starts moving words at once, so the length, source and
        // cycle budget must be ready before it.
        Program(source, words);
        SetCyclesLeft(cycles);
        Command(code | kVdpAccessDma, address);
    }
    // Stores each word's own index, so a word seen in VRAM tells which offset it was read from.
    // The index is cut to 16 bits and the pattern therefore repeats every 128 KB.
    void FillRomWithOffsets() {
        for (uint32_t o = 0; o < kRomImageSize; o += 2)
            WriteBe16(&RomImage[o], static_cast<uint16_t>(o >> 1));
    }
    // Drops the fraction of the 16.16 counter. The shift rounds down, so a raw counter of -1
    // counts as one cycle more than the budget.
    static int CyclesSpent(int start) { return start - (M68kMainCpu.Context.CycleCounter >> 16); }
};

// A transfer that fits in one slice, and the whole cycles it must take. The source matters to the
// cost because its word address modulo 32 picks the entry of the cost table.
struct CostCase {
    const char* name;
    bool h40, active;
    uint8_t code;
    uint32_t source, words;
    int cycles;
};

// A charge falls between two words, so n words cost n - 1 entries: one word is free and 32 words
// add up 31 entries. Source 0x022 is word 17, whose active H40 entry is 28, while word 16 costs
// 27. VRAM as the destination doubles the cost (73 becomes 146), but VSRAM is charged like CRAM.
// From source 0x03E, three words use entry 31 and then entry 0, giving 3 + 2 = 5.
const CostCase kCostCases[] = {
    // name                                 h40    active code              source words cycles
    {"one_word_is_free", true, false, kVdpCramWrite, 0x000, 1, 0},
    {"two_words_one_entry", true, false, kVdpCramWrite, 0x000, 2, 2},
    {"h40_blank_cram_32_words", true, false, kVdpCramWrite, 0x000, 32, 73},
    {"h40_blank_vram_32_words", true, false, kVdpVramWrite, 0x000, 32, 146},
    {"h40_blank_vsram_like_cram", true, false, kVdpVsramWrite, 0x000, 3, 4},
    {"h40_blank_wraps_after_entry_31", true, false, kVdpCramWrite, 0x03E, 3, 5},
    {"h40_active_entry_17", true, true, kVdpCramWrite, 0x022, 2, 28},
    {"h40_active_entry_17_vram", true, true, kVdpVramWrite, 0x022, 2, 56},
    {"h40_active_other_entry", true, true, kVdpCramWrite, 0x020, 2, 27},
    {"h32_blank_cram_32_words", false, false, kVdpCramWrite, 0x000, 32, 90},
    {"h32_active_cram_3_words", false, true, kVdpCramWrite, 0x000, 3, 60},
    {"h32_active_vram_3_words", false, true, kVdpVramWrite, 0x004, 3, 122},
};

class DmaCostTest : public DmaTest, public testing::WithParamInterface<CostCase> {};

TEST_P(DmaCostTest, CyclesChargedWithinOneCall) {
    const CostCase& c = GetParam();
    SetRegister(12, c.h40 ? 0x81 : 0x00);
    SetRegister(1, c.active ? 0x54 : 0x14);
    SetRegister(15, 2);
    // A budget of 1000 cycles exceeds every cost in the table, so the transfer ends inside this
    // call and the request bit 0x80 must be clear again.
    Start(c.code, 0, c.source, c.words, 1000);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
    EXPECT_EQ(CyclesSpent(1000), c.cycles);
    EXPECT_EQ(Requests() & 0x80, 0);
}
INSTANTIATE_TEST_SUITE_P(Costs, DmaCostTest, testing::ValuesIn(kCostCases), TaloCaseNames::CaseName());

TEST_F(DmaTest, VerticalBlankingUsesTheBlankingTableWithTheDisplayOn) {
    SetRegister(1, 0x54);
    // The blanking bit is set directly, without moving the beam, to show that it overrides the
    // display-on bit when the cost table is chosen.
    VdpPortState.Status |= kVdpStatusVBlank;
    Start(kVdpCramWrite, 0, 0x022, 2, 1000);
    EXPECT_EQ(CyclesSpent(1000), 2); // entry 17 of the blanking table, not the active 28
}

struct LineCase {
    const char* name;
    bool h40, active;
    uint8_t code;
    uint32_t words;
};

// Words moved in one line's 487 cycles: each charge follows a word, and the word whose charge
// overdraws the slice has already moved.
TEST_F(DmaTest, WordsPerLine) {
    const LineCase cases[] = {
        {"h40_blank_cram", true, false, kVdpCramWrite, 206},
        {"h40_blank_vram", true, false, kVdpVramWrite, 103},
        {"h40_active_cram", true, true, kVdpCramWrite, 19},
        {"h32_blank_cram", false, false, kVdpCramWrite, 168},
        {"h32_active_cram", false, true, kVdpCramWrite, 17},
    };
    for (const LineCase& c : cases) {
        VdpReset();
        SetRegister(12, c.h40 ? 0x81 : 0x00);
        SetRegister(1, c.active ? 0x54 : 0x14);
        // With the address fixed, 1000 words can go to CRAM without running past its end, which
        // would finish the transfer early.
        SetRegister(15, 0); // the destination address stays put
        Start(c.code, 0, 0, 1000, kLineCycles);
        EXPECT_EQ(1000 - VdpPortState.DmaWordsLeft, c.words) << c.name;
        // An overdrawn slice leaves exactly -1 in the counter, not the size of the overdraft, so
        // the excess is not carried over.
        EXPECT_EQ(M68kMainCpu.Context.CycleCounter, -1) << c.name;
        EXPECT_EQ(Requests() & 0x80, 0x80) << c.name;
        // Moves the remaining words, so that no transfer is still pending when the next case
        // programs the registers.
        VdpFinishDma();
    }
}

TEST_F(DmaTest, TransferResumesSliceBySliceWithinItsWindow) {
    FillRomWithOffsets();
    // With no cycles left one word still moves before its charge overdraws the slice, which leaves
    // 39 of the 40 words and the source two bytes further on.
    Start(kVdpVramWrite, 0, 0x1FFF0, 40, 0);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 39u);
    EXPECT_EQ(VdpPortState.DmaSource, 0x1FFF2u);
    EXPECT_EQ(Requests() & 0x80, 0x80);
    EXPECT_EQ(M68kMainCpu.Context.CycleCounter, -1);
    int slices = 0;
    while (VdpPortState.DmaWordsLeft != 0) {
        // Each slice needs a new budget, since the previous one left the counter at -1. VdpRunDma
        // then continues from the stored source, address and word count.
        SetCyclesLeft(20);
        VdpRunDma();
        // Stops the test if a slice makes no progress, instead of looping forever.
        ASSERT_LT(++slices, 100);
    }
    EXPECT_GT(slices, 2);
    EXPECT_EQ(Requests() & 0x80, 0);
    for (uint32_t i = 0; i < 40; ++i) {
        const uint32_t offset = (0x1FFF0 + 2 * i) & 0x1FFFF; // wraps to the start of the same window
        EXPECT_EQ(VramWord(2 * i), offset >> 1) << i;
    }
}

// The source advances in its low 17 bits while the upper bits stay fixed: after 0x3FFFE comes
// 0x20000, not 0x40000. The different marker words show which of the two was read.
TEST_F(DmaTest, SourceWrapsInsideItsOwn128KWindow) {
    WriteBe16(&RomImage[0x3FFFC], 0x1111);
    WriteBe16(&RomImage[0x3FFFE], 0x2222);
    WriteBe16(&RomImage[0x20000], 0x3333);
    WriteBe16(&RomImage[0x40000], 0x4444); // the next window, not reached
    Start(kVdpVramWrite, 0, 0x3FFFC, 3, 1000);
    EXPECT_EQ(VramWord(0), 0x1111);
    EXPECT_EQ(VramWord(2), 0x2222);
    EXPECT_EQ(VramWord(4), 0x3333);
}

// Work RAM is indexed by the low 16 bits of the source, so 0xFFFFFE is followed by offset 0.
TEST_F(DmaTest, WorkRamSourceWrapsInsideWorkRam) {
    WriteBe16(&WorkRam[0xFFFC], 0x1111);
    WriteBe16(&WorkRam[0xFFFE], 0x2222);
    WriteBe16(&WorkRam[0x0000], 0x3333);
    Start(kVdpVramWrite, 0, 0xFFFFFC, 3, 1000);
    EXPECT_EQ(VramWord(0), 0x1111);
    EXPECT_EQ(VramWord(2), 0x2222);
    EXPECT_EQ(VramWord(4), 0x3333);
}

TEST_F(DmaTest, SourcesBetweenCartridgeAndWorkRamAreRefused) {
    for (uint32_t source : {0x400000u, 0x800000u, 0xDFFFFEu}) {
        SetCyclesLeft(100);
        // A marker other than zero, so that even a single stored zero word would show.
        Vram[0] = 0x77;
        Start(kVdpVramWrite, 0, source, 4, 100);
        EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u) << source;
        EXPECT_EQ(Requests(), 0) << source;
        EXPECT_EQ(CyclesSpent(100), 0) << source;
        EXPECT_EQ(Vram[0], 0x77) << source;
    }
}

// A null memory pointer has to be treated as a source that cannot be read: nothing is stored and
// the 68000 is not left waiting on a request.
TEST_F(DmaTest, MissingSourceMemoryEndsTheTransfer) {
    RomImage = nullptr;
    Start(kVdpVramWrite, 0, 0x000100, 4, 100);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
    EXPECT_EQ(Requests(), 0);
    EXPECT_EQ(VramWord(0), 0);
}

TEST_F(DmaTest, DestinationLeavingItsMemoryEndsTheTransfer) {
    FillRomWithOffsets();
    // Two of the ten words fit, at 0xFFFC and 0xFFFE. The next address would be 0x10000, so the
    // transfer stops there and drops the other eight.
    Start(kVdpVramWrite, 0xFFFC, 0x000100, 10, 1000);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
    EXPECT_EQ(VramWord(0xFFFC), 0x80);
    EXPECT_EQ(VramWord(0xFFFE), 0x81);
    EXPECT_EQ(VramWord(0x0000), 0);  // no wrap to the bottom of VRAM
    EXPECT_EQ(CyclesSpent(1000), 4); // one charge, doubled for VRAM

    SetRegister(15, 1); // odd CRAM address after one word
    Start(kVdpCramWrite, 0, 0x000100, 10, 1000);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
    EXPECT_EQ(CramWord(0), 0x80);
    EXPECT_EQ(CramWord(1), 0);
}

TEST_F(DmaTest, VsramWordsBeyondFortyAreDroppedButCounted) {
    FillRomWithOffsets();
    // VSRAM holds 40 words, or 0x50 bytes. The words for 0x4C and 0x4E are stored and those for
    // 0x50 and 0x52 are discarded, yet the address still moves by four steps of 2, from 0x4C to
    // 0x54. Unlike VRAM and CRAM, passing the end does not stop the transfer.
    Start(kVdpVsramWrite, 0x4C, 0x000100, 4, 1000);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
    EXPECT_EQ(ReadBe16(&Vsram[0x4C]), 0x80);
    EXPECT_EQ(ReadBe16(&Vsram[0x4E]), 0x81);
    EXPECT_EQ(ReadBe16(&Vsram[0x50]), 0);
    EXPECT_EQ(VdpPortState.Address, 0x54u);
}

TEST_F(DmaTest, OtherAccessCodesReadAndCountButStoreNothing) {
    FillRomWithOffsets();
    // Code 0x0F names no writable memory. The three words are still read and charged for two
    // entries of 2, but the address does not advance.
    Start(0x0F, 0x100, 0x000100, 3, 1000);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
    EXPECT_EQ(VdpPortState.Address, 0x100u);
    EXPECT_EQ(CyclesSpent(1000), 4); // not doubled
    for (uint32_t a = 0; a < kVramSize; ++a)
        ASSERT_EQ(Vram[a], 0) << a;
}

// Progress is kept in VdpPortState, so after the transfer registers 19 to 22 still hold the
// programmed length 0x0102 and word address 0x91A2.
TEST_F(DmaTest, RegistersKeepTheProgrammedLengthAndSource) {
    Start(kVdpVramWrite, 0, 0x012344, 0x0102, 100000 >> 4);
    VdpFinishDma();
    EXPECT_EQ(VdpRegisters[19], 0x02);
    EXPECT_EQ(VdpRegisters[20], 0x01);
    EXPECT_EQ(VdpRegisters[21], 0xA2);
    EXPECT_EQ(VdpRegisters[22], 0x91);
}

TEST_F(DmaTest, LengthZeroMeans65536Words) {
    // Keeps the destination at CRAM address 0; a growing address would leave CRAM and end the
    // transfer long before 65536 words. One word moves at zero cycles, hence 0xFFFF left.
    SetRegister(15, 0);
    Start(kVdpCramWrite, 0, 0, 0, 0);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0xFFFFu);
    VdpFinishDma();
}

TEST_F(DmaTest, DisabledDmaMakesAPlainCommand) {
    // Clears the DMA enable bit and keeps the rest of the register. The command then just sets
    // address and access code, with the DMA bit removed from the code.
    SetRegister(1, 0x04);
    Start(kVdpVramWrite, 0, 0x000100, 4, 100);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
    EXPECT_EQ(VdpPortState.AccessCode, kVdpVramWrite);
    EXPECT_EQ(CyclesSpent(100), 0);
}

// There is a single slot for a deferred write, holding the port offset and the data. 0x8A22 at
// offset 4, the control port, is the command that sets register 10 to 0x22; it replaces the
// waiting write to register 7, which is lost.
TEST_F(DmaTest, OnlyTheLastPortWriteDuringATransferIsCarriedOutAfterIt) {
    Start(kVdpVramWrite, 0, 0x000100, 100, 0);
    ASSERT_NE(VdpPortState.DmaWordsLeft, 0u);
    SetRegister(7, 0x05); // overwritten by the next write
    SetRegister(10, 0x22);
    EXPECT_EQ(VdpRegisters[10], 0x00);
    EXPECT_EQ(VdpDeferredWrite.Pending, 1);
    EXPECT_EQ(VdpDeferredWrite.Offset, 4u);
    EXPECT_EQ(VdpDeferredWrite.Data, 0x8A22u);
    VdpFinishDma();
    EXPECT_EQ(VdpRegisters[7], 0x00);
    EXPECT_EQ(VdpRegisters[10], 0x22);
    EXPECT_EQ(VdpDeferredWrite.Pending, 0);
    EXPECT_EQ(M68kMainCpu.Context.CycleCounter, -1);
    EXPECT_EQ(Requests() & 0x80, 0);
}

TEST_F(DmaTest, DeferredDataAndPsgWrites) {
    Start(kVdpVramWrite, 0, 0x000100, 4, 0);
    WriteData(0xBEEF);
    VdpFinishDma();
    // The four words fill addresses 0 to 7, so the deferred word lands at 8. Carried out before
    // the transfer ended, it would have landed inside the copied block.
    EXPECT_EQ(VramWord(8), 0xBEEF); // after the transfer's four words
    Start(kVdpVramWrite, 0, 0x000100, 4, 0);
    VdpWritePort(0x1A, 0x009F);
    EXPECT_EQ(VdpDeferredWrite.Offset, 0x1Au);
    VdpFinishDma();
    EXPECT_EQ(VdpDeferredWrite.Pending, 0);
}

// Holds without any transfer pending too: the 300 cycles left are given up and the slice ends.
TEST_F(DmaTest, FinishDmaLeavesTheCounterAtMinusOne) {
    SetCyclesLeft(300);
    VdpFinishDma();
    EXPECT_EQ(M68kMainCpu.Context.CycleCounter, -1);
}

// ---- Sega CD sources ---------------------------------------------------------------------------------

enum class ScdMemory { Bios, WordRam1M, WordRam2M, Cell, WorkRam, None };

// A Sega CD source address and the memory and byte offset its first word must come from. In mode,
// bit 2 selects the 1M layout of word RAM and bit 0 the bank.
struct ScdCase {
    const char* name;
    uint8_t mode;
    uint32_t source;
    ScdMemory memory;
    uint32_t offset;
};

// Word RAM is read one word behind the address: 0x200002 gives offset 0, and 0x200000 wraps to
// 0x1FFFE within its 128 KB half. In the 1M layout bank 1 begins at 0x20000 of the buffer, so
// 0x200102 reads 0x20100. The upper window at 0x220000 then goes through the cell reader, where
// 0x220012 becomes offset 0x10.
const ScdCase kScdCases[] = {
    // name                           mode  source     memory                offset
    {"bios", 0x00, 0x000100, ScdMemory::Bios, 0x00100},
    {"bios_top", 0x00, 0x01FFFE, ScdMemory::Bios, 0x1FFFE},
    {"word_ram_2m_one_word_behind", 0x00, 0x200002, ScdMemory::WordRam2M, 0x00000},
    {"word_ram_2m_start_wraps_back", 0x00, 0x200000, ScdMemory::WordRam2M, 0x1FFFE},
    {"word_ram_2m_upper_half", 0x00, 0x220002, ScdMemory::WordRam2M, 0x20000},
    {"word_ram_1m_bank_0", 0x04, 0x200002, ScdMemory::WordRam1M, 0x00000},
    {"word_ram_1m_bank_1", 0x05, 0x200102, ScdMemory::WordRam1M, 0x20100},
    {"word_ram_1m_cell_view", 0x04, 0x220012, ScdMemory::Cell, 0x00010},
    {"work_ram", 0x00, 0xFF1000, ScdMemory::WorkRam, 0x1000},
    {"between_bios_and_word_ram", 0x00, 0x100000, ScdMemory::None, 0},
    {"above_word_ram", 0x00, 0x240000, ScdMemory::None, 0},
};

// A global because the reader is a plain function and cannot reach the fixture. Any offset but the
// wanted one returns 0x1111, so a wrong address calculation fails the test.
uint32_t gCellOffsetWanted;
uint16_t TestCellRead(uint32_t offset) {
    return offset == gCellOffsetWanted ? 0xA55A : 0x1111;
}

// Adds both word RAM layouts as separate 256 KB buffers, so that reading the wrong layout gives
// zero instead of the marker.
class ScdSourceTest : public DmaTest, public testing::WithParamInterface<ScdCase> {
  protected:
    void SetUp() override {
        DmaTest::SetUp();
        CurrentMachine = MachineKind::SegaCd;
        wordRam1M_.assign(0x40000, 0);
        wordRam2M_.assign(0x40000, 0);
    }
    std::vector<uint8_t> wordRam1M_, wordRam2M_;
    uint8_t mode_ = 0;
};

TEST_P(ScdSourceTest, FirstWordComesFromTheRightMemory) {
    const ScdCase& c = GetParam();
    mode_ = c.mode;
    // The table points into the fixture's own buffers and mode_, so mode and marker word must be
    // set before Start, which reads them during the call.
    VdpScdDmaSources = {wordRam1M_.data(), wordRam2M_.data(), &mode_, TestCellRead};
    gCellOffsetWanted = c.offset;
    switch (c.memory) {
    case ScdMemory::Bios: WriteBe16(&RomImage[c.offset], 0xA55A); break;
    case ScdMemory::WordRam1M: WriteBe16(&wordRam1M_[c.offset], 0xA55A); break;
    case ScdMemory::WordRam2M: WriteBe16(&wordRam2M_[c.offset], 0xA55A); break;
    case ScdMemory::WorkRam: WriteBe16(&WorkRam[c.offset], 0xA55A); break;
    // The cell case gets its marker from TestCellRead, and a refused source has no memory to put
    // one in.
    case ScdMemory::Cell:
    case ScdMemory::None: break;
    }
    Start(kVdpVramWrite, 0, c.source, 2, 1000);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
    EXPECT_EQ(VramWord(0), c.memory == ScdMemory::None ? 0 : 0xA55A);
    EXPECT_EQ(Requests() & 0x80, 0);
}
INSTANTIATE_TEST_SUITE_P(ScdSources, ScdSourceTest, testing::ValuesIn(kScdCases), TaloCaseNames::CaseName());

// Runs without a parameter, so neither this test nor the fixture's SetUp may call GetParam.
TEST_F(ScdSourceTest, MissingWordRamEndsTheTransfer) {
    CurrentMachine = MachineKind::SegaCd;
    VdpScdDmaSources = {};
    for (uint32_t source : {0x200002u, 0x220002u}) {
        Start(kVdpVramWrite, 0, source, 2, 1000);
        EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
        EXPECT_EQ(VramWord(0), 0);
    }
    // The mode now selects the cell view while the reader is still null, which must also end
    // without a stored word.
    mode_ = 0x04;
    VdpScdDmaSources.MemoryMode = &mode_;
    Start(kVdpVramWrite, 0, 0x220002, 2, 1000);
    EXPECT_EQ(VramWord(0), 0);
}

TEST_F(DmaTest, NoOtherMachineHasSources) {
    for (MachineKind kind : {MachineKind::None, MachineKind::MasterSystem}) {
        CurrentMachine = kind;
        Start(kVdpVramWrite, 0, 0x000100, 2, 1000);
        EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
    }
}

// ---- fill and copy -------------------------------------------------------------------------------------

class FillTest : public DmaTest {
  protected:
    // Programs fill mode (0x80 in register 23) and starts it in two steps: the command only arms
    // the fill, and the data write that follows supplies the value and runs it to the end.
    static void Fill(uint32_t address, uint32_t length, uint8_t step, uint16_t value, uint8_t code) {
        SetRegister(15, step);
        SetRegister(19, static_cast<uint8_t>(length));
        SetRegister(20, static_cast<uint8_t>(length >> 8));
        SetRegister(23, 0x80);
        Command(code | kVdpAccessDma, address);
        EXPECT_EQ(VdpPortState.FillPending, 1);
        WriteData(value);
        EXPECT_EQ(VdpPortState.FillPending, 0);
    }
};

TEST_F(FillTest, FillWithStepOne) {
    SetCyclesLeft(50);
    ReadStatus(); // FIFO empty set: the fill must leave it
    Fill(0x100, 4, 1, 0xABCD, kVdpVramWrite);
    // The low byte goes to the start address, then the high byte is written length + 1 times, each
    // at the current address with bit 0 flipped. For 0x100 to 0x104 that is 0x101, 0x100, 0x103,
    // 0x102 and 0x105. The second of these overwrites the low byte 0xCD, and 0x104 stays zero.
    const uint8_t expected[8] = {0xAB, 0xAB, 0xAB, 0xAB, 0x00, 0xAB, 0x00, 0x00};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Vram[0x100 + i], expected[i]) << i;
    EXPECT_EQ(VdpPortState.Status & kVdpStatusFifoEmpty, kVdpStatusFifoEmpty);
    EXPECT_EQ(CyclesSpent(50), 0);
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
}

TEST_F(FillTest, FillWithStepTwo) {
    Fill(0x100, 4, 2, 0xABCD, kVdpVramWrite);
    // With step 2 the flipped addresses are all odd, 0x101 to 0x109, so the low byte 0xCD at 0x100
    // survives.
    const uint8_t expected[12] = {0xCD, 0xAB, 0, 0xAB, 0, 0xAB, 0, 0xAB, 0, 0xAB, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Vram[0x100 + i], expected[i]) << i;
}

TEST_F(FillTest, FillAlwaysWritesVramAndWrapsInsideIt) {
    Fill(0xFFFE, 3, 1, 0x5566, kVdpCramWrite);
    EXPECT_EQ(Vram[0xFFFE], 0x55);
    EXPECT_EQ(Vram[0xFFFF], 0x55);
    EXPECT_EQ(Vram[0x0001], 0x55);
    EXPECT_EQ(Vram[0x0000], 0x55);
    // Entry 63 is where address 0xFFFE would fall in CRAM; it stays zero because the fill ignores
    // the access code's memory.
    EXPECT_EQ(CramWord(0x7F & 0x3F), 0);
    Fill(0, 0, 1, 0x7700, kVdpVramWrite); // length 0: 65,537 bytes, all of VRAM
    for (uint32_t a = 0; a < kVramSize; ++a)
        ASSERT_EQ(Vram[a], 0x77) << a;
}

// For a copy, registers 21 and 22 hold a plain VRAM byte address (0x0200 here, not halved) and the
// length counts bytes. The command runs the copy at once and takes no cycles from the 68000.
TEST_F(DmaTest, CopyMovesBytesInsideVram) {
    for (int i = 0; i < 4; ++i)
        Vram[0x200 + i] = static_cast<uint8_t>(i + 1);
    SetRegister(15, 1);
    SetRegister(19, 4);
    SetRegister(20, 0);
    SetRegister(21, 0x00);
    SetRegister(22, 0x02);
    SetRegister(23, 0xC0);
    SetCyclesLeft(50);
    Command(kVdpVramWrite | kVdpAccessDma, 0x300);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Vram[0x300 + i], i + 1) << i;
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
    EXPECT_EQ(VdpPortState.DmaSource, 0x204u);
    EXPECT_EQ(VdpPortState.Address, 0x304u);
    EXPECT_EQ(CyclesSpent(50), 0);

    // The source registers still say 0x200, since a copy does not change them. Bytes move one at a
    // time, so each read picks up the byte just written.
    SetRegister(19, 3); // overlapping forward copy repeats the first byte
    Command(kVdpVramWrite | kVdpAccessDma, 0x201);
    EXPECT_EQ(Vram[0x201], 1);
    EXPECT_EQ(Vram[0x202], 1);
    EXPECT_EQ(Vram[0x203], 1);

    SetRegister(21, 0xFE); // source and destination wrap at the top of VRAM
    SetRegister(22, 0xFF);
    Vram[0xFFFE] = 0x99;
    Command(kVdpVramWrite | kVdpAccessDma, 0xFFFF);
    EXPECT_EQ(Vram[0xFFFF], 0x99);
    EXPECT_EQ(Vram[0x0000], 0x99);
}

} // namespace
