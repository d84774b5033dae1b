// The bank mapper of cartridges over 4 MB: which register writes copy which bank into which slot.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "common/shared_state.h"
#include "genesis/gen_bank_mapper.h"
#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo; // cases print as their names in test output

constexpr uint32_t kMb = 0x100000;
constexpr int kEmptyBank = -1; // a slot part beyond the image: all ones

// Every byte of the image tells its bank and place: bank number in the high nibble pattern, offset below.
uint8_t ImageByte(uint32_t offset) {
    return static_cast<uint8_t>((offset / kCartBankSize) * 0x11 + (offset & 0x0F));
}

class BankMapper : public testing::Test {
  protected:
    void SetUp() override {
        window_ = std::make_unique<uint8_t[]>(kRomWindowSize);
        RomImage = window_.get();
    }
    void TearDown() override {
        RomImage = nullptr;
        LargeRomImage = nullptr;
        RomSize = 0;
        for (int i = 0; i < kCartBankSlots; ++i)
            CartBankRegisters[i] = static_cast<uint8_t>(i);
    }
    // A cartridge of the given size after a reset: its first 4 MB in the window, registers 0-7.
    void LoadLarge(uint32_t size) {
        image_ = std::make_unique<uint8_t[]>(size);
        for (uint32_t i = 0; i < size; ++i)
            image_[i] = ImageByte(i);
        LargeRomImage = image_.get();
        RomSize = size;
        std::memcpy(RomImage, LargeRomImage, kRomWindowSize);
        for (int i = 0; i < kCartBankSlots; ++i)
            CartBankRegisters[i] = static_cast<uint8_t>(i);
    }
    // Whether slot n holds bank b of the image, with all ones past the image's end.
    static testing::AssertionResult SlotHolds(int slot, int bank, uint32_t presentBytes = kCartBankSize) {
        const uint8_t* s = RomImage + slot * kCartBankSize;
        for (uint32_t i = 0; i < kCartBankSize; ++i) {
            const uint8_t want =
                (bank == kEmptyBank || i >= presentBytes) ? 0xFF : ImageByte(bank * kCartBankSize + i);
            if (s[i] != want)
                return testing::AssertionFailure() << "slot " << slot << " byte 0x" << std::hex << i
                                                   << " is 0x" << int(s[i]) << ", not 0x" << int(want);
        }
        return testing::AssertionSuccess();
    }
    std::unique_ptr<uint8_t[]> window_;
    std::unique_ptr<uint8_t[]> image_;
};

struct BankCase {
    const char* name;
    uint32_t romSize;
    uint32_t address;
    uint8_t value;
    int slot;              // the slot that changes, -1 for none
    int bank;              // what it then holds (kEmptyBank: nothing of the image)
    uint32_t presentBytes; // bytes of the bank inside the image
};
void PrintTo(const BankCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const BankCase kBankCases[] = {
    // name                      ROM size           address     value slot bank        bytes of the image
    {"last_slot_gets_bank_8",    5 * kMb,           0xA130FF,   8,    7,  8,          kCartBankSize},
    {"first_register_slot_1",    5 * kMb,           0xA130F3,   9,    1,  9,          kCartBankSize},
    {"middle_register_slot_4",   5 * kMb,           0xA130F9,   0,    4,  0,          kCartBankSize},
    {"bank_already_there",       5 * kMb,           0xA130F5,   2,    -1, 0,          0},
    {"even_address_no_register", 5 * kMb,           0xA130F2,   9,    -1, 0,          0},
    {"slot_0_has_no_register",   5 * kMb,           0xA130F1,   9,    -1, 0,          0},
    {"below_the_registers",      5 * kMb,           0xA130EF,   9,    -1, 0,          0},
    {"above_the_registers",      5 * kMb,           0xA13101,   9,    -1, 0,          0},
    {"address_above_24_bits",    5 * kMb,           0xFFA130FB, 9,    5,  9,          kCartBankSize},
    // Banks not wholly inside the image stay inside it: the rest of the slot reads all ones.
    {"bank_past_the_image",      5 * kMb,           0xA130FF,   10,   7,  kEmptyBank, 0},
    {"highest_bank_number",      5 * kMb,           0xA130F3,   0xFF, 1,  kEmptyBank, 0},
    {"partial_last_bank",        4 * kMb + 0x40000, 0xA130FD,   8,    6,  8,          0x40000},
    {"partial_image_odd_length", 4 * kMb + 3,       0xA130F7,   8,    3,  8,          3},
};
// clang-format on

class BankSwitch : public BankMapper, public testing::WithParamInterface<BankCase> {};

TEST_P(BankSwitch, CopiesTheBankIntoItsSlotOnly) {
    const BankCase& c = GetParam();
    LoadLarge(c.romSize);
    CartWriteBankRegister(c.address, c.value);
    for (int slot = 0; slot < kCartBankSlots; ++slot) {
        if (slot == c.slot) {
            EXPECT_TRUE(SlotHolds(slot, c.bank, c.presentBytes));
            EXPECT_EQ(CartBankRegisters[slot], c.value);
        } else {
            EXPECT_TRUE(SlotHolds(slot, slot));
            EXPECT_EQ(CartBankRegisters[slot], slot);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BankMapper, BankSwitch, testing::ValuesIn(kBankCases), TaloCaseNames::CaseName());

TEST_F(BankMapper, WritingTheSameBankAgainCopiesNothing) {
    LoadLarge(5 * kMb);
    CartWriteBankRegister(0xA130FF, 8);
    RomImage[0x380000] = 0x42; // as a patch code would
    CartWriteBankRegister(0xA130FF, 8);
    EXPECT_EQ(RomImage[0x380000], 0x42);
    // Another bank and back replaces the whole slot.
    CartWriteBankRegister(0xA130FF, 7);
    CartWriteBankRegister(0xA130FF, 8);
    EXPECT_TRUE(SlotHolds(7, 8));
}

TEST_F(BankMapper, CartridgeOfAtMost4MbIgnoresTheRegisters) {
    std::memset(RomImage, 0x5C, kRomWindowSize);
    RomSize = 4 * kMb;
    for (uint32_t a = 0xA130F3; a <= 0xA130FF; a += 2)
        CartWriteBankRegister(a, 1);
    for (int i = 0; i < kCartBankSlots; ++i)
        EXPECT_EQ(CartBankRegisters[i], i);
    for (uint32_t i = 0; i < kRomWindowSize; ++i)
        if (RomImage[i] != 0x5C) FAIL() << "window byte " << i;
}

} // namespace
