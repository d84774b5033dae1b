// The input layer over a scripted desktop: set-up and its failures, the keyboard reads, and the pad
// mapping from keys and joysticks into PadButtons.
#include <gtest/gtest.h>

#include <cstring>

#include "common/host_dialogs.h"
#include "common/shared_state.h"
#include "genesis/gen_pads.h"
#include "host/config_file.h"
#include "host/input.h"
#include "host/input_platform.h"
#include "host/settings.h"
#include "input_fake_support.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// Runs the input layer against the scripted desktop. Each test opens the layer itself, because the
// number of attached joysticks and the failures have to be set before InputOpen looks at them.
class InputTest : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = InputPlatform;
        ConfigSetDefaults();
        desktop_.Install();
    }
    void TearDown() override {
        // Closing comes first, so that it goes through the fake's hooks and not through the saved
        // ones.
        InputClose();
        InputPlatform = saved_;
        HostDialogs = {};
        FakeInput = nullptr;
    }
    void OpenWithJoysticks(int attached) {
        desktop_.Attached = attached;
        ASSERT_EQ(InputOpen(), 1u);
    }
    // One frame's worth of input. The order matters: mapping works on the keyboard and joystick
    // states that the two reads have just stored.
    void Batch() {
        InputReadKeyboard();
        InputReadJoysticks();
        InputMapPads();
    }
    InputPlatformHooks saved_;
    FakeInputDesktop desktop_;
};

struct OpenFailureCase {
    const char* name;
    bool service, keyboard, bind;
    const char* caption;
};
class InputOpenFailureTest : public InputTest, public testing::WithParamInterface<OpenFailureCase> {};
TEST_P(InputOpenFailureTest, WarnsWithTheStepAndFails) {
    const OpenFailureCase& c = GetParam();
    desktop_.ServiceOk = c.service;
    desktop_.KeyboardOk = c.keyboard;
    desktop_.BindOk = c.bind;
    // Two joysticks are attached, so the count of 0 checked below comes from the failed opening
    // and not from an empty list.
    desktop_.Attached = 2;
    EXPECT_EQ(InputOpen(), 0u);
    ASSERT_EQ(desktop_.Warnings.size(), 1u);
    EXPECT_EQ(desktop_.Warnings[0], c.caption);
    EXPECT_EQ(InputDevice.JoystickCount, 0);
    EXPECT_FALSE(InputDevice.Keyboard);
}
INSTANTIATE_TEST_SUITE_P(
    Input, InputOpenFailureTest,
    testing::Values(OpenFailureCase{"service", false, true, true, "DirectInput Init Error #1:"},
                    OpenFailureCase{"keyboard", true, false, true, "DirectInput Init Error #2:"},
                    OpenFailureCase{"bind", true, true, false, "DirectInput Init Error #3:"}),
    TaloCaseNames::CaseName());

TEST_F(InputTest, OpensTheFirstFourUsableJoysticksAndCountsTheirAxes) {
    // List entry 1 is passed over, so the four slots take entries 0, 2, 3 and 4. The slots are
    // then full and entry 5 is not opened.
    desktop_.UnusableListed = {1};
    desktop_.Axes[2] = 0; // a device without axes
    desktop_.Axes[3] = 1; // only X
    OpenWithJoysticks(6);
    EXPECT_TRUE(desktop_.Warnings.empty());
    EXPECT_EQ(InputDevice.JoystickCount, 4);
    const int opened[4] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(desktop_.OpenedList[i], opened[i]);
    // By slot: entry 0 has two axes, entry 2 has none, entry 3 has only one and so counts as none,
    // and entry 4 has two.
    const uint8_t axes[4] = {2, 0, 0, 2};
    EXPECT_EQ(std::memcmp(InputDevice.JoystickAxisCount, axes, 4), 0);
    EXPECT_EQ(desktop_.BoundWindow, nullptr); // the main window
}

TEST_F(InputTest, DefaultKeysOfPadOne) {
    OpenWithJoysticks(0);
    desktop_.Press(200); // cursor up
    desktop_.Press(30);  // A
    Batch();
    // Pad bits are active low: 0xFF is nothing pressed, and a press clears its bit. Up is 0x01 and
    // A is 0x40, so 0xFF becomes 0xBE. Each pad has two bytes, pad 1 in entries 0 and 1, pad 2 in
    // entries 2 and 3.
    EXPECT_EQ(PadButtons[0], 0xBE);
    EXPECT_EQ(PadButtons[1], 0xFF);
    EXPECT_EQ(PadButtons[2], 0xFF);
    EXPECT_EQ(PadButtons[3], 0xFF);
    desktop_.Press(157); // right Ctrl: pad 2 Start
    desktop_.Press(52);  // full stop: pad 2 Mode
    desktop_.Press(44);  // Z: pad 1 X
    Batch();
    EXPECT_EQ(PadButtons[1], 0xFB);
    EXPECT_EQ(PadButtons[2], 0x7F);
    EXPECT_EQ(PadButtons[3], 0xF7);
}

TEST_F(InputTest, EveryControlReachesItsBit) {
    OpenWithJoysticks(0);
    // Ties a place in the key list to the byte of the pad, 0 or 1, and the bit that its key must
    // clear.
    struct Bit {
        int control, byte;
        uint8_t mask;
    };
    const Bit bits[12] = {{0, 0, 0x01}, {1, 0, 0x02}, {2, 0, 0x04},  {3, 0, 0x08},
                          {4, 0, 0x40}, {5, 0, 0x10}, {6, 0, 0x20},  {7, 0, 0x80},
                          {8, 1, 0x04}, {9, 1, 0x02}, {10, 1, 0x01}, {11, 1, 0x08}};
    for (const Bit& bit : bits) {
        // Only one key may be held at a time, or the bit of the previous control would be cleared
        // as well.
        std::memset(desktop_.Keys, 0, sizeof desktop_.Keys);
        desktop_.Press(Player2Keys[bit.control]);
        Batch();
        EXPECT_EQ(PadButtons[2 + bit.byte], static_cast<uint8_t>(0xFF & ~bit.mask)) << bit.control;
        // 2 + 1 - byte picks the pad's other byte, which must stay untouched.
        EXPECT_EQ(PadButtons[2 + 1 - bit.byte], 0xFF) << bit.control;
    }
}

TEST_F(InputTest, JoystickDeadZoneButtonsAndTheKeyboardTogether) {
    OpenWithJoysticks(2);
    Joystick1Using = 2;
    JoystickStateRecord& stick = desktop_.Sticks[1];
    // 500 is the last value inside the dead zone in both directions; 501 is the first that counts
    // as a press.
    stick.X = -500;
    stick.Y = 500;
    Batch();
    EXPECT_EQ(PadButtons[0], 0xFF);
    stick.X = -501;
    stick.Y = 501;
    Batch();
    EXPECT_EQ(PadButtons[0], 0xFF & ~0x04 & ~0x02);
    stick.X = 1000;
    stick.Y = -1000;
    stick.Buttons[2] = 0x80; // Player1Buttons[2] = 2: C
    desktop_.Press(200);     // the key for Up as well
    Batch();
    // Right clears 0x08, C clears 0x20, and Up clears 0x01 once although stick and key both ask
    // for it, which leaves 0xD6.
    EXPECT_EQ(PadButtons[0], 0xFF & ~0x08 & ~0x01 & ~0x20);
    EXPECT_EQ(PadButtons[2], 0xFF); // pad 2 uses the keyboard alone
}

TEST_F(InputTest, ButtonListEntries) {
    OpenWithJoysticks(1);
    Joystick1Using = 1;
    JoystickStateRecord& stick = desktop_.Sticks[0];
    Player1Buttons[3] = kNoButton; // Start from its key only
    Player1Buttons[4] = 40;        // a button number past the 32 presses nothing
    // Button 3 is down to show that kNoButton really unties Start from it. 40 % 32 is 8, so button
    // 8 is down too: if the number 40 were wrapped into the range, X would be pressed and the
    // second byte would not stay 0xFF.
    stick.Buttons[3] = stick.Buttons[40 % 32] = 0x80;
    Batch();
    EXPECT_EQ(PadButtons[0], 0xFF);
    EXPECT_EQ(PadButtons[1], 0xFF);
    desktop_.Press(28);      // Enter
    stick.Buttons[5] = 0x80; // Player1Buttons[5] = 5: Y
    Batch();
    EXPECT_EQ(PadButtons[0], 0x7F);
    EXPECT_EQ(PadButtons[1], 0xFD);
}

TEST_F(InputTest, AJoystickNumberPastTheCountUsesTheKeyboardAlone) {
    OpenWithJoysticks(2);
    // Joystick numbers count from 1, so 3 is one past the two that were opened.
    Joystick1Using = 3;
    for (JoystickStateRecord& stick : desktop_.Sticks)
        stick.X = -1000;
    // JoystickState is indexed by the joystick number itself. A left push in entry 3 would clear
    // 0x04 if the number were not checked against the count.
    JoystickState[3].X = -1000; // what an earlier run may have left
    Batch();
    EXPECT_EQ(PadButtons[0], 0xFF);
}

TEST_F(InputTest, AFailedJoystickReadKeepsTheLastState) {
    OpenWithJoysticks(1);
    Joystick2Using = 1;
    desktop_.Sticks[0].Y = 900;
    Batch();
    EXPECT_EQ(PadButtons[2], 0xFD);
    desktop_.ReadOk = false;
    // The stick is centred while reads fail, so Down staying pressed can only come from the state
    // of the last good read.
    desktop_.Sticks[0].Y = 0;
    Batch();
    EXPECT_EQ(PadButtons[2], 0xFD);
}

TEST_F(InputTest, MappingStartsANewSixButtonPeriod) {
    OpenWithJoysticks(0);
    // Both counters start at values other than 3, so the 3 found afterwards must have been written
    // by the mapping.
    IoSixButtonState = {{0, 1}, {1, 1}};
    InputMapPads();
    EXPECT_EQ(IoSixButtonState.Counter[0], 3);
    EXPECT_EQ(IoSixButtonState.Counter[1], 3);
    EXPECT_EQ(IoSixButtonState.SecondRead[0], 0);
    EXPECT_EQ(IoSixButtonState.SecondRead[1], 0);
}

TEST_F(InputTest, AFailedKeyboardReadReleasesEveryKeyAndAcquiresAgain) {
    OpenWithJoysticks(0);
    desktop_.Press(30);
    InputReadKeyboard();
    EXPECT_NE(KeyboardState[30], 0);
    desktop_.Acquired = false; // the window lost the foreground
    // The key is still held on the desktop. The failed read clears the state and acquires the
    // keyboard again, but it does not retry, so the key shows up only at the next read.
    InputReadKeyboard();
    EXPECT_EQ(KeyboardState[30], 0);
    EXPECT_EQ(desktop_.Acquisitions, 1);
    InputReadKeyboard();
    EXPECT_NE(KeyboardState[30], 0);
    // Acquiring by hand clears the stored keys at once, without waiting for a read.
    InputReacquireKeyboard();
    EXPECT_EQ(KeyboardState[30], 0);
    EXPECT_EQ(desktop_.Acquisitions, 2);
}

TEST_F(InputTest, BindingFollowsTheWindow) {
    OpenWithJoysticks(0);
    int window = 0;
    InputBindWindow(&window);
    EXPECT_EQ(desktop_.BoundWindow, &window);
    InputBindWindow(nullptr);
    EXPECT_EQ(desktop_.BoundWindow, nullptr);
}

} // namespace
