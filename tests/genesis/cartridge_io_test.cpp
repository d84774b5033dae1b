// The cartridge hardware as 68000 programs see it through the memory map, frame by frame: the pad
// ports read the way games read 3- and 6-button pads, the save RAM and its mapping over the ROM, the
// serial EEPROM bit-banged on both wirings and every addressing mode, and the bank mapper of
// cartridges over 4 MB. Each program leaves what it read in work RAM; the expected bytes come from the
// hardware's protocols, worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "genesis/gen_bank_mapper.h"
#include "genesis/gen_cart_save.h"
#include "genesis/gen_machine.h"
#include "genesis/gen_pads.h"
#include "tests/case_names.h"

namespace {

constexpr uint16_t kDone = 0x600D;  // the programs' end mark at 0xFF0000
constexpr uint32_t kParams = 0x200; // where each program keeps the parameters the test patches

std::vector<uint8_t> LoadProgram(const char* name) {
    std::ifstream in(std::string(TALO_PROGRAM_DIR) + "/" + name + ".bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A cartridge image of `size` bytes filled by `fill`, with the program over its start; empty when the
// program was not assembled.
std::vector<uint8_t> CartridgeImage(const char* program, uint32_t size, uint8_t (*fill)(uint32_t)) {
    const std::vector<uint8_t> code = LoadProgram(program);
    if (code.empty()) return code;
    std::vector<uint8_t> image(size);
    for (uint32_t i = 0; i < size; ++i)
        image[i] = fill(i);
    std::copy(code.begin(), code.end(), image.begin());
    return image;
}

void PutLong(std::vector<uint8_t>& image, uint32_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        image[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}
void PutWord(std::vector<uint8_t>& image, uint32_t at, uint16_t value) {
    image[at] = static_cast<uint8_t>(value >> 8);
    image[at + 1] = static_cast<uint8_t>(value);
}

// A powered-up Genesis with no cartridge yet, its pads, save memory and mapper as after start-up.
class CartridgeIo : public testing::Test {
  protected:
    void SetUp() override {
        GenFreeMemories();
        GenesisBIOS[0] = '\0';
        ResetCartridgeState();
        ASSERT_EQ(GenPowerUp(0, 2, 0), 1);
    }
    void TearDown() override {
        GenFreeMemories();
        ResetCartridgeState();
        RomSize = 0;
    }
    static void ResetCartridgeState() {
        SramControl = 0;
        SramControlStyle = 0;
        SramDisabled = 0;
        CartEepromState = {};
        BatteryRamRange = {0, 0};
        Joystick1Type = Joystick2Type = 1;
        std::memset(PadButtons, 0xFF, sizeof PadButtons);
        IoResetSixButtonState();
    }

    // Inserts a cartridge as the loader does (the whole image kept aside when it is over 4 MB, the save
    // memory set up for the image's CRC-32, or for a table row's) and hard-resets the machine.
    static void Load(const std::vector<uint8_t>& image, const SramEepromGameRow* row = nullptr) {
        std::memset(RomImage, 0, kRomWindowSize);
        std::memcpy(RomImage, image.data(), std::min<size_t>(image.size(), kRomWindowSize));
        RomSize = static_cast<uint32_t>(image.size());
        if (image.size() > kRomWindowSize) {
            LargeRomImage = new uint8_t[image.size()];
            std::memcpy(LargeRomImage, image.data(), image.size());
        }
        CartSetUpSaveMemory(row ? row->Crc : CartImageCrc32());
        GenHardReset();
    }
    static bool RunUntilDone(int maxFrames = 10) {
        for (int f = 0; f < maxFrames; ++f) {
            GenRunFrame();
            if (WorkWord(0) == kDone) return true;
        }
        return false;
    }
    static uint16_t WorkWord(uint32_t offset) {
        return static_cast<uint16_t>((WorkRam[offset] << 8) | WorkRam[offset + 1]);
    }
    static std::vector<uint8_t> WorkBytes(uint32_t offset, size_t count) {
        return std::vector<uint8_t>(WorkRam + offset, WorkRam + offset + count);
    }
};

// ---- pads -------------------------------------------------------------------------------------------------

constexpr uint8_t kThHigh = 0x40;
constexpr uint8_t kThLow = 0x00;

// A pad as its protocol goes: the port's data byte as last written (TH in bit 6), and for a 6-button pad
// the falling TH edges still to come in this input period before the extra buttons, and whether the
// extended cycle's first TH-low read has been made.
class PadModel {
  public:
    explicit PadModel(uint8_t type) : type_(type) {}
    void NewInputPeriod() {
        edgesToGo_ = 3;
        firstLowReadDone_ = false;
    }
    void Write(uint8_t value) {
        const bool fell = (data_ & kThHigh) && !(value & kThHigh);
        data_ = value;
        if (type_ == 2 && fell && edgesToGo_ > 0) --edgesToGo_;
    }
    // main: up, down, left, right, B, C, A, Start in bits 0-7; extra: Z, Y, X, Mode in bits 0-3.
    uint8_t Read(uint8_t main, uint8_t extra) {
        const bool th = data_ & kThHigh;
        const uint8_t upDown = main & 0x03;
        const uint8_t aStart = static_cast<uint8_t>(((main >> 6) & 3) << 4);
        const uint8_t bC = main & 0x30;
        if (type_ != 1 && type_ != 2) return static_cast<uint8_t>((data_ & kThHigh) | 0x3F);
        if (type_ == 1 || edgesToGo_ > 0)
            return th ? static_cast<uint8_t>((main & 0x3F) | 0x40) : upDown | aStart;
        if (th) return static_cast<uint8_t>(0x40 | bC | (extra & 0x0F)); // Z, Y, X, Mode
        if (!firstLowReadDone_) {
            firstLowReadDone_ = true;
            return aStart; // bits 0-3 low: tells a 6-button pad
        }
        firstLowReadDone_ = false;
        edgesToGo_ = 8; // back to 3-button answers for the next eight falling edges
        return aStart | 0x0F;
    }

  private:
    uint8_t type_;
    uint8_t data_ = 0; // the hard reset clears the data registers: TH low
    int edgesToGo_ = 3;
    bool firstLowReadDone_ = false;
};

struct Buttons {
    uint8_t main, extra;
};
// One combination per frame.
const Buttons kButtonFrames[] = {
    {0xFF, 0xFF}, // nothing
    {0x3F, 0xFF}, // A and Start
    {0xCE, 0xF6}, // up, B, C; Z and Mode
    {0xB7, 0xF9}, // right, A; Y and X
    {0x00, 0xF0}, // everything
};

std::vector<uint8_t> Alternating(int pairs) {
    std::vector<uint8_t> writes;
    for (int i = 0; i < pairs; ++i) {
        writes.push_back(kThHigh);
        writes.push_back(kThLow);
    }
    return writes;
}

std::vector<uint8_t> PadProgram(int port, const std::vector<uint8_t>& writes) {
    std::vector<uint8_t> image = LoadProgram("cart_pads");
    if (image.empty()) return image;
    image[kParams] = static_cast<uint8_t>(port);
    image[kParams + 1] = static_cast<uint8_t>(writes.size());
    std::copy(writes.begin(), writes.end(), image.begin() + kParams + 2);
    return image;
}

TEST_F(CartridgeIo, SixButtonPadAnswersAGamesReadSequence) {
    std::vector<uint8_t> image = PadProgram(0, Alternating(6));
    ASSERT_FALSE(image.empty()) << "the assembled test program is missing";
    Joystick1Type = 2;
    Load(image);
    // Nothing pressed: 3-button answers up to the third falling edge, then the extended cycle (all low,
    // extra buttons, all high), then 3-button answers again.
    GenRunFrame();
    ASSERT_EQ(WorkWord(0), 1);
    const std::vector<uint8_t> idle = {0x7F, 0x33, 0x7F, 0x33, 0x7F, 0x30,
                                       0x7F, 0x3F, 0x7F, 0x33, 0x7F, 0x33};
    EXPECT_EQ(WorkBytes(0x10, 12), idle);
    // C and Mode held.
    PadButtons[0] = 0xDF;
    PadButtons[1] = 0xF7;
    IoResetSixButtonState();
    GenRunFrame();
    ASSERT_EQ(WorkWord(0), 2);
    const std::vector<uint8_t> cMode = {0x5F, 0x33, 0x5F, 0x33, 0x5F, 0x30,
                                        0x57, 0x3F, 0x5F, 0x33, 0x5F, 0x33};
    EXPECT_EQ(WorkBytes(0x10, 12), cMode);
}

struct PadCase {
    const char* name;
    int port;     // 0 or 1
    uint8_t type; // Joystick1Type or Joystick2Type
    std::vector<uint8_t> writes;
    bool newPeriodEachFrame; // as the host reads its input before each frame
};

const PadCase kPadCases[] = {
    {"three_button_port1", 0, 1, Alternating(6), true},
    {"six_button_port1", 0, 2, Alternating(6), true},
    {"six_button_port2", 1, 2, Alternating(6), true},
    {"three_button_port2", 1, 1, Alternating(4), true},
    // After the third falling edge TH stays low over three reads: all low, all high, then 3-button.
    {"six_button_th_held_low", 0, 2, {0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00}, true},
    // Without a new input period the second frame's reads count on from the first frame's edges.
    {"six_button_one_input_period", 0, 2, Alternating(6), false},
    {"no_controller", 0, 0, Alternating(3), true},
    {"unknown_type_reads_as_none", 1, 3, Alternating(3), true},
};

void PrintTo(const PadCase& c, std::ostream* os) {
    *os << c.name;
}

class PadReads : public CartridgeIo, public testing::WithParamInterface<PadCase> {};

TEST_P(PadReads, EveryFrameReadsThePadsAnswers) {
    const PadCase& c = GetParam();
    std::vector<uint8_t> image = PadProgram(c.port, c.writes);
    ASSERT_FALSE(image.empty()) << "the assembled test program is missing";
    (c.port == 0 ? Joystick1Type : Joystick2Type) = c.type;
    Load(image);
    PadModel model(c.type);
    for (size_t f = 0; f < std::size(kButtonFrames); ++f) {
        const Buttons& b = kButtonFrames[f];
        const int other = 1 - c.port;
        PadButtons[c.port * 2] = b.main;
        PadButtons[c.port * 2 + 1] = b.extra;
        PadButtons[other * 2] = static_cast<uint8_t>(~b.main); // the other pad must not show through
        PadButtons[other * 2 + 1] = static_cast<uint8_t>(~b.extra);
        if (c.newPeriodEachFrame || f == 0) {
            IoResetSixButtonState();
            model.NewInputPeriod();
        }
        GenRunFrame();
        ASSERT_EQ(WorkWord(0), f + 1) << "one read sequence per frame interrupt";
        std::vector<uint8_t> expected;
        for (uint8_t w : c.writes) {
            model.Write(w);
            expected.push_back(model.Read(b.main, b.extra));
        }
        EXPECT_EQ(WorkBytes(0x10, c.writes.size()), expected) << "frame " << f;
    }
}
INSTANTIATE_TEST_SUITE_P(CartridgeIo, PadReads, testing::ValuesIn(kPadCases), TaloCaseNames::CaseName());

// ---- save RAM ---------------------------------------------------------------------------------------------

constexpr uint32_t kTwoMb = 0x200000;

uint8_t RomFill(uint32_t i) {
    return static_cast<uint8_t>(i * 3 + (i >> 12));
}
// BatteryRam as if loaded from the battery-RAM file.
std::vector<uint8_t> SavedFile() {
    std::vector<uint8_t> save(kBatteryRamSize);
    for (uint32_t i = 0; i < kBatteryRamSize; ++i)
        save[i] = static_cast<uint8_t>(0x5C ^ i ^ (i >> 8));
    return save;
}

struct SramCase {
    const char* name;
    uint32_t romSize;
    uint8_t disabled; // SramDisabled
    uint8_t map;      // the program writes 1 to 0xA130F1 before its pattern
    uint32_t address;
    uint16_t stride;
    uint16_t count;
    uint8_t first;
};

const SramCase kSramCases[] = {
    {"ram_odd_bytes", 0x100000, 0, 0, 0x200001, 2, 16, 0x11},
    {"ram_up_to_the_window_end", 0x100000, 0, 0, 0x20FFF0, 1, 16, 0x80},
    {"ram_of_a_2mb_cartridge_is_mapped", kTwoMb, 0, 0, 0x200101, 2, 8, 0x01},
    {"ram_also_maps_through_the_register", 0x100000, 0, 1, 0x200041, 2, 4, 0x02},
    {"disabled_writes_are_lost", 0x100000, 1, 0, 0x200001, 2, 8, 0x22},
    {"rom_over_2mb_until_mapped", 0x300000, 0, 0, 0x200001, 2, 8, 0x33},
    {"rom_over_2mb_mapped_through_0xa130f1", 0x300000, 0, 1, 0x200001, 2, 8, 0x44},
    {"rom_over_2mb_mapped_but_disabled", 0x300000, 1, 1, 0x200201, 1, 8, 0x55},
};

void PrintTo(const SramCase& c, std::ostream* os) {
    *os << c.name;
}

class SramProgram : public CartridgeIo, public testing::WithParamInterface<SramCase> {};

TEST_P(SramProgram, PatternLandsInBatteryRamOnlyWhileMapped) {
    const SramCase& c = GetParam();
    std::vector<uint8_t> image = CartridgeImage("cart_sram", c.romSize, RomFill);
    ASSERT_FALSE(image.empty()) << "the assembled test program is missing";
    PutLong(image, kParams, c.address);
    PutWord(image, kParams + 4, c.stride);
    PutWord(image, kParams + 6, c.count);
    image[kParams + 8] = c.first;
    image[kParams + 9] = c.map;
    std::vector<uint8_t> expectedSave = SavedFile();
    std::copy(expectedSave.begin(), expectedSave.end(), BatteryRam);
    SramDisabled = c.disabled;
    Load(image);
    ASSERT_TRUE(RunUntilDone());

    const bool mappedAtStart = !c.disabled && c.romSize <= kTwoMb;
    const bool mappedAfter = !c.disabled && (c.romSize <= kTwoMb || c.map);
    auto rom = [&](uint32_t address) { return address < image.size() ? image[address] : uint8_t{0}; };
    std::vector<uint8_t> readBack;
    uint32_t end = 0;
    const uint32_t firstOffset = c.address & 0xFFFF;
    if (mappedAtStart) expectedSave[firstOffset] = 0xEE;
    for (uint32_t i = 0; i < c.count; ++i) {
        const uint32_t address = c.address + i * c.stride;
        const uint8_t value = static_cast<uint8_t>(c.first + 0x35 * i);
        if (mappedAfter) {
            expectedSave[address & 0xFFFF] = value;
            end = std::max(end, address & 0xFFFF);
        }
        readBack.push_back(mappedAfter ? value : rom(address));
    }
    EXPECT_EQ(WorkRam[4], mappedAtStart ? 0xEE : rom(c.address)) << "the first byte, before any mapping";
    const std::vector<uint8_t> save(BatteryRam, BatteryRam + kBatteryRamSize);
    EXPECT_TRUE(save == expectedSave) << "BatteryRam holds other bytes than the pattern written";
    EXPECT_EQ(WorkBytes(0x10, c.count), readBack);
    EXPECT_EQ(BatteryRamRange.Start, 0u);
    EXPECT_EQ(BatteryRamRange.End, end);
    EXPECT_EQ(SramControl, c.map);
    EXPECT_EQ(WorkRam[5], c.map) << "0xA130F1 reads back as written";
}
INSTANTIATE_TEST_SUITE_P(CartridgeIo, SramProgram, testing::ValuesIn(kSramCases), TaloCaseNames::CaseName());

// ---- serial EEPROM ----------------------------------------------------------------------------------------

struct EepromCase {
    const char* name;
    uint8_t wiring, mode, page; // as a row of the EEPROM cartridge table
    uint32_t size;
    uint16_t address; // the word address written and then read from
    std::vector<uint8_t> data;
    uint8_t reads;
};

const EepromCase kEepromCases[] = {
    {"128b_wiring0_one_byte", 0, 0, 4, 128, 0x05, {0x5A}, 1},
    // Writes wrap within their 4-byte page (0x7E, 0x7F, 0x7C); the read runs on over the device's end.
    {"128b_wiring0_page_and_device_wrap", 0, 0, 4, 128, 0x7E, {0xC1, 0xC2, 0xC3}, 4},
    // Five bytes from 0x12 land at 0x12, 0x13, 0x10, 0x11, 0x12.
    {"256b_wiring0_five_bytes_in_a_page", 0, 1, 4, 256, 0x12, {0x01, 0x02, 0x03, 0x04, 0x05}, 4},
    {"256b_wiring1_read_past_the_end", 1, 1, 4, 256, 0xFE, {0x9A, 0x9B}, 3},
    {"2kb_wiring1_select_bits_address", 1, 1, 16, 2048, 0x5F3, {0x10, 0x20, 0x30, 0x40}, 5},
    {"8kb_wiring1_two_address_bytes", 1, 2, 32, 8192, 0x0123, {0xAB, 0xCD, 0xEF}, 3},
    // The read's device byte keeps the address that the dummy write set, high byte included.
    {"8kb_wiring1_page64_and_device_wrap", 1, 2, 64, 8192, 0x1FFE, {0x61, 0x62, 0x63}, 3},
};

const SramEepromGameRow* FindRow(const EepromCase& c) {
    for (const SramEepromGameRow& row : SramEepromGameTable)
        if (row.Wiring == c.wiring && row.AddressingMode == c.mode && row.PageSize == c.page &&
            row.Size == c.size)
            return &row;
    return nullptr;
}

void PrintTo(const EepromCase& c, std::ostream* os) {
    *os << c.name;
}

class EepromProgram : public CartridgeIo, public testing::WithParamInterface<EepromCase> {};

TEST_P(EepromProgram, SavesAndReadsBackThroughTheWindow) {
    const EepromCase& c = GetParam();
    std::vector<uint8_t> image = LoadProgram("cart_eeprom");
    ASSERT_FALSE(image.empty()) << "the assembled test program is missing";
    const SramEepromGameRow* row = FindRow(c);
    ASSERT_NE(row, nullptr) << "no cartridge of the table has these parameters";
    image[kParams] = c.wiring;
    image[kParams + 1] = c.mode;
    PutWord(image, kParams + 2, c.address);
    image[kParams + 4] = static_cast<uint8_t>(c.data.size());
    image[kParams + 5] = c.reads;
    std::copy(c.data.begin(), c.data.end(), image.begin() + kParams + 6);
    std::vector<uint8_t> expectedSave = SavedFile();
    std::copy(expectedSave.begin(), expectedSave.end(), BatteryRam);
    Load(image, row);
    ASSERT_TRUE(RunUntilDone());

    // The device: bytes written advance within their page, a read steps through the whole device.
    const uint32_t mask = c.size - 1;
    uint32_t at = c.address & mask;
    for (uint8_t v : c.data) {
        expectedSave[at] = v;
        const uint32_t page = at & ~static_cast<uint32_t>(c.page - 1);
        at = page | ((at + 1) & (c.page - 1));
    }
    std::vector<uint8_t> expectedRead;
    for (uint32_t i = 0; i < c.reads; ++i)
        expectedRead.push_back(expectedSave[(c.address + i) & mask]);
    const std::vector<uint8_t> save(BatteryRam, BatteryRam + kBatteryRamSize);
    EXPECT_TRUE(save == expectedSave) << "BatteryRam holds other bytes than those written";
    EXPECT_EQ(WorkBytes(0x10, c.reads), expectedRead);
    EXPECT_EQ(BatteryRamRange.Start, 0u);
    EXPECT_EQ(BatteryRamRange.End, mask);

    // The line as read: high on the idle bus (wiring 0 shows it in bits 0 and 1), then low at every
    // acknowledge: the address phase and data bytes of the write, the read's address phase.
    const size_t addressBytes = c.mode + 1;
    const size_t acks = addressBytes + c.data.size() + (c.mode == 0 ? 1 : addressBytes + 1);
    std::vector<uint8_t> expectedLine(1 + acks, 0);
    expectedLine[0] = c.wiring == 0 ? 3 : 1;
    EXPECT_EQ(WorkBytes(0x40, expectedLine.size()), expectedLine);
    EXPECT_EQ(CartEepromState.State, 0) << "the stop condition leaves the EEPROM idle";
}
INSTANTIATE_TEST_SUITE_P(CartridgeIo, EepromProgram, testing::ValuesIn(kEepromCases),
                         TaloCaseNames::CaseName());

// ---- bank mapper ------------------------------------------------------------------------------------------

constexpr uint32_t kImageBanks = 12; // a 6 MB cartridge
constexpr uint32_t kReadOffset = 0x1234;

// Each byte tells its bank in the high nibble.
uint8_t BankedFill(uint32_t i) {
    return static_cast<uint8_t>(((i / kCartBankSize) << 4) | (i % 13));
}

struct BankCase {
    const char* name;
    uint32_t registerAddress;
    int slot; // the slot read
    bool isRegister;
    uint8_t first, second; // the banks written
};

const BankCase kBankCases[] = {
    {"slot1_banks_8_then_9", 0xA130F3, 1, true, 8, 9},
    {"slot7_bank_11_twice", 0xA130FF, 7, true, 11, 11},
    {"slot4_bank_0_then_back_to_4", 0xA130F9, 4, true, 0, 4},
    {"slot3_bank_10_then_2", 0xA130F7, 3, true, 10, 2},
    // Banks past the image show an empty bus.
    {"slot6_banks_past_the_image", 0xA130FD, 6, true, 12, 0xFF},
    {"even_address_is_no_register", 0xA130F4, 2, false, 8, 9},
};

void PrintTo(const BankCase& c, std::ostream* os) {
    *os << c.name;
}

class BankProgram : public CartridgeIo, public testing::WithParamInterface<BankCase> {};

TEST_P(BankProgram, SlotShowsTheSelectedBankUntilAHardReset) {
    const BankCase& c = GetParam();
    std::vector<uint8_t> image = CartridgeImage("cart_banks", kImageBanks * kCartBankSize, BankedFill);
    ASSERT_FALSE(image.empty()) << "the assembled test program is missing";
    const uint32_t where = static_cast<uint32_t>(c.slot) * kCartBankSize + kReadOffset;
    PutLong(image, kParams, c.registerAddress);
    PutLong(image, kParams + 4, where);
    image[kParams + 8] = c.first;
    image[kParams + 9] = c.second;
    Load(image);

    auto bankBytes = [&](uint32_t bank) {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < 8; ++i) {
            const uint32_t at = bank * kCartBankSize + kReadOffset + i;
            bytes.push_back(bank < kImageBanks ? image[at] : uint8_t{0xFF});
        }
        return bytes;
    };
    const uint32_t home = static_cast<uint32_t>(c.slot);
    const uint32_t afterFirst = c.isRegister ? c.first : home;
    const uint32_t afterSecond = c.isRegister ? c.second : home;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "after the load" : "after a hard reset");
        ASSERT_TRUE(RunUntilDone());
        EXPECT_EQ(WorkBytes(0x10, 8), bankBytes(home));
        EXPECT_EQ(WorkBytes(0x18, 8), bankBytes(afterFirst));
        EXPECT_EQ(WorkBytes(0x20, 8), bankBytes(afterSecond));
        EXPECT_EQ(CartBankRegisters[c.slot], afterSecond);
        GenHardReset();
        for (int n = 0; n < kCartBankSlots; ++n)
            EXPECT_EQ(CartBankRegisters[n], n);
        EXPECT_EQ(std::memcmp(RomImage, image.data(), kRomWindowSize), 0) << "the window holds banks 0-7";
    }
}
INSTANTIATE_TEST_SUITE_P(CartridgeIo, BankProgram, testing::ValuesIn(kBankCases), TaloCaseNames::CaseName());

} // namespace
