#include "host/settings.h"

// The defaults are set by ConfigSetDefaults, first thing at start-up.
char ConfigPath[kConfigPathSize] = "Talo.ini";

uint8_t FullScreen = 0;
uint8_t VSyncEnabled = 0;

uint8_t Player1Keys[kPadKeyBytes] = {};
uint8_t Player2Keys[kPadKeyBytes] = {};
uint8_t Player1Buttons[kPadButtonBytes] = {};
uint8_t Player2Buttons[kPadButtonBytes] = {};
uint8_t Joystick1Using = 0;
uint8_t Joystick2Using = 0;

uint8_t AlternateTiming = 0;
