// host/input_capture.h: the two capture windows of the controller page, which take a pad's keys or
// joystick buttons one control after the other.
#pragma once

// The small top-most window the capture shows its prompt in; filled by the Qt layer, faked in tests.
struct InputCaptureWindowHooks {
    void* (*Create)(const char* title); // null when the window cannot be made
    void (*SetText)(void* window, const char* text);
    bool (*HasFocus)(void* window); // false once the window lost the keyboard focus or was closed
    void (*Pump)();                 // dispatches waiting events, waiting a few milliseconds at most
    void (*Destroy)(void* window);
};
extern InputCaptureWindowHooks InputCaptureWindow;

// The names of the twelve pad controls, in control order.
extern const char* const InputControlNames[12];

// Takes a key for each of the port's twelve controls (port 0: Player1Keys, 1: Player2Keys). A held key
// counts once; the capture ends early when its window loses the focus or Esc is pressed, keeping what
// was taken (the control waited for keeps its old key).
void InputCaptureKeys(int port);
// Takes a key or a joystick button for controls A to Mode; the four direction keys are cleared, since
// the joystick's axes give the directions.
void InputCaptureButtons(int port);
