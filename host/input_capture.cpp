/*
 * Lets the user assign one pad's controls in a blocking loop. Each pass shows the prompt for the
 * current control, reads the devices, stores a newly seen key or button and moves on, then checks
 * the focus and pumps events. Both capture functions keep their progress in a Capture object; once
 * its Begin succeeds, End must run to give the keyboard back to the main window.
 */
#include "host/input_capture.h"

#include <string>

#include "host/input.h"
#include "host/settings.h"

InputCaptureWindowHooks InputCaptureWindow = {};

const char* const InputControlNames[12] = {"UP",       "DOWN",     "LEFT",     "RIGHT",
                                           "Button A", "Button B", "Button C", "START Button",
                                           "Button X", "Button Y", "Button Z", "MODE Button"};

namespace {

constexpr int kNone = -1;
constexpr int kEscapeKey = 1; // cancels the capture: it is never taken as a pad key here
constexpr const char* kCancelHint = "\nPress Esc to cancel";

// The lowest scan code held down, or kNone.
int LowestKey() {
    // Lower codes hide higher ones: with 30 held, pressing 48 still gives 30, and 48 shows only
    // once 30 is released.
    for (int code = 0; code < 256; ++code)
        if (KeyboardState[code] != 0) return code;
    return kNone;
}

// The lowest button held on the port's joystick, or kNoButton.
uint8_t LowestButton(int port) {
    const int device = InputJoystickOfPad(port == 0 ? Joystick1Using : Joystick2Using);
    if (device == 0) return kNoButton;
    for (int button = 0; button < kJoystickButtons; ++button)
        if (JoystickState[device].Buttons[button] != 0) return static_cast<uint8_t>(button);
    return kNoButton;
}

struct Capture {
    int Port;
    // Points straight into the pad settings, so each answer is stored at once and a later cancel
    // undoes none of them.
    uint8_t* Keys;
    uint8_t* Buttons;
    void* Window = nullptr;
    int Control;
    int Shown = kNone;
    int LastKey = kNone;
    uint8_t LastButton = kNoButton;
    bool Cancelled = false; // Esc: the control waited for and the rest keep their old entries

    Capture(int port, int first)
        : Port(port), Keys(port == 0 ? Player1Keys : Player2Keys),
          Buttons(port == 0 ? Player1Buttons : Player2Buttons), Control(first) {}

    bool Begin(const char* title) {
        // On failure nothing has been bound, so callers return without End.
        if (!InputCaptureWindow.Create) return false;
        Window = InputCaptureWindow.Create(title);
        if (!Window) return false;
        InputBindWindow(Window);
        return true;
    }
    void Prompt(const char* lead) {
        // The text is set once per control, not on every pass.
        if (Shown == Control) return;
        Shown = Control;
        const std::string text = std::string(lead) + InputControlNames[Control] + kCancelHint;
        if (InputCaptureWindow.SetText) InputCaptureWindow.SetText(Window, text.c_str());
    }
    // A key seen for the first time since the last change answers the control.
    bool TakeKey() {
        const int key = LowestKey();
        if (key == LastKey) return false;
        // Remembered even when no key is down, so releasing a key and pressing it again answers
        // the next control too.
        LastKey = key;
        if (key == kNone) return false;
        if (key == kEscapeKey) {
            Cancelled = true;
            return false;
        }
        Keys[Control] = static_cast<uint8_t>(key);
        return true;
    }
    bool TakeButton() {
        const uint8_t button = LowestButton(Port);
        if (button == LastButton) return false;
        LastButton = button;
        if (button == kNoButton) return false;
        // The button list starts at control A: Button B, control 5, goes to entry 1.
        Buttons[Control - PadA] = button;
        // A control answered by a button gives up its key.
        Keys[Control] = 0;
        return true;
    }
    // The pass's end: false when the window lost the focus.
    bool Continue() {
        // A missing HasFocus hook counts as having the focus.
        if (InputCaptureWindow.HasFocus && !InputCaptureWindow.HasFocus(Window)) return false;
        if (InputCaptureWindow.Pump) InputCaptureWindow.Pump();
        return true;
    }
    void End() {
        // Unbound before the window is destroyed, so the input layer is not left reading a dead
        // window.
        InputBindWindow(nullptr);
        if (InputCaptureWindow.Destroy) InputCaptureWindow.Destroy(Window);
    }
};

// Capture takes every nonzero port as the second pad, so others are refused before one is built.
bool ValidPort(int port) {
    return port == 0 || port == 1;
}

} // namespace

void InputCaptureKeys(int port) {
    if (!ValidPort(port)) return;
    Capture capture(port, PadUp);
    if (!capture.Begin("Set Keyboard Controls")) return;
    while (capture.Control < kPadControls) {
        capture.Prompt("Press the key to use for ");
        InputReadKeyboard();
        if (capture.TakeKey()) ++capture.Control;
        if (capture.Cancelled) break;
        // The last answer ends the loop without another wait.
        if (capture.Control < kPadControls && !capture.Continue()) break;
    }
    capture.End();
}

void InputCaptureButtons(int port) {
    if (!ValidPort(port)) return;
    Capture capture(port, PadA);
    for (int control = PadUp; control <= PadRight; ++control)
        capture.Keys[control] = 0;
    if (!capture.Begin("Set Joystick Buttons")) return;
    while (capture.Control < kPadControls) {
        capture.Prompt("Press Joystick Button or Keyboard Key to use for ");
        InputReadKeyboard();
        InputReadJoysticks();
        if (capture.TakeKey()) {
            // The reverse of TakeButton: a key clears the control's button.
            capture.Buttons[capture.Control - PadA] = kNoButton;
            ++capture.Control;
        }
        // Checked before TakeButton, so a button pressed in the same pass as Esc is not stored.
        if (capture.Cancelled) break;
        // A key may have answered the last control: the button lists hold controls A to Mode only.
        if (capture.Control < kPadControls && capture.TakeButton()) ++capture.Control;
        if (capture.Control < kPadControls && !capture.Continue()) break;
    }
    capture.End();
}
