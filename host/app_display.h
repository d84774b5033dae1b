// host/app_display.h: the display output (a window or full screen over the platform's 16-bit back
// surface) and the presentation of each shown frame, with the idle machine's TV static and the entries
// that put text on the screen.
#pragma once
#include <cstdint>

#include "video/render.h"

// DisplaySurface, DisplaySourceRect and the surface-clearing records are the renderers' (video/render.h).
extern bool DisplayOpen;   // a display is open (windowed or full screen)
extern uint8_t AppInPaint; // set around the presentation of a paint message: no flip

// ---- display output
// ---------------------------------------------------------------------------------------- 1 on success; 0
// after a warning, with the display closed.
int DisplayOpenWindowed();
int DisplayOpenFullScreen();
void DisplayClose();
void DisplayRestoreSurfaces();
// A warning box without owner.
void AppWarning(const char* text, const char* caption);
// The picture size of the current render mode.
int DisplayWidth();
int DisplayHeight();

// ---- presentation
// --------------------------------------------------------------------------------------------
void AppPresentFrame();
void DisplayPresent();
void DisplayClearBackBuffer();
void AppSizeWindow(int width, int height);
// The frame rate in units of 1/320 frame per second.
void ShowFps(uint32_t value);
// Installs the host's ShowMessage routine into HostMessages.
void AppInstallMessageHook();
// The last status line and frame-rate text, as they went to the on-screen text.
extern char AppLastMessage[256];
extern char AppFpsText[16];

// ---- the idle machine
// ------------------------------------------------------------------------------------------
extern uint8_t* AppStaticNoise; // the 32,640 noise bytes of "STATIC_8.RAW", or null
constexpr uint32_t kStaticNoiseSize = 32640;
extern uint32_t AppStaticSeed; // the static generator's state; 1 at program start, never reseeded
int IdleInit(uint8_t country, uint8_t rate, int power);
void IdleDrawStatic();
