// The machine switch and the frame dispatch.
#include <cstring>
#include <gtest/gtest.h>

#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_neighbours.h"
#include "platform_fake.h"

namespace {

// Drives AppSelectMachine, AppRunFrame, the two resets and IdleInit against a fake machine and
// checks the shared state they leave behind. StartFakeMachine makes the fake the running Genesis,
// and its counters in FakeMachine show which calls reached it. CurrentMachine, FrameRate and
// AppLastMessage tell what the switch itself decided. Tests that need an absent machine empty its
// entry in AppMachines and put it back.
class MachineSwitchTest : public testing::Test {
  protected:
    HostFixture host;
};

TEST_F(MachineSwitchTest, SelectingTheRunningKindWithoutPowerKeepsTheGameRunning) {
    host.StartFakeMachine();
    ASSERT_EQ(CurrentMachine, MachineKind::Genesis);
    // Starting the machine may already have counted a reset, so the check compares with this count
    // and not with zero.
    const int resets = FakeMachine.HardResets;
    AppLastMessage[0] = '\0';
    AppSelectMachine(MachineKind::Genesis, 2, CurrentWaveFormat, 0);
    EXPECT_EQ(FakeMachine.LastPower, 0);
    EXPECT_EQ(FakeMachine.HardResets, resets);
    EXPECT_STREQ(AppLastMessage, ""); // no shutdown message
    EXPECT_EQ(FrameRate, 50);
}

TEST_F(MachineSwitchTest, AnotherKindStopsTheOldOneAndPowersTheNewOneWithAReset) {
    host.StartFakeMachine();
    EXPECT_EQ(FakeMachine.LastPower, 1); // the caller passed 0
    AppSelectMachine(MachineKind::None, 0, CurrentWaveFormat, 0);
    EXPECT_STREQ(AppLastMessage, "Genesis Shutdown");
    EXPECT_EQ(CurrentMachine, MachineKind::None);
    EXPECT_GE(FakeMachine.Frees, 1);
    EXPECT_EQ(SurfaceClearState, 0x7F);
}

TEST_F(MachineSwitchTest, AfterASwitchTheFirstPassCopiesSilence) {
    host.StartFakeMachine();
    AppRunFrame();
    // Proves that a frame filled the buffer; without it the search for silence below could pass on
    // a buffer that never held sound.
    ASSERT_EQ(SoundMixBuffer[0], 1000);
    AppSelectMachine(MachineKind::None, 0, CurrentWaveFormat, 0);
    for (int i = 0; i < SamplesPerFrame * 2; ++i)
        ASSERT_EQ(SoundMixBuffer[i], 0);
}

TEST_F(MachineSwitchTest, APowerUpThatFailsFallsBackToTheIdleMachine) {
    FakeMachine.PowerUpFails = true;
    EXPECT_EQ(AppSelectMachine(MachineKind::Genesis, 0, 2, 1), 0);
    EXPECT_EQ(CurrentMachine, MachineKind::None);
    EXPECT_STREQ(AppLastMessage, "Not enough memory to start the machine");
    AppRunFrame(); // nothing runs
    EXPECT_TRUE(FakeMachine.FrameSkips.empty());
}

TEST_F(MachineSwitchTest, KindsNotBuiltInAreRefusedForTheIdleMachine) {
    // AppMachines is shared by the whole process, so the entry is copied and put back before the
    // second refusal. That one then comes from the value 9 alone, not from the emptied entry.
    const AppMachineEntry segaCd = AppMachines[2];
    AppMachines[2] = {};
    EXPECT_EQ(AppSelectMachine(MachineKind::SegaCd, 0, 2, 1), 0);
    EXPECT_EQ(CurrentMachine, MachineKind::None);
    AppMachines[2] = segaCd;
    EXPECT_EQ(AppSelectMachine(static_cast<MachineKind>(9), 0, 2, 1), 0);
}

TEST_F(MachineSwitchTest, ResetsReachOnlyMachinesThatHaveThem) {
    AppLastMessage[0] = '\0';
    AppSoftReset(); // the idle machine: nothing
    EXPECT_EQ(CurrentMachine, MachineKind::None);
    EXPECT_STREQ(AppLastMessage, "");
    host.StartFakeMachine();
    AppSoftReset();
    EXPECT_EQ(FakeMachine.SoftResets, 1);
    EXPECT_STREQ(AppLastMessage, "Soft Reset");
    AppHardReset();
    EXPECT_STREQ(AppLastMessage, "Hard Reset");
}

TEST_F(MachineSwitchTest, TheIdleMachineSetsTheFrameRateByCountry) {
    // Country 2 stands last on purpose: it leaves 50, the rate that the call with country 9 must
    // find and keep.
    for (auto [country, rate] : {std::pair{0, 60}, {1, 60}, {2, 50}}) {
        IdleInit(static_cast<uint8_t>(country), 1, 0);
        EXPECT_EQ(FrameRate, rate);
        EXPECT_EQ(CurrentCountry, country);
        EXPECT_EQ(CurrentWaveFormat, 1);
    }
    IdleInit(9, 1, 0); // another value keeps the frame rate
    EXPECT_EQ(FrameRate, 50);
}

} // namespace
