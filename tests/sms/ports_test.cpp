// The Z80's ports on the Master System and the Game Gear.
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "sound/psg.h"
#include "tests/sms/sms_support.h"

namespace {

class SmsPorts : public SmsMachine {};

TEST_F(SmsPorts, PadsReachPortsDcAndDdActiveLow) {
    Start(NumberedBanks(2));
    // Pad bytes are active low, hence the inversion. Pad 2 is split over both ports: down is bit 7
    // of 0xDC, left and B are bits 0 and 3 of 0xDD. The expected values are therefore 0x6E and, in
    // the low four bits, 0x06.
    PadButtons[0] = static_cast<uint8_t>(~0x41); // pad 1 up and A
    PadButtons[2] = static_cast<uint8_t>(~0x16); // pad 2 down, left and B
    EXPECT_EQ(SmsPortIn(0xDC), 0xFF & ~0x01 & ~0x10 & ~0x80);
    EXPECT_EQ(SmsPortIn(0xC0), SmsPortIn(0xDC));
    EXPECT_EQ(SmsPortIn(0xDD) & 0x0F, 0x0F & ~0x01 & ~0x08);
}

TEST_F(SmsPorts, ResetButtonIsReportedOnceThenReleased) {
    Start(NumberedBanks(2));
    SmsSoftReset();
    EXPECT_EQ(SmsPortIn(0xDD) & 0x10, 0);
    // The first read itself releases the button, so the same bit now reads as set.
    EXPECT_EQ(SmsPortIn(0xDD) & 0x10, 0x10);
    SmsSoftReset();
    EXPECT_EQ(SmsPortIn(0xC1) & 0x10, 0);
    EXPECT_EQ(SmsPortIn(0xC1) & 0x30, 0x30);
}

TEST_F(SmsPorts, RegionDetectionThroughPort3F) {
    for (Country c : {Country::Usa, Country::Europe, Country::Japan}) {
        Start(NumberedBanks(2), SmsModel::MasterSystem, c);
        SmsPortOut(0x3F, 0xF5);
        EXPECT_EQ(SmsPortIn(0xDD) & 0xC0, c == Country::Japan ? 0x00 : 0xC0) << int(c);
        SmsPortOut(0x3F, 0x25);
        // A Japanese console returns both bits inverted: the same write gives 0x40 elsewhere and
        // 0x80 in Japan.
        EXPECT_EQ(SmsPortIn(0xDD) & 0xC0, c == Country::Japan ? 0x80 : 0x40) << int(c);
    }
}

TEST_F(SmsPorts, FmUnitIsUsedOnlyAfterDetectionAndAddressWrites) {
    Start(NumberedBanks(2));
    EXPECT_NE(SmsFmUnitState & 0x0F, 0);
    SmsPortOut(0xF1, 0x10); // data alone: the unit stays unused
    SmsPortOut(0xF2, 0x01);
    EXPECT_EQ(SmsPortIn(0xF2), 0x01);
    EXPECT_NE(SmsFmUnitState & 0x0F, 0);
    // The address write puts the unit in use, shown by the low four bits going to 0; the data and
    // detection writes before it left them non-zero.
    SmsPortOut(0xF0, 0x10);
    EXPECT_EQ(SmsFmUnitState & 0x0F, 0);

    SmsFmUnitState = 1; // the setting YM2413Disable
    SmsHardReset();
    SmsPortOut(0xF2, 0x01);
    SmsPortOut(0xF0, 0x10);
    EXPECT_EQ(SmsPortIn(0xF2), 0xFF);
    EXPECT_EQ(SmsFmUnitState & 0x0F, 1);
}

TEST_F(SmsPorts, GameGearPortZeroAndItsOwnPorts) {
    struct {
        Country country;
        uint8_t value;
    } const cases[] = {{Country::Usa, 0xC0}, {Country::Europe, 0xE0}, {Country::Japan, 0x80}};
    for (const auto& c : cases) {
        Start(NumberedBanks(2), SmsModel::GameGear, c.country);
        EXPECT_EQ(SmsPortIn(0x00), c.value);
        PadButtons[0] = 0x7F;
        EXPECT_EQ(SmsPortIn(0x00), c.value & 0x7F);
        // Released again because the last check on port 0 expects bit 7 set; the loop ends on
        // Japan, hence 0x80 there.
        PadButtons[0] = 0xFF;
    }
    EXPECT_EQ(SmsPortIn(0xC1), 0xFF);
    EXPECT_EQ(SmsPortIn(0xDC) & 0xC0, 0xC0);
    EXPECT_EQ(SmsPortIn(0xFF), 0x3F);
    EXPECT_EQ(SmsPortIn(0x01), 0x7F);
    SmsPortOut(0x02, 0x12);
    EXPECT_EQ(SmsPortIn(0x02), 0x12);
    SmsPortOut(0x00, 0x12);
    EXPECT_EQ(SmsPortIn(0x00), 0x80) << "port 0 is read-only";
}

TEST_F(SmsPorts, GameGearStereoRegisterReachesThePsgAndTheLog) {
    Start(NumberedBanks(2), SmsModel::GameGear);
    // Static so that the lambda can reach it without a capture. The hook reads the mailbox, so the
    // port write must fill that before it calls the hook.
    static uint8_t logged;
    logged = 0;
    VgmLogHooks.GgStereoWrite = [] { logged = VgmLogMailbox.GameGearStereo; };
    SmsPortOut(0x06, 0x0F);
    VgmLogHooks.GgStereoWrite = nullptr;
    EXPECT_EQ(logged, 0x0F);
    EXPECT_EQ(GameGearStereo, 0x0F);
    EXPECT_EQ(SmsPortIn(0x06), 0x0F);
    SmsHardReset();
    EXPECT_EQ(GameGearStereo, 0xFF);
}

TEST_F(SmsPorts, MasterSystemHasNoGameGearPorts) {
    Start(NumberedBanks(2));
    for (uint16_t port = 0; port <= 6; ++port)
        EXPECT_EQ(SmsPortIn(port), 0xFF) << port;
    SmsPortOut(0x06, 0x0F);
    EXPECT_EQ(GameGearStereo, 0xFF);
    // Ports are decoded exactly.
    EXPECT_EQ(SmsPortIn(0x3F), 0xFF);
    EXPECT_EQ(SmsPortIn(0xDE), 0xFF);
}

TEST_F(SmsPorts, PsgAndVdpPortsAndTheFullPortAddress) {
    Start(NumberedBanks(2));
    SmsPortOut(0x127F, 0x9A); // the high byte of the port address is not decoded
    // In 0x9A the high four bits select register 1 and the low four carry 0x0A.
    EXPECT_EQ(PsgRegisters.Registers[1], 0x0A);
    // The value goes first, then 0x80 plus the register number, here 7; swapping the two writes
    // would not set register 7 to 0x12.
    SmsPortOut(0xBF, 0x12);
    SmsPortOut(0xBF, 0x87);
    EXPECT_EQ(SmsVdpRegisters.Registers[7], 0x12);
}

} // namespace
