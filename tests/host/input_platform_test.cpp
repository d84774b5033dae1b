// The input layer on the real platform: Qt key events become PC scan codes, and SDL's virtual
// joysticks stand in for attached devices.
#include <SDL.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <string>

#include "common/shared_state.h"
#include "host/app_window.h"
#include "host/config_file.h"
#include "host/input.h"
#include "host/input_platform.h"
#include "host/platform/platform.h"
#include "host/platform/platform_input.h"
#include "host/platform/platform_input_install.h"
#include "host/platform/platform_internal.h"
#include "host/settings.h"
#include "platform_qt.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// One Qt key event and the PC scan code it must give. With a native code the answer comes from
// that code; with 0 it has to come from the Qt key and its modifiers.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 native; // X11 key code, 0 when the platform gives none
    int pc;
};

// For the plain keys the X11 code is the PC code plus 8, as in 38 and 30 for A. Extended keys
// carry 0x80 on top of the code they share with another key: cursor up is 200, which is 72 + 128,
// and keypad 8 is 72. The keypad modifier makes the same distinction where there is no native
// code.
const KeyCase kKeyCases[] = {
    {"native_escape", Qt::Key_Escape, Qt::NoModifier, 9, 1},
    {"native_letter_a", Qt::Key_A, Qt::NoModifier, 38, 30},
    {"native_enter", Qt::Key_Return, Qt::NoModifier, 36, 28},
    {"native_cursor_up", Qt::Key_Up, Qt::NoModifier, 111, 200},
    {"native_cursor_right", Qt::Key_Right, Qt::NoModifier, 114, 205},
    {"native_keypad_8", Qt::Key_8, Qt::KeypadModifier, 80, 72},
    {"native_keypad_enter", Qt::Key_Enter, Qt::KeypadModifier, 104, 156},
    {"native_right_control", Qt::Key_Control, Qt::NoModifier, 105, 157},
    {"native_f12", Qt::Key_F12, Qt::NoModifier, 96, 88},
    {"native_full_stop", Qt::Key_Period, Qt::NoModifier, 60, 52},
    {"native_pause", Qt::Key_Pause, Qt::NoModifier, 127, 0xC5},
    {"native_unassigned", Qt::Key_unknown, Qt::NoModifier, 250, 0},
    // A layout-independent code wins over the Qt key (an AZERTY 'Q' sits where 'A' is).
    {"native_beats_layout", Qt::Key_Q, Qt::NoModifier, 38, 30},
    {"fallback_cursor_up", Qt::Key_Up, Qt::NoModifier, 0, 200},
    {"fallback_letter_v", Qt::Key_V, Qt::NoModifier, 0, 47},
    {"fallback_digit_0", Qt::Key_0, Qt::NoModifier, 0, 11},
    {"fallback_keypad_2", Qt::Key_2, Qt::KeypadModifier, 0, 80},
    {"fallback_return", Qt::Key_Return, Qt::NoModifier, 0, 28},
    {"fallback_keypad_enter", Qt::Key_Enter, Qt::KeypadModifier, 0, 156},
    {"fallback_comma", Qt::Key_Comma, Qt::NoModifier, 0, 51},
    {"fallback_control", Qt::Key_Control, Qt::ControlModifier, 0, 29},
    {"fallback_unknown", Qt::Key_Launch0, Qt::NoModifier, 0, 0},
};

class KeyTranslationTest : public testing::TestWithParam<KeyCase> {
  protected:
    void SetUp() override { StartRealPlatform(); }
};
TEST_P(KeyTranslationTest, ScanCodeOfAQtKeyEvent) {
    const KeyCase& c = GetParam();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.native, 0, 0);
    EXPECT_EQ(PlatformInputScanCodeFromQt(press), c.pc);
    // Press and release must give the same code, or the release would clear another key and leave
    // the first one held.
    QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, c.native, 0, 0);
    EXPECT_EQ(PlatformInputScanCodeFromQt(release), c.pc);
}
INSTANTIATE_TEST_SUITE_P(Input, KeyTranslationTest, testing::ValuesIn(kKeyCases), TaloCaseNames::CaseName());

TEST(KeyTranslation, AutoRepeatedEventsKeepTheirKey) {
    StartRealPlatform();
    // The window's shortcuts look at the key of every press, repeated ones included.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0, 0, QString(), true);
    EXPECT_EQ(PlatformInputScanCodeFromQt(repeat), 30);
}

// Uses the platform's real keyboard state, fed by direct calls to PlatformInputKeyEvent in place
// of window events. The hooks must be installed before a test calls InputOpen, which works through
// them.
class PlatformInputTest : public testing::Test {
  protected:
    void SetUp() override {
        PlatformInstallInput();
        ConfigSetDefaults();
    }
    void TearDown() override { InputClose(); }
};

TEST_F(PlatformInputTest, KeyEventsReachTheKeyboardStateUntilTheFocusIsLost) {
    ASSERT_EQ(InputOpen(), 1u);
    PlatformInputKeyEvent(200, true);
    PlatformInputKeyEvent(30, true);
    PlatformInputKeyEvent(0, true);   // no key
    PlatformInputKeyEvent(300, true); // out of range, ignored
    InputReadKeyboard();
    InputMapPads();
    // Only Up (0x01) and A (0x40) are cleared; the codes 0 and 300 have left no trace.
    EXPECT_EQ(PadButtons[0], 0xBE);
    PlatformInputKeyEvent(30, false);
    InputReadKeyboard();
    EXPECT_EQ(KeyboardState[30], 0);
    EXPECT_NE(KeyboardState[200], 0);
    // No release is sent for key 200. Losing the focus has to drop it, since the release would go
    // to another window and the key would stay held for good.
    PlatformInputFocusLost();
    InputReadKeyboard();
    EXPECT_EQ(KeyboardState[200], 0);
    PlatformInputKeyEvent(31, true); // focus back: the keyboard reads again
    InputReadKeyboard();
    EXPECT_NE(KeyboardState[31], 0);
    // Another window takes the keyboard with every key released.
    int window = 0;
    InputBindWindow(&window);
    InputReadKeyboard();
    // Key 31 was never released either; binding the keyboard to another window is what clears it.
    EXPECT_EQ(KeyboardState[31], 0);
}

TEST_F(PlatformInputTest, ATapBetweenTwoReadsCountsOnceInPlay) {
    ASSERT_EQ(InputOpen(), 1u);
    PlatformInputKeyEvent(30, true); // pad 1's A, pressed and released within one frame
    PlatformInputKeyEvent(30, false);
    PlatformInputKeyEvent(31, true); // B, held across the reads
    // InputKeyHeld tells what is down at this moment, so the finished tap is not seen here, while
    // the next keyboard read still reports it.
    EXPECT_FALSE(InputKeyHeld(30));
    EXPECT_TRUE(InputKeyHeld(31));
    InputReadKeyboard();
    InputMapPads();
    // The first read delivers the tap of A (0x40) together with the held B (0x10), which gives
    // 0xAF. The second read has used up the tap and leaves only B, 0xEF.
    EXPECT_EQ(PadButtons[0], 0xFF & ~0x40 & ~0x10);
    InputReadKeyboard();
    InputMapPads();
    EXPECT_EQ(PadButtons[0], 0xFF & ~0x10);
    // A tap before the window lost the focus is gone with the other keys.
    PlatformInputKeyEvent(32, true);
    PlatformInputKeyEvent(32, false);
    PlatformInputFocusLost();
    // Two reads are needed: the first after a loss of focus may only fail and acquire the keyboard
    // again, so a tap that had been kept would not appear before the second.
    InputReadKeyboard();
    InputReadKeyboard();
    EXPECT_EQ(KeyboardState[32], 0);
    EXPECT_EQ(KeyboardState[31], 0);
}

// Joysticks are read in the foreground only: the fixture's main window is the active one.
class VirtualJoystickTest : public PlatformInputTest {
  protected:
    // The window has to exist and be active before a test reads joysticks, and the virtual devices
    // have to be attached before InputOpen counts them.
    void SetUp() override {
        StartRealPlatform();
        PlatformInputTest::SetUp();
        ASSERT_TRUE(AppCreateMainWindow());
        Activate(PlatformWindowObject);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        // The tests address the virtual devices by list index 0 to 4, and real ones would move
        // those numbers.
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "real joysticks are attached";
        // The first has buttons but no axes; then four with two axes each.
        for (int i = 0; i < 5; ++i) {
            // Each device gets 12 buttons and one hat. Five are attached, one more than the input
            // layer opens.
            const int index =
                SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, i == 0 ? 0 : 2, 12, 1);
            ASSERT_EQ(index, i) << SDL_GetError();
        }
    }
    void TearDown() override {
        // The test's own handles and those of the input layer are closed while the devices still
        // exist. Detaching then runs from the last index down, because removing a device moves the
        // ones behind it forward.
        for (SDL_Joystick* handle : handles_)
            if (handle) SDL_JoystickClose(handle);
        PlatformInputTest::TearDown();
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        AppDestroyWindow();
        PlatformWindow.PumpMessages();
        PlatformUninstall();
        PlatformResetHooks();
    }
    static void Activate(QWidget* window) {
        window->show();
        window->activateWindow();
        // Activation is granted by the window system some time after the request, so events are
        // processed in up to 100 short passes until the window reports itself active.
        for (int i = 0; i < 100 && !window->isActiveWindow(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(window->isActiveWindow());
    }
    // Opens the device on first use and keeps the handle. SDL counts the openings of a device, so
    // this handle drives the same joystick that the input layer reads, and it must be closed once
    // for each opening. The result is null if SDL cannot open the device.
    SDL_Joystick* Handle(int listIndex) {
        if (!handles_[listIndex]) handles_[listIndex] = SDL_JoystickOpen(listIndex);
        return handles_[listIndex];
    }
    SDL_Joystick* handles_[5] = {};
};

TEST_F(VirtualJoystickTest, FourOfFiveOpenedAndTheAxisLessOneCountsNoAxes) {
    ASSERT_EQ(InputOpen(), 1u);
    EXPECT_EQ(InputDevice.JoystickCount, 4);
    // Slot 0 holds the device without axes: having no axes does not keep a joystick from being
    // opened and counted.
    EXPECT_EQ(InputDevice.JoystickAxisCount[0], 0);
    for (int device = 1; device < 4; ++device)
        EXPECT_EQ(InputDevice.JoystickAxisCount[device], 2);
}

TEST_F(VirtualJoystickTest, AxesAreScaledAndButtonsRead) {
    ASSERT_EQ(InputOpen(), 1u);
    // Joystick number 2 is list index 1 and fills JoystickState[2]; number 1 is list index 0. The
    // numbers start at 1, the SDL indices at 0.
    Joystick1Using = 2;
    Joystick2Using = 1;
    SDL_Joystick* second = Handle(1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(second, 0, -32768), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(second, 1, 32767), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(second, 6, SDL_PRESSED), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(Handle(0), 0, SDL_PRESSED), 0);
    InputReadJoysticks();
    // The ends of SDL's 16-bit axis range become -1000 and 1000, and 16384, about half way,
    // becomes 500.
    EXPECT_EQ(JoystickState[2].X, -1000);
    EXPECT_EQ(JoystickState[2].Y, 1000);
    EXPECT_NE(JoystickState[2].Buttons[6], 0);
    EXPECT_EQ(JoystickState[2].Buttons[5], 0);
    // All bits set is the value of a hat that is not pushed in any direction.
    EXPECT_EQ(JoystickState[2].PointOfView[0], 0xFFFFFFFFu);
    EXPECT_NE(JoystickState[1].Buttons[0], 0);
    InputReadKeyboard();
    InputMapPads();
    EXPECT_EQ(PadButtons[0], 0xFF & ~0x04 & ~0x02);             // left and down
    EXPECT_EQ(PadButtons[1], 0xFF & ~0x01);                     // button 6 is Z
    EXPECT_EQ(PadButtons[2], 0xFF & ~0x40);                     // pad 2's button 0 is A
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(second, 0, 16384), 0); // 500: inside the dead zone
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(second, 1, 0), 0);
    InputReadJoysticks();
    EXPECT_EQ(JoystickState[2].X, 500);
    InputMapPads();
    // 500 is not past the dead zone, and axis 1 is back at 0. Button 6 is still held, but it
    // belongs to the pad's second byte.
    EXPECT_EQ(PadButtons[0], 0xFF);
}

TEST_F(VirtualJoystickTest, InTheBackgroundAJoystickPressesNothing) {
    ASSERT_EQ(InputOpen(), 1u);
    Joystick1Using = 2;
    SDL_Joystick* stick = Handle(1);
    ASSERT_NE(stick, nullptr);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, 0, 32767), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, 0, SDL_PRESSED), 0);
    InputReadJoysticks();
    InputMapPads();
    EXPECT_EQ(PadButtons[0], 0xFF & ~0x08 & ~0x40); // right and A
    QWidget other;
    // The stick and button stay pushed from here to the end of the test. What changes is which
    // window is active and which one is bound, so each later result comes from that alone.
    Activate(&other);
    InputReadJoysticks();
    InputMapPads();
    EXPECT_EQ(PadButtons[0], 0xFF);
    // A background read stores a neutral state, with centred axes and hat, and does not keep the
    // last one as a failed read does. Otherwise a direction held while switching windows would
    // stay pressed.
    EXPECT_EQ(JoystickState[2].X, 0);
    EXPECT_EQ(JoystickState[2].PointOfView[0], 0xFFFFFFFFu);
    // The capture window takes the joysticks while it is bound and active.
    InputBindWindow(&other);
    InputReadJoysticks();
    EXPECT_NE(JoystickState[2].Buttons[0], 0);
    // The binding goes back to the main window while the other widget still exists, so no pointer
    // to it is kept past its scope. With the main window active again, Right (0x08) and A (0x40)
    // return without a new joystick event.
    InputBindWindow(nullptr);
    Activate(PlatformWindowObject);
    InputReadJoysticks();
    InputMapPads();
    EXPECT_EQ(PadButtons[0], 0xFF & ~0x08 & ~0x40);
}

} // namespace
