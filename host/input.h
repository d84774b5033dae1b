// host/input.h: the keyboard and up to four joysticks, and the pad mapping that turns them into
// PadButtons once per batch of frames.
#pragma once
#include <cstdint>

constexpr int kMaxJoysticks = 4;
constexpr int kJoystickButtons = 32;
constexpr int32_t kJoystickAxisLimit = 1000; // X and Y lie in -1000..1000
constexpr int32_t kJoystickDeadZone = 500;   // |X| or |Y| above it presses a direction

// One joystick's state: six axes and two sliders, four point-of-view hats (hundredths of a degree,
// 0xFFFFFFFF centred) and 32 button bytes (nonzero: pressed). 80 bytes.
struct JoystickStateRecord {
    int32_t X, Y, Z;
    int32_t RotationX, RotationY, RotationZ;
    int32_t Sliders[2];
    uint32_t PointOfView[4];
    uint8_t Buttons[kJoystickButtons];
};
static_assert(sizeof(JoystickStateRecord) == 80);

struct InputDeviceRecord {
    bool Open;             // the input service is up
    bool Keyboard;         // the keyboard device exists
    uint8_t JoystickCount; // 0-4: joystick devices created, numbered 1 to JoystickCount in listing order
    // Per device: 2 when both its X and Y axes were set to -1000..1000, else 0. Only joysticks with a
    // nonzero count are offered in the controller page.
    uint8_t JoystickAxisCount[kMaxJoysticks];
};
extern InputDeviceRecord InputDevice;

// By PC scan code (set 1, extended keys with bit 7, as "Talo.ini" stores them); nonzero: key down.
extern uint8_t KeyboardState[256];
// By joystick number 1-4; entry 0 is unused.
extern JoystickStateRecord JoystickState[kMaxJoysticks + 1];

// Opens the keyboard and the joysticks for the main window: 1 on success; 0 after a warning when the
// input service or the keyboard cannot be set up. A joystick that fails is only left out.
uint32_t InputOpen();
void InputClose();
// Once per batch, before InputMapPads. A failed keyboard read releases every key and acquires the
// keyboard again.
void InputReadKeyboard();
// Reads the joystick of each pad whose Joystick1Using / Joystick2Using names a created device; the state
// of one that cannot be read keeps its last contents.
void InputReadJoysticks();
// Builds PadButtons (active low) from KeyboardState and JoystickState, and starts a new six-button
// period.
void InputMapPads();
// After the window is restored: acquires the keyboard again and releases every key.
void InputReacquireKeyboard();
// The window whose keyboard events the input reads (null: the main window); the capture windows take the
// keyboard while they wait for a key. The joysticks are read only while that window is the active one.
void InputBindWindow(void* window);

// The joystick device of a pad's Joystick1Using / Joystick2Using value: 1..JoystickCount, or 0 for none.
int InputJoystickOfPad(uint8_t usingValue);
// Whether a key is physically down at this moment (the window's own view, not the batch's KeyboardState).
bool InputKeyHeld(int pcScanCode);
// Whether a key drives a control of either pad (Player1Keys or Player2Keys).
bool InputKeyPlaysPad(int pcScanCode);
