// common/render_settings.h: the settings that choose how the picture and its overlays are drawn. They are
// kept in the configuration file with the other settings; they live here because the machines (the Game
// Gear border) and the video output below the host read them.
#pragma once
#include <cstdint>

extern uint8_t CurrentRenderMode; // a RenderMode: 0 Normal, 1 Double, 2 Scanlines, 3 Tv; others draw nothing
extern uint8_t FPSEnabled;        // bit 0: the frames-per-second box is shown while a machine runs
