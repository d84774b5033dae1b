// The 93C46 serial EEPROM, driven by bit-banging its pins through the cartridge-RAM window.
#include <vector>

#include "common/shared_state.h"
#include "sms/sms_machine.h"
#include "tests/sms/sms_support.h"

namespace {

class SmsEeprom : public SmsMachine {
  protected:
    void SetUp() override {
        SmsMachine::SetUp();
        Start(NumberedBanks(2));
        SmsGameSwitches.SerialEeprom = true;
        SmsWriteByte(0xFFFC, 0x08); // the window in slot 2
    }
    static void Pins(uint8_t cs, uint8_t clk, uint8_t di) {
        SmsWriteByte(0x8000, static_cast<uint8_t>(cs << 2 | clk << 1 | di));
    }
    static void Clock(uint8_t di) {
        Pins(1, 0, di);
        Pins(1, 1, di);
    }
    // Start bit, two opcode bits and six address bits, then CS low unless the command goes on.
    static void Command(uint8_t opcode, uint8_t address) {
        Pins(0, 0, 0);
        Pins(1, 0, 1);
        Pins(1, 1, 1); // start condition (CS, CLK and DI all high)
        Clock(opcode >> 1 & 1);
        Clock(opcode & 1);
        for (int bit = 5; bit >= 0; --bit)
            Clock(address >> bit & 1);
    }
    static void WriteWord(uint8_t address, uint16_t value) {
        Command(1, address);
        for (int bit = 15; bit >= 0; --bit)
            Clock(value >> bit & 1);
        Pins(0, 0, 0);
    }
    static std::vector<int> ReadBits(uint8_t address, int count) {
        Command(2, address);
        std::vector<int> bits;
        bits.push_back(SmsReadByte(0x8000) & 1); // the leading 0, out after the last address bit
        for (int i = 1; i < count; ++i) {
            Clock(0);
            bits.push_back(SmsReadByte(0x8000) & 1);
        }
        Pins(0, 0, 0);
        return bits;
    }
    static uint16_t Stored(int word) {
        return static_cast<uint16_t>(BatteryRam[2 * word] | BatteryRam[2 * word + 1] << 8);
    }
};

TEST_F(SmsEeprom, WritesNeedWriteEnable) {
    WriteWord(5, 0x1234);
    EXPECT_EQ(Stored(5), 0);
    Command(3, 5); // ERASE
    Pins(0, 0, 0);
    Command(0, 0x20); // ERAL
    Pins(0, 0, 0);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(BatteryRam[i], 0) << i;
    EXPECT_EQ(Eeprom93c46State.State, 0);
}

TEST_F(SmsEeprom, WriteThenReadAWordMostSignificantFirst) {
    Command(0, 0x30); // EWEN
    Pins(0, 0, 0);
    WriteWord(5, 0x1234);
    EXPECT_EQ(Stored(5), 0x1234);
    const std::vector<int> bits = ReadBits(5, 17);
    std::vector<int> expected = {0};
    for (int bit = 15; bit >= 0; --bit)
        expected.push_back(0x1234 >> bit & 1);
    EXPECT_EQ(bits, expected);
}

TEST_F(SmsEeprom, EraseAllAndWriteAll) {
    Command(0, 0x30);
    Pins(0, 0, 0);
    Command(0, 0x20); // ERAL
    Pins(0, 0, 0);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(BatteryRam[i], 0xFF) << i;
    Command(0, 0x10); // WRAL
    for (int bit = 15; bit >= 0; --bit)
        Clock(0xA55A >> bit & 1);
    Pins(0, 0, 0);
    EXPECT_EQ(Stored(0), 0xA55A);
    EXPECT_EQ(Stored(63), 0xA55A);
    Command(0, 0x00); // EWDS
    Pins(0, 0, 0);
    WriteWord(1, 0);
    EXPECT_EQ(Stored(1), 0xA55A);
}

TEST_F(SmsEeprom, PinReadBack) {
    Pins(0, 1, 1);
    EXPECT_EQ(SmsReadByte(0x8000), 3) << "CS low";
    Command(2, 5);
    Pins(1, 1, 0); // no edge: the leading 0 stays out... until this write sets DO back to 1
    EXPECT_EQ(SmsReadByte(0x8000), 7);
    Eeprom93c46Reset();
    Command(2, 5);
    EXPECT_EQ(SmsReadByte(0x8000), 6) << "CS high, CLK high, data bit 0";
}

TEST_F(SmsEeprom, WindowIsCartridgeRamWithoutTheSwitch) {
    SmsGameSwitches.SerialEeprom = false;
    SmsWriteByte(0x8000, 0x42);
    EXPECT_EQ(BatteryRam[0], 0x42);
    EXPECT_EQ(Eeprom93c46State.State, 0);
}

} // namespace
