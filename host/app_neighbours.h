// host/app_neighbours.h: the settings, input layer, renderers, on-screen text and cartridge files that
// the host shell calls. Each comes from its own subsystem's header; where that subsystem is not part of
// this build yet, the stand-in below keeps the host building and running without it (no renderer: the
// picture is not drawn; no input layer: the pads stay released; no configuration file: the defaults
// stand).
#pragma once
#include <cstdint>
#include <cstring>

#include "common/shared_state.h"

#if __has_include("host/settings.h")
#include "host/settings.h"
#else
inline uint8_t CurrentRenderMode = 1;
inline uint8_t FullScreen = 0;
inline uint8_t VSyncEnabled = 0;
inline uint8_t FPSEnabled = 1;
inline uint8_t LEDEnabled = 1;
inline uint8_t AlternateTiming = 0;
inline uint8_t CountryAutoDetect = 0;
inline uint8_t CountryOrder = 0;
inline uint8_t Player1Keys[16] = {200, 208, 203, 205, 30, 31, 32, 28, 44, 45, 46, 47};
inline uint8_t Player2Keys[16] = {72, 80, 75, 77, 36, 37, 38, 157, 49, 50, 51, 52};
inline char WAVFilesPath[260] = "*.wav";
inline char VGMFilesPath[260] = "*.vgm";
inline char StateFiles[260] = ".";
inline char PatchFiles[260] = ".";
inline char DefaultDrive[48] = "X:X:X None";
inline void ConfigSetDefaults() {}
inline void ConfigLoad() {}
inline void ConfigSave() {}
#endif

#if __has_include("host/input.h")
#include "host/input.h"
#else
inline int InputOpen() {
    return 1;
}
inline void InputClose() {}
inline void InputReadKeyboard() {}
inline void InputReadJoysticks() {}
inline void InputMapPads() {}
inline void InputReacquireKeyboard() {}
#endif

#if __has_include("video/render.h")
#include "video/render.h"
#else
inline uint8_t SurfaceClearState = 0;
inline uint8_t SurfaceClearCounter = 0;
inline void RenderFrame() {}
#endif

#if __has_include("video/osd.h")
#include "video/osd.h"
#else
inline void OsdPrintMessage(const char*) {}
inline void OsdPrintFps(const char*) {}
inline void OsdDrawOverlay() {}
#endif

#if __has_include("media/battery_ram.h")
#include "media/battery_ram.h"
#else
inline void SramSave() {}
#endif

#if __has_include("media/rom_load.h")
#include "media/rom_load.h"
#else
// No cartridge loader: the chooser is never shown.
inline int RomOpenGenesisDialog() {
    return 0;
}
inline void RomLoadGenesis() {}
#endif

#if __has_include("host/config_sheet.h")
#include "host/config_sheet.h"
#else
inline void ConfigShowPropertySheet() {}
#endif

// Machines that come later: the Sega CD's disc status byte (bit 6 tray open, bits 0-5 the blink count).
inline uint8_t DiscStatus = 0;
inline uint8_t PerfectSync = 0;
