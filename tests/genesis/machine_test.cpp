// The Genesis machine: power-up and resets, the 68000 and Z80 maps, the Z80 bus, and whole frames of
// small cartridges.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_cart_save.h"
#include "genesis/gen_machine.h"
#include "genesis/vdp.h"
#include "z80/z80.h"

namespace {

std::vector<uint8_t> LoadProgram(const char* name) {
    std::ifstream in(std::string(TALO_PROGRAM_DIR) + "/" + name + ".bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A powered-up Genesis (USA, 44.1 kHz) with the given image in the cartridge window, hard-reset.
class Genesis : public testing::Test {
  protected:
    void SetUp() override {
        GenFreeMemories();
        GenesisBIOS[0] = '\0';
        // Neither a power-up nor a reset touches the line-interrupt line, which a frame of an earlier
        // test left somewhere: start from what a new process holds.
        VdpHintCounter = 0xFF;
        ASSERT_EQ(GenPowerUp(0, 2, 1), 1);
    }
    void TearDown() override { GenFreeMemories(); }
    void Load(const std::vector<uint8_t>& image) {
        std::memset(RomImage, 0, kRomWindowSize);
        std::memcpy(RomImage, image.data(), image.size());
        RomSize = static_cast<uint32_t>(image.size());
        GenHardReset();
    }
    bool LoadAssembled(const char* name) {
        const std::vector<uint8_t> image = LoadProgram(name);
        if (image.empty()) return false;
        Load(image);
        return true;
    }
    static uint32_t WorkLong(uint32_t offset) {
        return (static_cast<uint32_t>(WorkRam[offset]) << 24) | (WorkRam[offset + 1] << 16) |
               (WorkRam[offset + 2] << 8) | WorkRam[offset + 3];
    }
};

TEST_F(Genesis, WithoutCartridgeThe68000IdlesAtZero) {
    EXPECT_EQ(M68kMainCpu.Context.Regs[15], 0x60FE0000u);
    EXPECT_EQ(M68kMainCpu.Context.Pc, 0u);
    GenRunFrame();
    EXPECT_EQ(M68kMainCpu.Context.Pc, 0u);
}

TEST_F(Genesis, CountryValuesAndUnknownCountry) {
    EXPECT_EQ(FrameRate, 60);
    EXPECT_EQ(IoVersion, 0x80);
    ASSERT_EQ(GenPowerUp(2, 2, 0), 1);
    EXPECT_EQ(FrameRate, 50);
    EXPECT_EQ(IoVersion, 0xC0);
    EXPECT_EQ(SamplesPerFrame, 882);
    ASSERT_EQ(GenPowerUp(3, 2, 0), 1); // unknown: keeps the previous values
    EXPECT_EQ(FrameRate, 50);
    EXPECT_EQ(CurrentCountry, 3);
    GenRunFrame();
    EXPECT_EQ(FrameLineCount, 313);
    EXPECT_TRUE(VdpPortState.Status & 1);
    ASSERT_EQ(GenPowerUp(1, 0, 0), 1);
    EXPECT_EQ(IoVersion, 0x00);
    EXPECT_EQ(SamplesPerFrame, 11025 / 60);
}

struct MapCase {
    const char* name;
    char op; // 'b' byte read, 'w' word read
    uint32_t address;
    uint32_t expected;
};

TEST_F(Genesis, MapReadsOfUnmappedAndControlAddresses) {
    GenM68kWrite8(0xA11200, 1); // release the Z80's reset
    GenM68kWrite8(0xA11100, 1); // and request its bus
    const MapCase cases[] = {
        {"bus_request_read_inverted", 'b', 0xA11100, 0xFE},
        {"bus_request_word", 'w', 0xA11100, 0xFEFF},
        {"reset_line_bits_1_7_inverted", 'b', 0xA11200, 0xFF},
        {"not_a_vdp_address_word", 'w', 0xC00020, 0xFFFF},
        {"not_a_vdp_address_byte", 'b', 0xC00020, 0xFF},
        {"unmapped_expansion", 'b', 0x400000, 0xFF},
        {"cartridge_register_reads_ff", 'b', 0xA130F3, 0xFF},
        {"version_at_even_and_odd", 'b', 0xA10000, 0x80},
        {"version_odd", 'b', 0xA10001, 0x80},
        {"address_bits_above_24_ignored", 'b', 0xFFA10001, 0x80},
    };
    for (const MapCase& c : cases) {
        const uint32_t got = c.op == 'b' ? GenM68kRead8(c.address) : GenM68kRead16(c.address);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(Genesis, WritesToTheWindowAndVersionByte) {
    RomImage[0x1000] = 0x12;
    GenM68kWrite8(0x001000, 0x34);
    EXPECT_EQ(RomImage[0x1000], 0x12);
    GenM68kWrite8(0xA10001, 0xC0); // the program rewrites the version byte: 50 Hz frames follow
    EXPECT_EQ(IoVersion, 0xC0);
    GenRunFrame();
    EXPECT_EQ(FrameLineCount, 313);
    GenM68kWrite16(0xFF1234, 0xBEEF);
    EXPECT_EQ(GenM68kRead32(0xFF1234), 0xBEEF0000u | GenM68kRead16(0xFF1236));
    EXPECT_EQ(WorkRam[0x1234], 0xBE);
}

// The save control: with the first style the byte at 0xA130F1; with the second a word written at
// 0x200000, and 0xA130F1 is then one of the cartridge's registers.
TEST_F(Genesis, SaveControlFollowsTheCartridgesStyle) {
    SramControlStyle = 0;
    GenM68kWrite8(0xA130F1, 1);
    EXPECT_EQ(SramControl, 1);
    EXPECT_EQ(GenM68kRead8(0xA130F1), 1);
    SramControlStyle = 1;
    GenM68kWrite16(0x200000, 0x0001);
    EXPECT_EQ(SramControl, 0) << "the word's low byte XOR 1";
    GenM68kWrite8(0xA130F1, 1);
    EXPECT_EQ(SramControl, 0);
    EXPECT_EQ(GenM68kRead8(0xA130F1), 0xFF);
    SramControlStyle = 0;
}

// Words and longs made of narrower accesses, in the order each CPU makes them: the 68000 high part first
// at the lower address, the Z80 reading its high byte first and writing its low byte first, within 64 KB.
TEST_F(Genesis, WordsAndLongsAreMadeInTheCpusOrder) {
    std::vector<uint32_t> seen;
    const auto readByte = [&](uint32_t a) {
        seen.push_back(a);
        return static_cast<uint8_t>(a);
    };
    const auto writeByte = [&](uint32_t a, uint8_t v) { seen.push_back(a << 8 | v); };
    EXPECT_EQ(ReadBe16Via(readByte, 0x1234), 0x3435);
    WriteBe16Via(writeByte, 0x1234, 0xABCD);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x1234, 0x1235, 0x1234AB, 0x1235CD}));
    seen.clear();
    const auto readWord = [&](uint32_t a) {
        seen.push_back(a);
        return static_cast<uint16_t>(a);
    };
    const auto writeWord = [&](uint32_t a, uint16_t v) { seen.push_back(a << 16 | v); };
    EXPECT_EQ(ReadBe32Via(readWord, 0x10), 0x00100012u);
    WriteBe32Via(writeWord, 0x10, 0x11223344);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x10, 0x12, 0x101122, 0x123344}));
    seen.clear();
    EXPECT_EQ(ReadLe16Via(readByte, 0xFFFF), 0x00FF) << "the high byte from 0x0000";
    WriteLe16Via(writeByte, 0xFFFF, 0xABCD);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x0000, 0xFFFF, 0xFFFFCD, 0x0000AB}));
}

TEST_F(Genesis, FetchFromIoAndVdpRangesReadsWorkRam) {
    EXPECT_EQ(GenM68kAddressToPointer(0xFF1234), WorkRam + 0x1234);
    EXPECT_EQ(GenM68kAddressToPointer(0xC01234), WorkRam + 0x1234);
    EXPECT_EQ(GenM68kAddressToPointer(0x201234), RomImage + 0x201234);
    EXPECT_EQ(GenM68kPointerToAddress(WorkRam + 0x1234), 0xFF1234u);
    EXPECT_EQ(GenM68kPointerToAddress(RomImage + 0x3FFFFE), 0x3FFFFEu);
    // Just past work RAM is the start of the address space again.
    EXPECT_EQ(GenM68kPointerToAddress(WorkRam + 0x10000) & 0xFFFFFF, 0u);
}

TEST_F(Genesis, ZeroBankWritesSelectTheVdp) {
    for (int bit : {0, 0, 0, 0, 0, 0, 0, 1, 1})
        GenZ80Write8(0x6000, static_cast<uint8_t>(bit));
    EXPECT_EQ(Z80BankAddress, 0xC00000u);
    EXPECT_EQ(GenZ80PortIn(0x12), 0xFF);
    EXPECT_EQ(GenZ80AddressToPointer(0x2005), Z80Ram + 5);
}

TEST_F(Genesis, BootRomOverlaySwitchesAndSurvivesAHardReset) {
    char path[] = "/tmp/talo_boot_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> boot(2048, 0xB0);
    ASSERT_EQ(write(fd, boot.data(), boot.size()), 2048);
    close(fd);
    std::vector<uint8_t> cart(0x1000, 0xCA);
    Load(cart);
    std::snprintf(GenesisBIOS, sizeof GenesisBIOS, "%s", path);
    GenHardReset();
    EXPECT_EQ(RomImage[0], 0xB0);
    EXPECT_EQ(RomImage[0x800], 0xCA);
    GenHardReset(); // still mapped: the cartridge's own bytes must not be lost
    GenM68kWrite8(0xA14101, 1);
    EXPECT_EQ(RomImage[0], 0xCA);
    GenM68kWrite8(0xA14101, 0);
    EXPECT_EQ(RomImage[0], 0xB0);
    GenesisBIOS[0] = '\0';
    std::remove(path);
}

TEST_F(Genesis, SoftResetKeepsMemoriesAndHardResetClearsThem) {
    WorkRam[5] = 1;
    Z80Ram[5] = 2;
    IoRegisters[6] = 3;
    GenSoftReset();
    EXPECT_EQ(WorkRam[5], 1);
    EXPECT_EQ(Z80Ram[5], 2);
    EXPECT_EQ(IoRegisters[6], 3);
    GenHardReset();
    EXPECT_EQ(WorkRam[5], 0);
    EXPECT_EQ(Z80Ram[5], 0);
    EXPECT_EQ(IoRegisters[6], 0);
    EXPECT_EQ(IoVersion, 0x80);
    EXPECT_EQ(Z80Ram[0x2000], 0xC3);
}

TEST_F(Genesis, FrameAndLineInterruptsReachTheProgram) {
    ASSERT_TRUE(LoadAssembled("frame_irqs")) << "the assembled test program is missing";
    // Interval 0x10: lines 16, 33, 50, ..., 220 of 224 (13 per frame).
    for (int f = 0; f < 5; ++f)
        GenRunFrame();
    // The first frame's interrupt falls due while the program still runs with mask 7; it stays
    // requested and is taken as soon as the program lowers the mask.
    EXPECT_EQ(WorkLong(0), 5u);
    EXPECT_EQ(WorkLong(4), 5u * 13);
    // Each handler runs on the line whose interrupt it serves.
    for (int n = 0; n < 5 * 13; ++n)
        EXPECT_EQ(WorkRam[0x100 + n], 16 + 17 * (n % 13)) << "interrupt " << n;
}

TEST_F(Genesis, TheZ80RunsOnceReleased) {
    ASSERT_TRUE(LoadAssembled("z80_start")) << "the assembled test program is missing";
    GenRunFrame();
    GenRunFrame();
    EXPECT_EQ(Z80Ram[0x1000], 0x42);
    EXPECT_NE(Z80Ram[0x1001], 0);
    EXPECT_EQ(Z80Running, 1);
}

TEST_F(Genesis, AZ80ThatResetsItselfThroughItsBankWindowStopsAfterThatInstruction) {
    // Bank 0xA10000 (bits 15-23 written lowest first), then a write of 0 to 0xA11200 at 0x9200.
    const std::vector<uint8_t> code = {0x21, 0x00, 0x60, // LD HL,0x6000
                                       0x36, 0,    0x36, 1,    0x36, 0,    0x36, 0,    0x36,
                                       0,    0x36, 0,    0x36, 1,    0x36, 0,    0x36, 1,
                                       0xAF,                         // XOR A
                                       0x32, 0x00, 0x92,             // LD (0x9200),A
                                       0x3E, 0x55, 0x32, 0x00, 0x10, // LD A,0x55; LD (0x1000),A
                                       0x18, 0xFE};                  // JR $
    std::memcpy(Z80Ram, code.data(), code.size());
    GenM68kWrite8(0xA11200, 1); // release the reset: the Z80 runs at the end of the line
    EXPECT_EQ(Z80Running, 1);
    GenRunFrame();
    EXPECT_EQ(Z80BankAddress, 0xA10000u);
    EXPECT_EQ(Z80ResetLine, 0);
    EXPECT_EQ(Z80Running, 0);
    EXPECT_EQ(Z80Ram[0x1000], 0) << "the Z80 ran on after resetting itself";
    EXPECT_EQ(Z80Context.Pc, 0u);
}

TEST_F(Genesis, TheZ80ReachesWorkRamThroughItsBankWindow) {
    // Bank 0xFF8000 (nine ones), then 0x42 to Z80 0x8010, the 68000's 0xFF8010.
    std::vector<uint8_t> code = {0x21, 0x00, 0x60}; // LD HL,0x6000
    for (int i = 0; i < 9; ++i)
        code.insert(code.end(), {0x36, 1});
    code.insert(code.end(), {0x3E, 0x42, 0x32, 0x10, 0x80, 0x18, 0xFE}); // LD A,0x42; LD (0x8010),A; JR $
    std::memcpy(Z80Ram, code.data(), code.size());
    GenM68kWrite8(0xA11200, 1);
    GenRunFrame();
    EXPECT_EQ(Z80BankAddress, 0xFF8000u);
    EXPECT_EQ(WorkRam[0x8010], 0x42);
}

TEST_F(Genesis, VdpBasicTestsLeavesItsMenuInVram) {
    std::ifstream in(std::string(TALO_TESTDATA_DIR) + "/genesis/vdp-basic-tests.gen", std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    if (image.empty()) GTEST_SKIP() << "../shared/testdata/genesis/vdp-basic-tests.gen is not there";
    Load(image);
    for (int f = 0; f < 600; ++f)
        GenRunFrame();
    EXPECT_TRUE(VdpRegisters[1] & 0x40) << "display disabled";
    int usedBytes = 0, names = 0;
    for (uint32_t a = 0; a < kVramSize; ++a)
        usedBytes += Vram[a] != 0;
    const uint32_t planeA = (VdpRegisters[2] & 0x38) << 10;
    for (uint32_t a = planeA; a < planeA + 0x1000; a += 2)
        names += (Vram[a] | Vram[a + 1]) != 0;
    EXPECT_GT(usedBytes, 500) << "VRAM nearly empty";
    EXPECT_GT(names, 100) << "no menu text in plane A's name table";
}

// Random cartridges: whatever the 68000 (and, once released, the Z80) runs into, the machine stays
// inside its memories (the sanitizers watch) and keeps producing frames.
class RandomCartridge : public Genesis, public testing::WithParamInterface<unsigned> {};
TEST_P(RandomCartridge, RunsWithoutLeavingItsMemories) {
    std::mt19937 random(GetParam());
    std::vector<uint8_t> image(0x20000);
    for (uint8_t& b : image)
        b = static_cast<uint8_t>(random());
    // Start inside the image with a plausible stack, so that the program does not just idle.
    const uint8_t vectors[8] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
    std::memcpy(image.data(), vectors, sizeof vectors);
    Load(image);
    for (int f = 0; f < 30; ++f)
        GenRunFrame();
    EXPECT_EQ(FrameLine, FrameLineCount);
}
INSTANTIATE_TEST_SUITE_P(Seeds, RandomCartridge, testing::Range(1u, 9u));

// The same for a random Z80 program, released by the 68000: it reaches the YM2612, the VDP, its bank
// window onto the whole 68000 map, and the bus lines of its own.
class RandomZ80Program : public Genesis, public testing::WithParamInterface<unsigned> {};
TEST_P(RandomZ80Program, RunsWithoutLeavingItsMemories) {
    std::mt19937 random(GetParam());
    for (uint32_t a = 0; a < 0x2000; ++a)
        Z80Ram[a] = static_cast<uint8_t>(random());
    GenM68kWrite8(0xA11200, 1);
    for (int f = 0; f < 20; ++f) {
        GenRunFrame();
        if (!Z80Running) { // it stopped or reset itself: release it again
            GenM68kWrite8(0xA11100, 0);
            GenM68kWrite8(0xA11200, 1);
        }
    }
    EXPECT_EQ(FrameLine, FrameLineCount);
}
INSTANTIATE_TEST_SUITE_P(Seeds, RandomZ80Program, testing::Range(1u, 9u));

} // namespace
