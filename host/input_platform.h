// host/input_platform.h: what the input layer asks of the desktop. The Qt and SDL layer
// (host/platform/platform_input*.cpp) fills the table; tests fill it with fakes. Until something is
// installed every call answers "no device".
#pragma once
#include <cstdint>

struct JoystickStateRecord;

struct InputPlatformHooks {
    bool (*Open)(); // the input service
    void (*Close)();
    bool (*OpenKeyboard)();
    void (*CloseKeyboard)();
    // Takes the keyboard events of window (null: the main window) and acquires the keyboard; every key
    // reads as released until it is pressed again. The joysticks follow: they are read only while that
    // window is the active one.
    bool (*BindKeyboard)(void* window);
    void (*AcquireKeyboard)();
    // Copies the 256-byte state by PC scan code; false when the keyboard is not acquired (its window lost
    // the focus since the last acquisition). A key pressed since the last read reads as down once, even
    // when it was released again before this read.
    bool (*ReadKeyboard)(uint8_t* state);
    // Whether the key is down at this moment (a tap already released reads as up); no read is taken.
    bool (*KeyHeld)(int pcScanCode);
    int (*CountJoysticks)(); // attached joysticks, in listing order
    // Opens the attached joystick listIndex as device 0-3; false when it cannot be used.
    bool (*OpenJoystick)(int listIndex, int device);
    // The number of the device's X and Y axes set to report -1000..1000 (0-2).
    int (*SetJoystickAxes)(int device);
    // Polls device 0-3 and reads its state; false when it cannot be read. While the bound window is in the
    // background the state reads as released.
    bool (*ReadJoystick)(int device, JoystickStateRecord* state);
    void (*CloseJoysticks)();
};
extern InputPlatformHooks InputPlatform;
