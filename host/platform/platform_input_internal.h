// host/platform/platform_input_internal.h: the pieces of the input layer on Qt and SDL.
#pragma once
#include <cstdint>

struct JoystickStateRecord;

// SDL's joystick subsystem (only): numbered devices 0-3 opened from the attached list.
bool PlatformJoysticksOpen();
void PlatformJoysticksClose();
int PlatformJoysticksCount();
bool PlatformJoystickOpen(int listIndex, int device);
int PlatformJoystickSetAxes(int device);
bool PlatformJoystickRead(int device, JoystickStateRecord* state);
void PlatformJoysticksCloseDevices();

// The capture windows' table (platform_input_capture.cpp).
void PlatformInstallCaptureWindow();
