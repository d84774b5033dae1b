// The CD data controller: the register walk, the sector decode, DMA to each destination with its end
// interrupt, the host-data reads and the STAT3 handshake.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "common/disc_links.h"
#include "common/disc_shared.h"
#include "disc_fixture_support.h"
#include "segacd/cdc.h"
#include "segacd/cdd.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"

namespace {

// Drives the CD data controller through its register addresses and checks the registers, memory
// and interrupts that result. The fixture points the global memory pointers at the vectors here,
// records requested interrupt levels and fills CdcBuffer with a known pattern. Start programs and
// triggers a transfer, which RunDma or host reads then drain until Ifstat reports none. The Ifstat
// flags tested here are active low: a cleared bit means a transfer is running or an interrupt is
// pending. All this state is global, so tests that loop over cases call SetUp again for each one.
std::vector<int> interrupts;
std::vector<uint8_t> prgRam(kPrgRamBytes), wordRam2M(kWordRam2MBytes), wordRam1M(2 * kWordRam1MBankBytes),
    pcmRam(kPcmRamBytes);
// These two are references to the live machine registers, so assigning to them changes what the
// controller sees.
uint8_t& memoryMode = GateArrayMainRegisters[3];
uint8_t& pcmBank = PcmControl.WaveBank;

class CdcTest : public testing::Test {
  protected:
    // The pointers are saved here and not in SetUp, because some tests call SetUp again, and a
    // second save would record this file's own vectors in place of the originals.
    CdcTest() : saved{PrgRam, WordRam2M, WordRam1M, PcmRam} {}
    void SetUp() override {
        ResetDiscSide();
        interrupts.clear();
        for (auto* m : {&prgRam, &wordRam2M, &wordRam1M, &pcmRam})
            std::fill(m->begin(), m->end(), 0);
        memoryMode = 0;
        pcmBank = 0;
        DiscMachineLinks.RequestInterrupt = [](int level) { interrupts.push_back(level); };
        PrgRam = prgRam.data();
        WordRam2M = wordRam2M.data();
        WordRam1M = wordRam1M.data();
        PcmRam = pcmRam.data();
        // The added page number makes pages of 256 bytes differ: byte 0 is 0, while byte 256 is
        // 768 + 1, which is 1 in 8 bits. A copy that is off by a whole piece is therefore noticed.
        for (uint32_t i = 0; i < kCdcBufferSize; ++i)
            CdcBuffer[i] = static_cast<uint8_t>(i * 3 + (i >> 8));
    }
    void TearDown() override {
        ResetDiscSide();
        PrgRam = saved[0];
        WordRam2M = saved[1];
        WordRam1M = saved[2];
        PcmRam = saved[3];
        memoryMode = 0;
        pcmBank = 0;
    }
    // Held in the order PRG RAM, 2M Word RAM, 1M Word RAM, PCM RAM; TearDown restores by these
    // indexes.
    std::array<uint8_t*, 4> saved{};
    // The address is chosen anew on each call, because a data access moves it on to the next
    // register.
    void Set(uint8_t reg, uint8_t value) {
        CdcWriteRegister(0xFF8005, reg);
        CdcWriteRegister(0xFF8007, value);
    }
    uint8_t Get(uint8_t reg) {
        CdcWriteRegister(0xFF8005, reg);
        return CdcReadRegister(0xFF8007);
    }
    // Sets up a transfer of count + 1 bytes from buffer address dac to a destination and triggers it.
    void Start(uint8_t destination, uint16_t count, uint16_t dac, uint16_t dmaAddress = 0,
               uint8_t ifctrl = 0x42) {
        // The trigger must come last, as it starts the transfer from the count and addresses
        // already written. The count is one less than the number of bytes: 0x7FF asks for 2048.
        CdcWriteRegister(0xFF8004, destination);
        CdcWriteRegister(0xFF800A, static_cast<uint8_t>(dmaAddress >> 8));
        CdcWriteRegister(0xFF800B, static_cast<uint8_t>(dmaAddress));
        Set(kCdcIfctrl, ifctrl);
        Set(kCdcDbcl, static_cast<uint8_t>(count));
        Set(kCdcDbch, static_cast<uint8_t>(count >> 8));
        Set(kCdcDacl, static_cast<uint8_t>(dac));
        Set(kCdcDach, static_cast<uint8_t>(dac >> 8));
        Set(kCdcDttrg, 0);
    }
    // Returns the number of DMA steps taken. The cap of 1000 ends the loop for a transfer that
    // never finishes, such as one to a destination that moves nothing.
    int RunDma() {
        int lines = 0;
        while (!(CdcRegisters.Ifstat & kCdcIfstatNoTransfer) && lines < 1000) {
            CdcDmaStep();
            ++lines;
        }
        return lines;
    }
};

TEST_F(CdcTest, ResetState) {
    // 0xC5 is the two flag bits 0x80 and 0x40 plus destination 5 in the low bits.
    CdcRegisters.Mode = 0xC5;
    CdcReset();
    EXPECT_EQ(CdcRegisters.Ifstat, 0xFF);
    EXPECT_EQ(CdcRegisters.Stat[0], 0x80);
    EXPECT_EQ(CdcRegisters.Mode, 5); // destination kept, DSR and EDT cleared
}

TEST_F(CdcTest, RegisterAddressWrapsToZeroAndStaysThere) {
    CdcRegisters.Stat[2] = 0x22;
    CdcRegisters.Stat[3] = 0x33;
    // The address is 0 after the reset and a write there does not advance it, which is why the
    // later reads still find 0x5A in register 0.
    CdcWriteRegister(0xFF8007, 0x5A); // register 0
    CdcWriteRegister(0xFF8005, 14);
    // Registers 14 and 15 give Stat[2] and Stat[3]; the next step wraps to 0.
    EXPECT_EQ(CdcReadRegister(0xFF8007), 0x22);
    EXPECT_EQ(CdcReadRegister(0xFF8007), 0x33);
    EXPECT_EQ(CdcReadRegister(0xFF8007), 0x5A);
    EXPECT_EQ(CdcReadRegister(0xFF8005), 0);
    EXPECT_EQ(CdcReadRegister(0xFF8007), 0x5A);
    EXPECT_EQ(CdcReadRegister(0xFF8005), 0);
    // Writes step the same way.
    CdcWriteRegister(0xFF8005, kCdcDbcl);
    CdcWriteRegister(0xFF8007, 0x34);
    CdcWriteRegister(0xFF8007, 0x12);
    EXPECT_EQ(CdcRegisters.Write[kCdcDbcl], 0x34);
    EXPECT_EQ(CdcRegisters.Write[kCdcDbch], 0x12);
    EXPECT_EQ(CdcReadRegister(0xFF8005), kCdcDacl);
    CdcWriteRegister(0xFF800A, 0x12);
    CdcWriteRegister(0xFF800B, 0x34);
    EXPECT_EQ(CdcReadRegister(0xFF800A), 0x12);
    EXPECT_EQ(CdcReadRegister(0xFF800B), 0x34);
    EXPECT_EQ(CdcReadRegister(0xFF8006), 0);
}

TEST_F(CdcTest, DmaToPrgRamInPiecesOf256BytesWithTheEndInterrupt) {
    Start(5, 0x7FF, 0x100, 0x0010);
    EXPECT_EQ(CdcRegisters.Ifstat & kCdcIfstatNoTransfer, 0);
    // 2048 bytes in pieces of 256 take 8 steps.
    EXPECT_EQ(RunDma(), 8);
    EXPECT_EQ(CdcRegisters.Mode & kCdcModeEdt, kCdcModeEdt);
    EXPECT_EQ(CdcRegisters.Ifstat & kCdcIfstatEndIrq, 0);
    EXPECT_EQ(interrupts, std::vector<int>{5});
    // The first and last byte of the transfer, and the two on either side of the first piece
    // boundary.
    for (uint32_t i : {0u, 255u, 256u, 2047u})
        EXPECT_EQ(prgRam[0x10 * 8 + i], CdcBuffer[0x100 + i]) << i;
    EXPECT_EQ(prgRam[0x10 * 8 + 2048], 0);
    // The DMA address counts units of 8 bytes, so a 256-byte piece advances it by 0x20. It starts
    // at byte 0x80 and ends at 0x110 units, byte 0x880.
    EXPECT_EQ(CdcRegisters.DmaAddress, 0x10 + 8 * 0x20);
    // Writing DTACK acknowledges the end interrupt, which sets its active-low flag again.
    Set(kCdcDtack, 0);
    EXPECT_EQ(CdcRegisters.Ifstat & kCdcIfstatEndIrq, kCdcIfstatEndIrq);
}

TEST_F(CdcTest, DmaToEachDestination) {
    struct Case {
        uint8_t destination, mode, bank;
        uint8_t* memory;
        // Where the first byte should land. An address unit is 8 bytes in Word RAM but 4 in PCM
        // RAM, so 0x40 means byte 512 in one and byte 256 in the other.
        uint32_t offset;
    };
    const Case cases[] = {
        {7, 0x00, 0, wordRam2M.data(), 0x40 * 8},                       // 2M Word RAM
        {7, 0x05, 0, wordRam1M.data(), 0x40 * 8},                       // 1M, RET set: the first bank
        {7, 0x04, 0, wordRam1M.data() + kWordRam1MBankBytes, 0x40 * 8}, // 1M, RET clear: the second
        {4, 0x00, 3, pcmRam.data() + 3 * 4096, 0x40 * 4},               // PCM wave RAM, bank 3
    };
    for (const Case& c : cases) {
        // Must precede the mode and bank assignments, since it sets both to zero.
        SetUp();
        memoryMode = c.mode;
        pcmBank = c.bank;
        Start(c.destination, 0x1FF, 0x40, 0x40);
        EXPECT_EQ(RunDma(), 2);
        EXPECT_EQ(c.memory[c.offset], CdcBuffer[0x40]) << int(c.destination) << "/" << int(c.mode);
        EXPECT_EQ(c.memory[c.offset + 0x1FF], CdcBuffer[0x40 + 0x1FF]);
    }
    // Destinations 0, 1 and 6 move nothing; the transfer stays running.
    SetUp();
    // A single step is enough here; RunDma would spin up to its cap.
    Start(6, 0x1FF, 0);
    CdcDmaStep();
    EXPECT_EQ(CdcRegisters.Ifstat & kCdcIfstatNoTransfer, 0);
}

TEST_F(CdcTest, DmaNearTheTopOfADestinationStaysInsideIt) {
    memoryMode = 0x05;
    Start(7, 0xFF, 0, 0x3FFF); // the last 8 bytes of the first 1M bank, 256 bytes asked for
    RunDma();
    // Only 8 bytes fit, from buffer address 0, so the last one is CdcBuffer[7].
    EXPECT_EQ(wordRam1M[kWordRam1MBankBytes - 1], CdcBuffer[7]);
    EXPECT_EQ(wordRam1M[kWordRam1MBankBytes], 0); // the second bank is untouched
    // 0xFFFF * 8 is 0x7FFF8, again 8 bytes below the end of the memory.
    Start(5, 0xFF, 0, 0xFFFF);
    RunDma();
    EXPECT_EQ(prgRam[kPrgRamBytes - 1], CdcBuffer[7]);
}

TEST_F(CdcTest, HostReadsOfHeaderAndData) {
    // 0x804 bytes are 2052: a 4-byte header and 2048 bytes of data, read as 1026 words.
    Start(3, 0x803, 0x10);
    CdcDmaStep();
    EXPECT_EQ(CdcRegisters.Mode & kCdcModeDsr, kCdcModeDsr);
    EXPECT_EQ(CdcReadHostDataMain(), 0); // not the main CPU's transfer
    uint16_t last = 0;
    for (int i = 0; i < 1026; ++i) {
        // Checked before each read, so the transfer has to end exactly with the last word and not
        // sooner. The refused main CPU read above must not have used one up.
        EXPECT_EQ(CdcRegisters.Ifstat & kCdcIfstatNoTransfer, 0) << i;
        last = CdcReadHostDataSub();
    }
    const uint32_t at = 0x10 + 2 * 1025;
    EXPECT_EQ(last, (CdcBuffer[at] << 8) | CdcBuffer[at + 1]);
    EXPECT_EQ(CdcRegisters.Ifstat & kCdcIfstatNoTransfer, kCdcIfstatNoTransfer);
    EXPECT_EQ(CdcRegisters.Mode & (kCdcModeEdt | kCdcModeDsr), kCdcModeEdt);
    EXPECT_EQ(interrupts, std::vector<int>{5});
    EXPECT_EQ(CdcReadHostDataSub(), 0);
    // Data output disabled: the trigger starts nothing.
    Start(2, 0x10, 0, 0, 0x00);
    EXPECT_EQ(CdcRegisters.Ifstat & kCdcIfstatNoTransfer, kCdcIfstatNoTransfer);
    EXPECT_EQ(CdcReadHostDataMain(), 0);
}

TEST_F(CdcTest, DecodeStoresHeaderAndDataAndRaisesLevelFive) {
    DiscMachineLinks.SubRegisters[kCddDataModeRegister] = 1;
    for (uint32_t i = 0; i < 2048; ++i)
        SectorBuffer[i] = static_cast<uint8_t>(i);
    CdcRegisters.Head[0] = 0x00;
    CdcRegisters.Head[1] = 0x02;
    CdcRegisters.Head[2] = 0x10;
    CdcRegisters.Head[3] = 0x01;
    Set(kCdcIfctrl, 0x20);
    Set(kCdcWal, 0x00);
    // The block starts at 0x3F00 in a buffer of 0x4000 bytes. The next write position is 16128 +
    // 2352 - 16384 = 2096, and data byte 300 lands at offset 48.
    Set(kCdcWah, 0x3F); // near the top: the sector wraps round the buffer
    Set(kCdcCtrl0, 0x86);
    Set(kCdcCtrl1, 0x0C);
    CddState.CddLba = 10;
    CdcDecodeSector();
    EXPECT_EQ(CddState.CddLba, 11);
    EXPECT_EQ(CdcBuffer[0x3F00], 0x00);
    EXPECT_EQ(CdcBuffer[0x3F02], 0x10);
    EXPECT_EQ(CdcBuffer[0x3F04], 0);
    EXPECT_EQ(CdcBuffer[(0x3F04 + 300) & 0x3FFF], static_cast<uint8_t>(300));
    // The block pointer names the start of the header, not of the data behind it.
    EXPECT_EQ((CdcRegisters.Write[kCdcPth] << 8) | CdcRegisters.Write[kCdcPtl], 0x3F00);
    EXPECT_EQ((CdcRegisters.Write[kCdcWah] << 8) | CdcRegisters.Write[kCdcWal], (0x3F00 + 2352) & 0x3FFF);
    EXPECT_EQ(CdcRegisters.Stat[2], 0x0C);
    EXPECT_EQ(CdcRegisters.Stat[3], 0x20);
    EXPECT_EQ(CdcRegisters.Ifstat & kCdcIfstatDecoderIrq, 0);
    EXPECT_EQ(interrupts, std::vector<int>{5});
}

TEST_F(CdcTest, DecodeWithWritingDisabledStoresNothingAndKeepsThePosition) {
    DiscMachineLinks.SubRegisters[kCddDataModeRegister] = 1;
    std::memset(SectorBuffer, 0x77, 2048);
    Set(kCdcWal, 0x40);
    // 0x90 has the decoder bit 0x80 but lacks the write bit 0x04 that 0x86 carries in the test
    // above.
    Set(kCdcCtrl0, 0x90);
    Set(kCdcCtrl1, 0x0C);
    CddState.CddLba = 10;
    // Address 0x40 plus the 4-byte header is where the first data byte would go. The pattern holds
    // 0xCC there, so a stored 0x77 would show.
    const uint8_t before = CdcBuffer[0x44];
    CdcDecodeSector();
    EXPECT_EQ(CddState.CddLba, 10);
    EXPECT_EQ(CdcBuffer[0x44], before);
    EXPECT_EQ(CdcRegisters.Write[kCdcWal], 0x40);
    EXPECT_EQ(CdcRegisters.Stat[2], 0x08);
    EXPECT_EQ(CdcRegisters.Stat[0] & 0x80, 0x80);
    Set(kCdcCtrl0, 0x00); // decoder off: nothing at all
    // A marker value: a decode that ran at all would overwrite it.
    CdcRegisters.Stat[3] = 0x55;
    CdcDecodeSector();
    EXPECT_EQ(CdcRegisters.Stat[3], 0x55);
}

TEST_F(CdcTest, Stat3HandshakeNeedsEveryStatusRead) {
    for (bool skipOne : {false, true}) {
        SetUp();
        Set(kCdcIfctrl, 0x20);
        Set(kCdcCtrl0, 0x80);
        CdcDecodeSector();
        // Each Get selects its register again, so no status is read by accident through the
        // address stepping on. The second pass leaves out register 8 alone.
        for (uint8_t reg : {1, 4, 5, 6, 7, 8, 9, 12, 13, 14})
            if (!(skipOne && reg == 8)) Get(reg);
        EXPECT_EQ(Get(15), 0);
        EXPECT_EQ(CdcRegisters.Ifstat & kCdcIfstatDecoderIrq, kCdcIfstatDecoderIrq);
        // The first read of register 15 clears the interrupt in both passes. The second gives 0x80
        // only when the whole list was read before it.
        EXPECT_EQ(Get(15), skipOne ? 0 : 0x80) << skipOne;
    }
}

TEST_F(CdcTest, ResetRegisterStopsATransfer) {
    Start(5, 0x7FF, 0);
    CdcDmaStep();
    Set(kCdcReset, 0);
    EXPECT_EQ(CdcRegisters.Ifstat, 0xFF);
    EXPECT_EQ(CdcRegisters.RegisterAddress, 0);
    // The first byte of the second piece. CdcBuffer[256] is 1, so a transfer that went on after
    // the reset would change this 0.
    const uint8_t after = prgRam[256];
    CdcDmaStep();
    EXPECT_EQ(prgRam[256], after);
    EXPECT_EQ(prgRam[256], 0);
    // Clearing data output stops a transfer too.
    Start(5, 0x7FF, 0);
    Set(kCdcIfctrl, 0x00);
    EXPECT_EQ(CdcRegisters.Ifstat & kCdcIfstatNoTransfer, kCdcIfstatNoTransfer);
    EXPECT_EQ(CdcRegisters.Write[kCdcDbcl] | CdcRegisters.Write[kCdcDbch], 0);
}

} // namespace
