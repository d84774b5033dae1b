// The capture loops over a scripted keyboard and joystick: each pass of a capture pumps the window's
// events once, and the script changes what is held at each pump.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/config_file.h"
#include "host/input.h"
#include "host/input_capture.h"
#include "host/input_platform.h"
#include "host/platform/platform_input.h"
#include "host/platform/platform_input_install.h"
#include "host/settings.h"
#include "input_fake_support.h"

namespace {

struct CaptureScript {
    bool CreateOk = true;
    int Pumps = 0;
    int LoseFocusAtPump = -1;
    bool Destroyed = false;
    std::vector<std::string> Texts;
    std::string Title;
    std::function<void(int pump)> Step; // what the user holds after the given pump
};
CaptureScript* Script = nullptr;
int WindowToken = 0;

class CaptureTest : public testing::Test {
  protected:
    void SetUp() override {
        savedInput_ = InputPlatform;
        savedWindow_ = InputCaptureWindow;
        ConfigSetDefaults();
        desktop_.Install();
        desktop_.Attached = 2;
        ASSERT_EQ(InputOpen(), 1u);
        Script = &script_;
        InputCaptureWindow.Create = [](const char* title) -> void* {
            Script->Title = title;
            return Script->CreateOk ? &WindowToken : nullptr;
        };
        InputCaptureWindow.SetText = [](void*, const char* text) { Script->Texts.push_back(text); };
        InputCaptureWindow.HasFocus = [](void*) { return Script->Pumps != Script->LoseFocusAtPump; };
        InputCaptureWindow.Pump = [] {
            ++Script->Pumps;
            if (Script->Step) Script->Step(Script->Pumps);
        };
        InputCaptureWindow.Destroy = [](void* window) { Script->Destroyed = window == &WindowToken; };
    }
    void TearDown() override {
        InputClose();
        InputPlatform = savedInput_;
        InputCaptureWindow = savedWindow_;
        Script = nullptr;
        FakeInput = nullptr;
    }
    // Holds key (or nothing for 0) from the given pump on.
    void HoldOnly(int key) {
        std::memset(desktop_.Keys, 0, sizeof desktop_.Keys);
        if (key) desktop_.Press(key);
    }
    InputPlatformHooks savedInput_;
    InputCaptureWindowHooks savedWindow_;
    FakeInputDesktop desktop_;
    CaptureScript script_;
};

TEST_F(CaptureTest, KeysOneControlAfterTheOtherWithAHeldKeyTakenOnce) {
    // Key 16 is pressed at the start and held for three passes, released, pressed again; then a new key
    // per pass for the rest (17, 18, ...).
    script_.Step = [this](int pump) {
        if (pump < 3)
            HoldOnly(16);
        else if (pump == 3)
            HoldOnly(0);
        else if (pump == 4)
            HoldOnly(16);
        else
            HoldOnly(12 + pump);
    };
    HoldOnly(16);
    desktop_.Press(80); // a second key held at once: the lowest code counts
    InputCaptureKeys(0);
    const uint8_t expected[16] = {16, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(Player1Keys, expected, 16), 0);
    EXPECT_EQ(script_.Title, "Set Keyboard Controls");
    ASSERT_EQ(script_.Texts.size(), 12u);
    EXPECT_EQ(script_.Texts[0], "Press the key to use for UP\nPress Esc to cancel");
    EXPECT_EQ(script_.Texts[11], "Press the key to use for MODE Button\nPress Esc to cancel");
    EXPECT_TRUE(script_.Destroyed);
    EXPECT_EQ(desktop_.BoundWindow, nullptr); // back to the main window
    EXPECT_EQ(Player2Keys[0], 72);
}

TEST_F(CaptureTest, LosingTheFocusEndsTheCaptureKeepingWhatWasTaken) {
    script_.Step = [this](int pump) { HoldOnly(pump % 2 ? 0 : 40 + pump); };
    script_.LoseFocusAtPump = 3;
    HoldOnly(30);
    InputCaptureKeys(1);
    // Pass 1 takes 30, pass 3 takes 42 (held from pump 2); after pump 3 the window loses the focus, and
    // the pass that sees it ends the capture before key 44 comes.
    EXPECT_EQ(Player2Keys[0], 30);
    EXPECT_EQ(Player2Keys[1], 42);
    EXPECT_EQ(Player2Keys[2], 75);
    EXPECT_TRUE(script_.Destroyed);
}

TEST_F(CaptureTest, EscCancelsTheCaptureAndTheControlKeepsItsKey) {
    // Pass 1 takes 16 for UP; Esc comes while DOWN is waited for, with another key held beside it
    // (taken as a key, it would be followed by more).
    script_.Step = [this](int pump) {
        HoldOnly(pump == 2 ? 1 : pump % 2 ? 0 : 40 + pump);
        if (pump == 2) desktop_.Press(17);
    };
    HoldOnly(16);
    InputCaptureKeys(0);
    const uint8_t expected[12] = {16, 208, 203, 205, 30, 31, 32, 28, 44, 45, 46, 47};
    EXPECT_EQ(std::memcmp(Player1Keys, expected, 12), 0);
    EXPECT_EQ(script_.Pumps, 2);
    EXPECT_TRUE(script_.Destroyed);
    EXPECT_EQ(desktop_.BoundWindow, nullptr);

    // The joystick capture: Esc ends it before a button pressed with it answers Button A.
    Joystick2Using = 1;
    desktop_.Sticks[0].Buttons[3] = 0x80;
    script_ = {};
    script_.Step = [this](int pump) { HoldOnly(pump % 2 ? 0 : 50 + pump); };
    HoldOnly(1);
    InputCaptureButtons(1);
    EXPECT_EQ(Player2Buttons[0], 0);
    EXPECT_EQ(Player2Keys[4], 36);
    EXPECT_TRUE(script_.Destroyed);
}

TEST_F(CaptureTest, NoWindowNoCapture) {
    script_.CreateOk = false;
    HoldOnly(30);
    InputCaptureKeys(0);
    EXPECT_EQ(Player1Keys[0], 200);
    InputCaptureButtons(0);
    // The directions are cleared before the window is made.
    EXPECT_EQ(Player1Keys[0], 0);
    EXPECT_EQ(Player1Keys[4], 30);
    EXPECT_FALSE(script_.Destroyed);
}

TEST_F(CaptureTest, ButtonsOrKeysForControlsAToMode) {
    Joystick1Using = 2;
    JoystickStateRecord& stick = desktop_.Sticks[1];
    // Pass by pass: button 9, nothing, key 33, button 9 again (new after the key), then buttons 1..
    script_.Step = [&](int pump) {
        std::memset(stick.Buttons, 0, sizeof stick.Buttons);
        HoldOnly(0);
        if (pump == 2) HoldOnly(33);
        if (pump == 3) stick.Buttons[9] = 0x80;
        if (pump >= 4 && pump % 2 == 0) stick.Buttons[pump / 2] = 0x80;
    };
    stick.Buttons[9] = 0x80;
    InputCaptureButtons(0);
    for (int control = 0; control < 4; ++control)
        EXPECT_EQ(Player1Keys[control], 0);
    EXPECT_EQ(Player1Buttons[0], 9); // A from a button: its key is cleared
    EXPECT_EQ(Player1Keys[4], 0);
    EXPECT_EQ(Player1Buttons[1], kNoButton); // B from a key
    EXPECT_EQ(Player1Keys[5], 33);
    EXPECT_EQ(Player1Buttons[2], 9); // the same button again once it was released
    EXPECT_EQ(Player1Buttons[3], 2);
    EXPECT_EQ(Player1Buttons[7], 6);
    EXPECT_EQ(Player1Keys[11], 0);
    EXPECT_EQ(script_.Title, "Set Joystick Buttons");
    EXPECT_EQ(script_.Texts.front(),
              "Press Joystick Button or Keyboard Key to use for Button A\nPress Esc to cancel");
    EXPECT_EQ(script_.Texts.back(),
              "Press Joystick Button or Keyboard Key to use for MODE Button\nPress Esc to cancel");
}

TEST_F(CaptureTest, AKeyForTheLastControlEndsTheCaptureBeforeTheButtonStep) {
    Joystick2Using = 1;
    JoystickStateRecord& stick = desktop_.Sticks[0];
    // Controls A to Z answered by keys 30..36; then a key and a button together for Mode.
    script_.Step = [&](int pump) {
        HoldOnly(pump % 2 ? 0 : 30 + pump / 2);
        if (pump == 14) stick.Buttons[5] = 0x80;
    };
    HoldOnly(30);
    const uint8_t player1[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    InputCaptureButtons(1);
    const uint8_t keys[12] = {0, 0, 0, 0, 30, 31, 32, 33, 34, 35, 36, 37};
    EXPECT_EQ(std::memcmp(Player2Keys, keys, 12), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Player2Buttons[i], kNoButton) << i;
    EXPECT_EQ(std::memcmp(Player1Buttons, player1, 8), 0);
}

TEST_F(CaptureTest, AButtonCaptureWithoutAJoystickTakesKeys) {
    Joystick1Using = 3; // past the two attached
    script_.Step = [this](int pump) { HoldOnly(pump % 2 ? 0 : 50 + pump); };
    HoldOnly(44);
    InputCaptureButtons(0);
    EXPECT_EQ(Player1Keys[4], 44);
    EXPECT_EQ(Player1Keys[5], 52);
    EXPECT_EQ(Player1Buttons[0], kNoButton);
}

// The platform's own keyboard, where every key is a tap that ends before the capture reads it.
class TapCaptureTest : public CaptureTest {
  protected:
    void SetUp() override {
        CaptureTest::SetUp();
        InputClose();
        const InputCaptureWindowHooks fakeWindow = InputCaptureWindow;
        PlatformInstallInput();
        InputCaptureWindow = fakeWindow;
        ASSERT_EQ(InputOpen(), 1u);
    }
};

TEST_F(TapCaptureTest, ATapBetweenTwoReadsIsTakenOnce) {
    script_.Step = [](int pump) {
        PlatformInputKeyEvent(15 + pump, true);
        PlatformInputKeyEvent(15 + pump, false);
    };
    script_.LoseFocusAtPump = 40;    // taps that were missed would leave the capture waiting
    PlatformInputKeyEvent(15, true); // before the capture window took the keyboard: not taken
    PlatformInputKeyEvent(15, false);
    InputCaptureKeys(1);
    const uint8_t expected[12] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    EXPECT_EQ(std::memcmp(Player2Keys, expected, 12), 0);
    EXPECT_EQ(script_.Pumps, 12);
}

} // namespace
