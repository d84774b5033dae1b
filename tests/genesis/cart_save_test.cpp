// Cartridge save memory: the RAM window and its mapping over the ROM, the serial EEPROM's transfers on
// both wirings and all three addressing modes, and the table of EEPROM cartridges.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/crc32.h"
#include "common/shared_state.h"
#include "genesis/gen_cart_save.h"
#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo; // cases print as their names in test output

// Background byte of the fake ROM window. It differs from 0, which a cleared BatteryRam holds, and
// from the 0, 1 and 3 that an EEPROM line can read as, so a ROM byte showing through the window is
// recognizable.
constexpr uint8_t kRomFill = 0xA5;

// The save code works on global state, so each test gets a fresh ROM window and cleared globals
// here. RAM tests then use the window at once; EEPROM tests call UseEeprom first and mostly drive
// the lines through an EepromBus.
class CartSave : public testing::Test {
  protected:
    void SetUp() override {
        rom_ = std::make_unique<uint8_t[]>(kRomWindowSize);
        std::memset(rom_.get(), kRomFill, kRomWindowSize);
        RomImage = rom_.get();
        // One megabyte keeps the save window mapped with SramControl at 0, so tests that aren't
        // about mapping needn't set the control bit.
        RomSize = 0x100000;
        std::memset(BatteryRam, 0, kBatteryRamSize);
        BatteryRamRange = {0, 0};
        SramControl = 0;
        SramControlStyle = 0;
        SramDisabled = 0;
        CartEepromState = {};
        CartEepromReset();
    }
    // RomImage points into rom_, which is freed with the fixture after this runs, so the globals
    // must let go of it here. BatteryRam and SramControl are left as they are; the next SetUp
    // clears them.
    void TearDown() override {
        RomImage = nullptr;
        LargeRomImage = nullptr;
        RomSize = 0;
        CartEepromState = {};
        SramControlStyle = 0;
    }
    // Sets the EEPROM's parameters directly instead of looking up a cartridge by CRC, which allows
    // combinations that no table row needs to have, such as wiring 2. The closing reset puts the
    // transfer in its idle state.
    static void UseEeprom(uint8_t wiring, uint8_t mode, uint8_t page, uint32_t size) {
        CartEepromState.Present = 1;
        CartEepromState.Wiring = wiring;
        CartEepromState.AddressingMode = mode;
        CartEepromState.PageSize = page;
        // The size must be a power of two for size - 1 to work as a mask: 8192 gives 0x1FFF, with
        // all thirteen address bits set.
        CartEepromState.AddressMask = size - 1;
        CartEepromReset();
    }
    std::unique_ptr<uint8_t[]> rom_;
};

// ---- RAM cartridges --------------------------------------------------------------------------------------

TEST_F(CartSave, RamWindowReadsBackAndRaisesTheSavedRange) {
    CartWriteSram(0x0123, 0x5A);
    EXPECT_EQ(CartReadSram(0x0123), 0x5A);
    EXPECT_EQ(BatteryRam[0x0123], 0x5A);
    // End is the highest offset touched, inclusive, not a byte count.
    EXPECT_EQ(BatteryRamRange.End, 0x123u);
    CartWriteSram(0x0010, 0x11); // below the end: the end stays
    EXPECT_EQ(BatteryRamRange.End, 0x123u);
    EXPECT_EQ(CartReadSram(0xFFFF), 0); // reads raise it too
    EXPECT_EQ(BatteryRamRange.End, 0xFFFFu);
}

// The first fields are the inputs and mapped is the expected result. With eeprom set, the serial
// EEPROM stands behind the window instead of RAM, under the same mapping rules.
struct MappingCase {
    const char* name;
    uint32_t romSize;
    uint8_t sramControl;
    uint8_t sramDisabled;
    bool eeprom;
    bool mapped;
};
void PrintTo(const MappingCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const MappingCase kMappingCases[] = {
    // name                        ROM size  ctrl  off EEPROM mapped
    {"one_mb_always_mapped",       0x100000, 0,    0, false, true},
    {"two_mb_always_mapped",       0x200000, 0,    0, false, true},
    {"three_mb_control_clear",     0x300000, 0,    0, false, false},
    {"three_mb_control_set",       0x300000, 1,    0, false, true},
    {"three_mb_only_bit0_counts",  0x300000, 2,    0, false, false},
    {"three_mb_bit0_with_others",  0x300000, 0xFF, 0, false, true},
    {"disabled_small_cartridge",   0x100000, 0,    1, false, false},
    {"disabled_overrides_control", 0x300000, 1,    1, false, false},
    {"disabled_only_bit0_counts",  0x100000, 0,    2, false, true},
    {"disabled_eeprom",            0x100000, 0,    1, true,  false},
    {"eeprom_behind_control",      0x300000, 0,    0, true,  false},
};
// clang-format on

class SaveWindowMapping : public CartSave, public testing::WithParamInterface<MappingCase> {};

// Every row makes the same write and read at offset 1. What comes back, and which state has
// changed, tells whether the access reached save memory or the ROM.
TEST_P(SaveWindowMapping, WindowShowsSaveMemoryOrRom) {
    const MappingCase& c = GetParam();
    RomSize = c.romSize;
    SramControl = c.sramControl;
    SramDisabled = c.sramDisabled;
    if (c.eeprom) UseEeprom(0, 0, 4, 128);
    // The window lies over the ROM from 0x200000, so this is the ROM byte under offset 1. Unmapped
    // rows expect it even with a RomSize of 1 MB, as the read comes from the ROM window buffer
    // whatever the cartridge's size.
    rom_[0x200001] = 0x3C;

    // Wiring 0 takes SDA and SCL from odd offsets: a mapped EEPROM sees SCL rise.
    CartWriteSram(0x0001, 0x03);
    const uint8_t read = CartReadSram(0x0001);
    if (c.mapped) {
        EXPECT_NE(read, 0x3C);
    } else {
        EXPECT_EQ(read, 0x3C);
        EXPECT_EQ(BatteryRam[1], 0);
        // Mapped reads raise the range as writes do, so a zero here shows that neither the write
        // nor the read counted as a save access.
        EXPECT_EQ(BatteryRamRange.End, 0u);
        EXPECT_EQ(CartEepromState.Scl, 0);
    }
    if (!c.eeprom && c.mapped) {
        EXPECT_EQ(read, 0x03);
        EXPECT_EQ(BatteryRamRange.End, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(CartSave, SaveWindowMapping, testing::ValuesIn(kMappingCases),
                         TaloCaseNames::CaseName());

// At 3 MB the mapping depends on bit 0 of SramControl. If the reset cleared it, the write would be
// lost and the read would give kRomFill instead of 0x77.
TEST_F(CartSave, SramControlKeepsItsValueAcrossTheEepromReset) {
    RomSize = 0x300000;
    SramControl = 1;
    CartEepromReset();
    CartWriteSram(0x0000, 0x77);
    EXPECT_EQ(CartReadSram(0x0000), 0x77);
}

// ---- the serial EEPROM ---------------------------------------------------------------------------------

// Drives SCL and SDA through the save window as a cartridge's program does, for either wiring.
class EepromBus {
  public:
    // The bus keeps its own copy of both lines, starting low as CartEepromReset leaves them. Build
    // a new bus after a reset so that the two agree.
    explicit EepromBus(uint8_t wiring) : wiring_(wiring) {}

    // A start condition is SDA falling while SCL is high. SDA goes up first, while SCL is still
    // low after a byte, so that this isn't taken for a stop; the same sequence therefore also
    // works as a repeated start in mid-transfer. SCL ends low, ready for the first data bit.
    void Start() {
        Sda(1);
        Scl(1);
        Sda(0);
        Scl(0);
    }
    // A stop condition is SDA rising while SCL is high. SDA must be brought low before the clock
    // goes up, or there would be no rise to see. Both lines end high, the idle bus.
    void Stop() {
        Sda(0);
        Scl(1);
        Sda(1);
    }
    // Sends a byte, most significant bit first; returns true when the EEPROM acknowledged it.
    bool Send(uint8_t byte) {
        // SDA changes only while SCL is low; a change under a high clock would be a start or stop
        // condition. 0xA0 goes out as 1, 0, 1, 0, 0, 0, 0, 0.
        for (int bit = 7; bit >= 0; --bit) {
            Sda((byte >> bit) & 1);
            Scl(1);
            Scl(0);
        }
        Sda(1); // released for the acknowledge
        Scl(1);
        // The EEPROM acknowledges by pulling the line low during the ninth clock, so it has to be
        // sampled before SCL falls.
        const bool ack = Line() == 0;
        Scl(0);
        return ack;
    }
    // Receives a byte and gives the master's acknowledge.
    uint8_t Receive(bool ack = true) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            Scl(1);
            byte = static_cast<uint8_t>((byte << 1) | Line());
            Scl(0);
        }
        // A low SDA on the ninth clock asks for another byte. A high one ends the sequential read,
        // so callers pass false for the last byte before Stop.
        Sda(ack ? 0 : 1);
        Scl(1);
        Scl(0);
        return byte;
    }
    uint8_t Line() const {
        // Offset 1 is the one that shows the line on both wirings; kLineCases has the values read
        // elsewhere.
        const uint8_t v = CartReadSram(0x0001);
        if (wiring_ == 0) {
            EXPECT_TRUE(v == 0 || v == 3) << "bit 1 follows bit 0, got " << int(v);
        }
        return v & 1;
    }
    // Wiring 0 carries both lines in one byte at an odd offset, SDA in bit 0 and SCL in bit 1, so
    // the line that isn't changing must be sent again from its copy: SCL high with SDA low writes
    // 2. Wiring 1 has SCL at offset 0 and SDA at offset 1, each in bit 0.
    void Scl(uint8_t v) {
        scl_ = v;
        if (wiring_ == 0)
            CartWriteSram(0x0001, static_cast<uint8_t>((scl_ << 1) | sda_));
        else
            CartWriteSram(0x0000, v);
    }
    void Sda(uint8_t v) {
        sda_ = v;
        if (wiring_ == 0)
            CartWriteSram(0x0001, static_cast<uint8_t>((scl_ << 1) | sda_));
        else
            CartWriteSram(0x0001, v);
    }

  private:
    uint8_t wiring_;
    uint8_t scl_ = 0;
    uint8_t sda_ = 0;
};

// The mode sets the header's form. Mode 0 sends a 7-bit word address with R/W in bit 0, mode 1 a
// device byte and one address byte, mode 2 a device byte and two address bytes.
struct Device {
    uint8_t wiring, mode, page;
    uint32_t size;
};
// The parameter combinations of the cartridges that carry an EEPROM.
constexpr Device k128Wiring0{0, 0, 4, 128};
constexpr Device k256Wiring0{0, 1, 4, 256};
constexpr Device k256Wiring1{1, 1, 4, 256};
// One address byte reaches only 256 bytes, so the other three address bits of 2048 come from bits
// 1-3 of the device byte.
constexpr Device k2K{1, 1, 16, 2048};
constexpr Device k8KPage32{1, 2, 32, 8192};
constexpr Device k8KPage64{1, 2, 64, 8192};

struct WriteCase {
    const char* name;
    Device device;
    std::vector<uint8_t> header; // the device byte (or 7-bit address and R/W) and the address bytes
    std::vector<uint8_t> data;
    // Needs one entry for each data byte, as the test indexes both lists together.
    std::vector<uint32_t> landsAt; // BatteryRam offset of each data byte
};
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

// Writes wrap within their page: from 0x7E with pages of four, the third byte goes to 0x7C, not
// 0x80. Select bits add to the address in mode 1: 0xA4 has 2 in bits 1-3, so with 0x34 it means
// 0x234. On the 256-byte device 0xA6 with 0x80 makes 0x380, which the mask cuts to 0x80.
const WriteCase kWriteCases[] = {
    {"seven_bit_address", k128Wiring0, {5 << 1}, {0x5A}, {5}},
    {"seven_bit_page_wrap", k128Wiring0, {0x7E << 1}, {1, 2, 3}, {0x7E, 0x7F, 0x7C}},
    {"device_byte_page_of_four", k256Wiring0, {0xA0, 0x12}, {1, 2, 3, 4, 5}, {0x12, 0x13, 0x10, 0x11, 0x12}},
    {"wiring1_one_address_byte", k256Wiring1, {0xA0, 0xFE}, {7, 8, 9}, {0xFE, 0xFF, 0xFC}},
    {"select_bits_reach_2k", k2K, {0xA4, 0x34}, {0x61, 0x62}, {0x234, 0x235}},
    {"page_of_sixteen", k2K, {0xAE, 0xFE}, {1, 2, 3}, {0x7FE, 0x7FF, 0x7F0}},
    {"two_address_bytes", k8KPage32, {0xA0, 0x01, 0x23}, {0x42}, {0x123}},
    {"page_of_thirty_two", k8KPage32, {0xA0, 0x1F, 0xDF}, {1, 2}, {0x1FDF, 0x1FC0}},
    {"page_of_sixty_four", k8KPage64, {0xA0, 0x1F, 0x3E}, {1, 2, 3, 4}, {0x1F3E, 0x1F3F, 0x1F00, 0x1F01}},
    // Select bits never carry the address past the device or past BatteryRam: with two address bytes
    // they are the chip's pins, with one they alias into a device of 256 bytes.
    {"two_byte_select_bits_stay_inside", k8KPage64, {0xAE, 0x1F, 0xFF}, {0x99}, {0x1FFF}},
    {"one_byte_select_bits_above_device", k256Wiring1, {0xA6, 0x80}, {0x98}, {0x80}},
};

class EepromWrite : public CartSave, public testing::WithParamInterface<WriteCase> {};

TEST_P(EepromWrite, BytesLandAtTheirWordAddressesAndNowhereElse) {
    const WriteCase& c = GetParam();
    UseEeprom(c.device.wiring, c.device.mode, c.device.page, c.device.size);
    EepromBus bus(c.device.wiring);
    bus.Start();
    for (uint8_t b : c.header)
        EXPECT_TRUE(bus.Send(b));
    for (uint8_t b : c.data)
        EXPECT_TRUE(bus.Send(b));
    bus.Stop();
    EXPECT_EQ(CartEepromState.State, 0) << "a stop condition ends the transfer";

    // Filled in sending order, so when a page wraps onto itself the later byte stays: in
    // device_byte_page_of_four the 5 replaces the 1 at 0x12.
    std::vector<uint8_t> expected(kBatteryRamSize, 0);
    for (size_t i = 0; i < c.data.size(); ++i)
        expected[c.landsAt[i]] = c.data[i];
    // The whole of BatteryRam is compared, so a byte that escapes its page or the device is caught
    // too. ADD_FAILURE doesn't stop the loop, so every wrong offset is reported.
    for (uint32_t i = 0; i < kBatteryRamSize; ++i)
        if (BatteryRam[i] != expected[i]) ADD_FAILURE() << "BatteryRam[" << std::hex << i << "]";
    EXPECT_EQ(BatteryRamRange.End, 0u) << "the EEPROM's range is fixed at set-up";
}

INSTANTIATE_TEST_SUITE_P(CartSave, EepromWrite, testing::ValuesIn(kWriteCases), TaloCaseNames::CaseName());

struct ReadCase {
    const char* name;
    Device device;
    std::vector<uint8_t> setAddress; // a write header that sets the address (empty: none)
    uint8_t readDevice;              // the byte that starts the read
    std::vector<uint32_t> readsFrom; // BatteryRam offsets of the bytes that come back
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Reads step through the whole device and wrap only at its end, not at a page: 0x7F is followed by
// 0x00. They also carry into the select bits: 0xAA has 5 there, so with 0xFF the read begins at
// 0x5FF and goes on to 0x600.
const ReadCase kReadCases[] = {
    {"seven_bit_wraps_at_device_end", k128Wiring0, {}, (0x7E << 1) | 1, {0x7E, 0x7F, 0x00}},
    {"random_read_one_address_byte", k256Wiring0, {0xA0, 0xFF}, 0xA1, {0xFF, 0x00, 0x01}},
    {"random_read_wiring1", k256Wiring1, {0xA0, 0x40}, 0xA1, {0x40, 0x41}},
    {"random_read_2k_select_bits", k2K, {0xAA, 0xFF}, 0xAB, {0x5FF, 0x600}},
    // The read's device byte keeps the high address byte set by the write before it.
    {"random_read_two_address_bytes", k8KPage32, {0xA0, 0x1F, 0xFF}, 0xA1, {0x1FFF, 0x0000}},
    {"current_address_after_reset", k8KPage64, {}, 0xA1, {0x0000, 0x0001}},
    {"two_byte_select_bits_stay_inside", k8KPage64, {0xAE, 0x1F, 0xFE}, 0xAF, {0x1FFE, 0x1FFF, 0x0000}},
};

class EepromRead : public CartSave, public testing::WithParamInterface<ReadCase> {};

TEST_P(EepromRead, SequentialBytesComeBackFromTheWordAddress) {
    const ReadCase& c = GetParam();
    UseEeprom(c.device.wiring, c.device.mode, c.device.page, c.device.size);
    // The second term makes 256-byte blocks differ: offset 0 holds 3 and offset 0x100 holds 16.
    // Without it the pattern would repeat every 256 bytes and a lost high address bit would go
    // unseen.
    for (uint32_t i = 0; i < c.device.size; ++i)
        BatteryRam[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 13 + 3);
    EepromBus bus(c.device.wiring);
    if (!c.setAddress.empty()) {
        bus.Start();
        for (uint8_t b : c.setAddress)
            EXPECT_TRUE(bus.Send(b));
    }
    // After a write header this is a repeated start: no stop and no data in between, so the header
    // only sets the word address and stores nothing.
    bus.Start();
    EXPECT_TRUE(bus.Send(c.readDevice));
    for (size_t i = 0; i < c.readsFrom.size(); ++i)
        EXPECT_EQ(bus.Receive(i + 1 < c.readsFrom.size()), BatteryRam[c.readsFrom[i]]) << "byte " << i;
    bus.Stop();
    EXPECT_EQ(CartEepromState.State, 0);
}

INSTANTIATE_TEST_SUITE_P(CartSave, EepromRead, testing::ValuesIn(kReadCases), TaloCaseNames::CaseName());

// 0xA40 is a multiple of 64, so 64 bytes fill the page exactly without wrapping. The values run
// from 0xC0 to 0xFF, all different, so a shifted or repeated byte shows.
TEST_F(CartSave, WriteThenReadBackAcrossAFullPage) {
    UseEeprom(1, 2, 64, 8192);
    EepromBus bus(1);
    bus.Start();
    for (uint8_t b : {0xA0, 0x0A, 0x40})
        bus.Send(b);
    for (int i = 0; i < 64; ++i)
        bus.Send(static_cast<uint8_t>(0xC0 ^ i));
    bus.Stop();
    bus.Start();
    for (uint8_t b : {0xA0, 0x0A, 0x40})
        bus.Send(b);
    bus.Start();
    bus.Send(0xA1);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(bus.Receive(i < 63), 0xC0 ^ i) << i;
    bus.Stop();
}

TEST_F(CartSave, DeviceByteNotForTheEepromIsIgnoredUntilTheNextStart) {
    UseEeprom(0, 1, 4, 256);
    EepromBus bus(0);
    bus.Start();
    // The high four bits of a device byte must be 1010; 0x50 has 0101, so it gets no acknowledge
    // and the transfer goes idle.
    EXPECT_FALSE(bus.Send(0x50));
    EXPECT_EQ(CartEepromState.State, 0);
    EXPECT_FALSE(bus.Send(0x10)); // clocked while idle: no acknowledge, nothing stored
    EXPECT_FALSE(bus.Send(0x77));
    bus.Stop();
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(BatteryRam[i], 0) << i;

    // The same address and data bytes are now stored, so it was the device byte that kept them out
    // before.
    bus.Start();
    EXPECT_TRUE(bus.Send(0xA0));
    EXPECT_TRUE(bus.Send(0x10));
    EXPECT_TRUE(bus.Send(0x77));
    bus.Stop();
    EXPECT_EQ(BatteryRam[0x10], 0x77);
}

TEST_F(CartSave, StartConditionRestartsAnyTransfer) {
    UseEeprom(1, 1, 4, 256);
    EepromBus bus(1);
    bus.Start();
    bus.Send(0xA0);
    // SDA is still high from the last acknowledge, so this pulse clocks in a single 1 bit.
    bus.Scl(1); // half a bit of the address byte, then a new start
    bus.Scl(0);
    bus.Start();
    EXPECT_EQ(CartEepromState.State, 1);
    // A full count of eight shows that the stray bit was dropped; had it been kept, the bytes that
    // follow would be read one bit out of step.
    EXPECT_EQ(CartEepromState.BitCount, 8);
    EXPECT_TRUE(bus.Send(0xA0));
    EXPECT_TRUE(bus.Send(0x21));
    EXPECT_TRUE(bus.Send(0x66));
    bus.Stop();
    EXPECT_EQ(BatteryRam[0x21], 0x66);
}

// The transfer is cut off after the word address 0x55 is set. A read without rewinding would
// return 0x56 from there, whereas offset 0 holds 1.
TEST_F(CartSave, ResetIdlesTheTransferAndRewindsTheWordAddress) {
    UseEeprom(1, 1, 4, 256);
    for (uint32_t i = 0; i < 256; ++i)
        BatteryRam[i] = static_cast<uint8_t>(i + 1);
    EepromBus bus(1);
    bus.Start();
    bus.Send(0xA0);
    bus.Send(0x55);
    CartEepromReset();
    EXPECT_EQ(CartEepromState.State, 0);
    EXPECT_EQ(CartEepromState.Scl, 0);
    EXPECT_EQ(CartEepromState.Sda, 0);
    EXPECT_EQ(CartEepromState.WordAddress, 0u);
    EepromBus fresh(1);
    fresh.Start();
    fresh.Send(0xA1);
    EXPECT_EQ(fresh.Receive(false), BatteryRam[0]);
}

struct LineCase {
    const char* name;
    uint8_t wiring;
    uint8_t sdaWritten;
    // Wiring 0 shows the line only at offset 1, in bits 0 and 1, and reads 0 at the other two
    // offsets. Wiring 1 shows it in bit 0 at offset 1 and reads 1 at the others, whatever the
    // line's level.
    uint8_t atEven, atOdd, atOther; // reads at offsets 0, 1 and 0x1235
};
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const LineCase kLineCases[] = {
    // name               wiring SDA reads at 0, 1 and 0x1235
    {"wiring0_line_low",  0, 0, 0, 0, 0},
    {"wiring0_line_high", 0, 1, 0, 3, 0},
    {"wiring1_line_low",  1, 0, 1, 0, 1},
    {"wiring1_line_high", 1, 1, 1, 1, 1},
};
// clang-format on

class EepromLines : public CartSave, public testing::WithParamInterface<LineCase> {};

TEST_P(EepromLines, IdleReadsShowTheLineAsWired) {
    const LineCase& c = GetParam();
    UseEeprom(c.wiring, 1, 4, 256);
    // On both wirings this sets SDA and leaves SCL low, so no start condition arises and the reads
    // see an idle EEPROM.
    CartWriteSram(0x0001, c.sdaWritten);
    EXPECT_EQ(CartReadSram(0x0000), c.atEven);
    EXPECT_EQ(CartReadSram(0x0001), c.atOdd);
    EXPECT_EQ(CartReadSram(0x1235), c.atOther);
}

INSTANTIATE_TEST_SUITE_P(CartSave, EepromLines, testing::ValuesIn(kLineCases), TaloCaseNames::CaseName());

TEST_F(CartSave, Wiring0IgnoresEvenOffsets) {
    UseEeprom(0, 0, 4, 128);
    CartWriteSram(0x0000, 0x03);
    EXPECT_EQ(CartEepromState.Scl, 0);
    EXPECT_EQ(CartEepromState.Sda, 0);
    // Writes are looser than reads here: 0x0203 moves the lines, though a read at an odd offset
    // other than 1 doesn't show them.
    CartWriteSram(0x0203, 0x03); // any odd offset drives the lines
    EXPECT_EQ(CartEepromState.Scl, 1);
    EXPECT_EQ(CartEepromState.Sda, 1);
}

TEST_F(CartSave, UnknownWiringIgnoresWritesAndReadsTheLineAnywhere) {
    UseEeprom(2, 1, 4, 256);
    // Set directly, since writes don't reach the lines on this wiring. The two writes below would
    // lower SDA and raise SCL on wiring 1, so both checks after them could fail.
    CartEepromState.Sda = 1;
    CartWriteSram(0x0001, 0x00);
    CartWriteSram(0x0000, 0x01);
    EXPECT_EQ(CartEepromState.Sda, 1);
    EXPECT_EQ(CartEepromState.Scl, 0);
    EXPECT_EQ(CartReadSram(0x0000), 1);
    EXPECT_EQ(CartReadSram(0x4444), 1);
}

// ---- the table of EEPROM cartridges ----------------------------------------------------------------------

TEST(SramEepromGames, EveryCrcIsListedOnce) {
    // Each pair of rows is compared once. A repeated CRC would let one cartridge match two rows.
    for (int i = 0; i < kSramEepromGameCount; ++i)
        for (int j = i + 1; j < kSramEepromGameCount; ++j)
            EXPECT_NE(SramEepromGameTable[i].Crc, SramEepromGameTable[j].Crc) << i << " and " << j;
}

struct GameCase {
    uint32_t crc;
    uint8_t wiring, mode, page, style;
    uint32_t size;
};
void PrintTo(const GameCase& c, std::ostream* os) {
    *os << "crc_" << std::hex << std::uppercase << c.crc;
}

const GameCase kGameCases[] = {
    // One game of each kind, and the first and last rows.
    {0x808445EC, 0, 0, 4, 0, 128},   {0xC439E9E4, 0, 0, 4, 0, 128},   {0xEB8360E6, 0, 1, 4, 0, 256},
    {0x0BC7018D, 1, 1, 4, 1, 256},   {0x6AD741B5, 1, 1, 16, 1, 2048}, {0x1DB13821, 1, 2, 32, 1, 8192},
    {0x3C6388D6, 1, 2, 64, 1, 8192},
};

class SramEepromGame : public CartSave, public testing::WithParamInterface<GameCase> {};

TEST_P(SramEepromGame, SetUpGivesTheEepromItsParameters) {
    const GameCase& c = GetParam();
    // Set beforehand so that a set-up that cleared the bit would be noticed.
    SramControl = 1;
    CartSetUpSaveMemory(c.crc);
    EXPECT_EQ(CartEepromState.Present, 1);
    EXPECT_EQ(CartEepromState.Wiring, c.wiring);
    EXPECT_EQ(CartEepromState.AddressingMode, c.mode);
    EXPECT_EQ(CartEepromState.PageSize, c.page);
    EXPECT_EQ(CartEepromState.AddressMask, c.size - 1);
    EXPECT_EQ(SramControlStyle, c.style);
    EXPECT_EQ(BatteryRamRange.Start, 0u);
    // An EEPROM's range covers the whole device from the start, 0 to 0x7F for 128 bytes, while the
    // range of RAM grows with its accesses.
    EXPECT_EQ(BatteryRamRange.End, c.size - 1);
    EXPECT_EQ(SramControl, 1) << "a cartridge load leaves the mapping bit";
}

// Test names may hold only letters, digits and underscores and must be unique, which the CRC
// gives. The text needs 13 of the 16 bytes: four for the prefix, eight digits and the terminator.
INSTANTIATE_TEST_SUITE_P(CartSave, SramEepromGame, testing::ValuesIn(kGameCases), [](const auto& info) {
    char name[16];
    std::snprintf(name, sizeof name, "crc_%08X", static_cast<unsigned>(info.param.crc));
    return std::string(name);
});

TEST_F(CartSave, SetUpOfAnyOtherGameGivesRamWithAnEmptyRange) {
    // Sets up an EEPROM cartridge first, so that the unlisted CRC below has a Present flag, a
    // control style and a range to undo.
    CartSetUpSaveMemory(0x3C6388D6);
    BatteryRamRange = {0, 0x1234};
    CartSetUpSaveMemory(0x12345678);
    EXPECT_EQ(SramEepromGameFind(0x12345678), nullptr);
    EXPECT_EQ(CartEepromState.Present, 0);
    EXPECT_EQ(SramControlStyle, 0);
    EXPECT_EQ(BatteryRamRange.Start, 0u);
    EXPECT_EQ(BatteryRamRange.End, 0u);
    CartWriteSram(0x0001, 0x03); // the window is RAM again
    EXPECT_EQ(BatteryRam[1], 0x03);
}

TEST_F(CartSave, ImageCrcCoversTheWholeImage) {
    // These nine digits are the usual CRC-32 check input. The rest of the window holds kRomFill,
    // so the result is right only if the CRC stops at RomSize.
    std::memcpy(RomImage, "123456789", 9);
    RomSize = 9;
    EXPECT_EQ(CartImageCrc32(), 0xCBF43926u);

    // Over 4 MB the large image is the one that counts.
    RomSize = kRomWindowSize + 9;
    auto large = std::make_unique<uint8_t[]>(RomSize);
    std::memset(large.get(), 0, RomSize);
    // The digits sit just past the window, so a CRC taken over the window alone, or over RomImage,
    // would not match.
    std::memcpy(large.get() + kRomWindowSize, "123456789", 9);
    LargeRomImage = large.get();
    const uint8_t zeros[4096] = {};
    uint32_t crc = 0;
    // Feeds the zeros in 4096-byte pieces, 1024 of them for 4 MB. The window's size must stay a
    // multiple of the piece, or the last piece would run past it and spoil the expected value.
    for (uint32_t i = 0; i < kRomWindowSize; i += sizeof zeros)
        crc = Crc32Update(crc, zeros, sizeof zeros);
    crc = Crc32Update(crc, reinterpret_cast<const uint8_t*>("123456789"), 9);
    EXPECT_EQ(CartImageCrc32(), crc);
    // The local buffer is freed when the test returns, so the global pointer is dropped first.
    LargeRomImage = nullptr;
}

TEST(Crc32, StandardCheckValues) {
    const auto* digits = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(Crc32(digits, 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(digits, 0), 0u);
    // The finished CRC of the first four digits is passed back in, so Crc32Update must take up a
    // result just as Crc32 returns it.
    EXPECT_EQ(Crc32Update(Crc32(digits, 4), digits + 4, 5), 0xCBF43926u) << "continued over two stretches";
    const auto* fox = reinterpret_cast<const uint8_t*>("The quick brown fox jumps over the lazy dog");
    EXPECT_EQ(Crc32(fox, 43), 0x414FA339u);
    // These entries belong to the bit-reflected form of the table, which handles the least
    // significant bit first.
    EXPECT_EQ(Crc32Table[1], 0x77073096u);
    EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
}

} // namespace
