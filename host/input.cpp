/*
 * Reads the keyboard and joysticks through the InputPlatform hooks and turns them into the
 * active-low pad bytes in PadButtons. InputOpen fills InputDevice with what was opened, and the
 * other functions consult it before using a device. The read functions refresh KeyboardState and
 * JoystickState, and InputMapPads then works from those copies alone, so the reads must come
 * first. A hook left null counts as a failed or absent device.
 */
#include "host/input.h"

#include <cstring>

#include "common/host_dialogs.h"
#include "common/shared_state.h"
#include "genesis/gen_pads.h"
#include "host/input_platform.h"
#include "host/settings.h"

InputPlatformHooks InputPlatform = {};
InputDeviceRecord InputDevice = {};
// Indexed by the same key codes the players' key tables hold; nonzero means held.
uint8_t KeyboardState[256];
// Indexed by joystick number from 1, hence the extra entry.
JoystickStateRecord JoystickState[kMaxJoysticks + 1];

namespace {

void Warn(const char* text, const char* caption) {
    HostMessageBox(caption, text);
}

// Closes in the reverse order of InputOpen. Clearing the record afterwards keeps a second call
// from closing the keyboard or the service again, and makes InputJoystickOfPad answer 0.
void ReleaseService() {
    if (InputPlatform.CloseJoysticks) InputPlatform.CloseJoysticks();
    if (InputDevice.Keyboard && InputPlatform.CloseKeyboard) InputPlatform.CloseKeyboard();
    if (InputDevice.Open && InputPlatform.Close) InputPlatform.Close();
    InputDevice = {};
}

// The pad bits of controls 4-11 (A, B, C, Start in the main byte; X, Y, Z, Mode in the extra byte).
constexpr uint8_t kControlBits[kPadControls] = {0x01, 0x02, 0x04, 0x08, 0x40, 0x10,
                                                0x20, 0x80, 0x04, 0x02, 0x01, 0x08};

// Controls below PadX go to the pad's first byte, the rest to its second: control 7 (Start) sets
// 0x80 in pad[0], control 8 (X) sets 0x04 in pad[1].
void SetControl(uint8_t* pad, int control) {
    pad[control < PadX ? 0 : 1] |= kControlBits[control];
}

void MapKeyboard(const uint8_t* keys, uint8_t* pad) {
    // Key code 0 means unassigned and is skipped. Bits are only added, so keyboard and joystick
    // can play the same pad together.
    for (int control = 0; control < kPadControls; ++control)
        if (keys[control] != 0 && KeyboardState[keys[control]] != 0) SetControl(pad, control);
}

void MapJoystick(uint8_t usingValue, const uint8_t* buttons, uint8_t* pad) {
    const int device = InputJoystickOfPad(usingValue);
    if (device == 0) return;
    const JoystickStateRecord& state = JoystickState[device];
    // The comparisons are strict: a stick exactly at the dead zone's edge still counts as centred.
    if (state.X < -kJoystickDeadZone) SetControl(pad, PadLeft);
    if (state.X > kJoystickDeadZone) SetControl(pad, PadRight);
    if (state.Y < -kJoystickDeadZone) SetControl(pad, PadUp);
    if (state.Y > kJoystickDeadZone) SetControl(pad, PadDown);
    for (int i = 0; i < kPadButtonBytes; ++i) {
        const uint8_t button = buttons[i];
        // A button number of kJoystickButtons or more is ignored, which also keeps the index
        // inside the state's array.
        if (button < kJoystickButtons && state.Buttons[button] != 0) SetControl(pad, PadA + i);
    }
}

void ReadPadJoystick(uint8_t usingValue) {
    const int device = InputJoystickOfPad(usingValue);
    if (device == 0 || !InputPlatform.ReadJoystick) return;
    // Read into a local first, so a failed read keeps the joystick's previous state. The hook
    // counts devices from 0.
    JoystickStateRecord state;
    if (InputPlatform.ReadJoystick(device - 1, &state)) JoystickState[device] = state;
}

} // namespace

// Gives 0 for the keyboard and for a joystick that is not open, so callers need just one test.
int InputJoystickOfPad(uint8_t usingValue) {
    return usingValue >= 1 && usingValue <= InputDevice.JoystickCount ? usingValue : 0;
}

bool InputKeyHeld(int pcScanCode) {
    return pcScanCode > 0 && pcScanCode < 256 && InputPlatform.KeyHeld && InputPlatform.KeyHeld(pcScanCode);
}

bool InputKeyPlaysPad(int pcScanCode) {
    // Unassigned controls hold 0, so code 0 would otherwise match them.
    if (pcScanCode <= 0) return false;
    for (int control = 0; control < kPadControls; ++control)
        if (Player1Keys[control] == pcScanCode || Player2Keys[control] == pcScanCode) return true;
    return false;
}

uint32_t InputOpen() {
    std::memset(KeyboardState, 0, sizeof KeyboardState);
    std::memset(JoystickState, 0, sizeof JoystickState);
    // Drops the record ReleaseService relies on, so an earlier opening has to be closed before
    // this is called again.
    InputDevice = {};
    if (!InputPlatform.Open || !InputPlatform.Open()) {
        Warn("DirectX 7.0 or higher required.", "DirectInput Init Error #1:");
        return 0;
    }
    // Set as soon as the step succeeds, so that a later failure releases just what was opened.
    InputDevice.Open = true;
    if (!InputPlatform.OpenKeyboard || !InputPlatform.OpenKeyboard()) {
        ReleaseService();
        Warn("Cannot Locate Keyboard Device.", "DirectInput Init Error #2:");
        return 0;
    }
    InputDevice.Keyboard = true;
    if (!InputPlatform.BindKeyboard || !InputPlatform.BindKeyboard(nullptr)) {
        ReleaseService();
        Warn("Cannot Set Keyboard Cooperative Level.", "DirectInput Init Error #3:");
        return 0;
    }

    const int attached = InputPlatform.CountJoysticks ? InputPlatform.CountJoysticks() : 0;
    // The second argument is the next free slot. If the first attached joystick fails and the
    // second opens, the second takes slot 0 and becomes joystick 1. No failure here stops
    // InputOpen.
    for (int i = 0; i < attached && InputDevice.JoystickCount < kMaxJoysticks; ++i)
        if (InputPlatform.OpenJoystick && InputPlatform.OpenJoystick(i, InputDevice.JoystickCount))
            ++InputDevice.JoystickCount;
    for (int device = 0; device < InputDevice.JoystickCount; ++device) {
        const int axes = InputPlatform.SetJoystickAxes ? InputPlatform.SetJoystickAxes(device) : 0;
        // Without both axes the joystick stays counted, so the numbers of those after it do not
        // shift.
        InputDevice.JoystickAxisCount[device] = axes == 2 ? 2 : 0;
    }
    return 1;
}

void InputClose() {
    ReleaseService();
}

void InputReadKeyboard() {
    if (InputDevice.Keyboard && InputPlatform.ReadKeyboard && InputPlatform.ReadKeyboard(KeyboardState))
        return;
    // A failed read releases all keys, so none stays stuck down, and acquires the keyboard again
    // for the next call.
    std::memset(KeyboardState, 0, sizeof KeyboardState);
    if (InputDevice.Keyboard && InputPlatform.AcquireKeyboard) InputPlatform.AcquireKeyboard();
}

void InputReadJoysticks() {
    ReadPadJoystick(Joystick1Using);
    ReadPadJoystick(Joystick2Using);
}

void InputMapPads() {
    // Two bytes for each port, gathered with 1 for pressed and inverted at the end: A alone on
    // port 1 gives 0x40, stored as 0xBF; an idle pad gives 0xFF.
    uint8_t pads[4] = {0, 0, 0, 0};
    IoResetSixButtonState();
    MapKeyboard(Player1Keys, &pads[0]);
    MapKeyboard(Player2Keys, &pads[2]);
    MapJoystick(Joystick1Using, Player1Buttons, &pads[0]);
    MapJoystick(Joystick2Using, Player2Buttons, &pads[2]);
    // Active low; the extra bytes' bits 4-7 are always 1.
    for (int i = 0; i < 4; ++i)
        PadButtons[i] = static_cast<uint8_t>(~pads[i]);
}

void InputReacquireKeyboard() {
    if (InputDevice.Keyboard && InputPlatform.AcquireKeyboard) InputPlatform.AcquireKeyboard();
    // Forgets keys held before, until the next read reports them.
    std::memset(KeyboardState, 0, sizeof KeyboardState);
}

void InputBindWindow(void* window) {
    // The platform's binding takes the joysticks along: they are read only while the window is active.
    if (InputDevice.Keyboard && InputPlatform.BindKeyboard) InputPlatform.BindKeyboard(window);
}
