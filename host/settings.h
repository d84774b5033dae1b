// host/settings.h: the settings that only the host shell reads, each a plain variable named by its
// "Talo.ini" key. The settings the machines and media read live in common/settings_shared.h and
// common/shared_state.h; host/config_file.h describes all of them in ConfigTable.
#pragma once
#include <cstdint>

#include "common/render_settings.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"

// The configuration file: the directory current at start-up, a path separator and "Talo.ini".
constexpr int kConfigPathSize = 4096 + 16;
extern char ConfigPath[kConfigPathSize];

extern uint8_t FullScreen;   // full-screen output was in use (start-up always opens a window)
extern uint8_t VSyncEnabled; // nonzero: full-screen flips wait for the vertical retrace

// Pad controls in their fixed order; the index of Player1Keys and, less 4, of Player1Buttons.
enum PadControl : uint8_t {
    PadUp = 0,
    PadDown = 1,
    PadLeft = 2,
    PadRight = 3,
    PadA = 4,
    PadB = 5,
    PadC = 6,
    PadStart = 7,
    PadX = 8,
    PadY = 9,
    PadZ = 10,
    PadMode = 11,
};
constexpr int kPadControls = 12;
constexpr int kPadKeyBytes = 16;   // the first twelve used
constexpr int kPadButtonBytes = 8; // controls A to Mode
constexpr uint8_t kNoButton = 0x80;

// Keyboard scan codes (PC set 1, extended keys with bit 7) of each pad control; 0: no key.
extern uint8_t Player1Keys[kPadKeyBytes];
extern uint8_t Player2Keys[kPadKeyBytes];
// Joystick button numbers 0-31 of controls A to Mode; kNoButton: the control is read from its key.
extern uint8_t Player1Buttons[kPadButtonBytes];
extern uint8_t Player2Buttons[kPadButtonBytes];
// Input device of each pad: 0 the keyboard only, n the n-th listed joystick as well.
extern uint8_t Joystick1Using;
extern uint8_t Joystick2Using;

extern uint8_t AlternateTiming; // 1: frames are paced by the clock instead of the sound play position
