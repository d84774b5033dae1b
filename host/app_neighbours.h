// host/app_neighbours.h: the settings, input layer, renderers, on-screen text and cartridge files that
// the host shell calls. Each comes from its own subsystem's header; where that subsystem is not part of
// this build yet (host/CMakeLists.txt tells which are), the stand-in below keeps the host building and
// running without it (no property sheet: the
// command does nothing).
#pragma once
#include <cstdint>
#include <cstring>

#include "common/disc_shared.h"
#include "common/shared_state.h"
#include "host/config_file.h"
#include "host/input.h"
#include "host/settings.h"
#include "video/osd.h"
#include "video/render.h"

#include "media/battery_ram_files.h"
#include "media/rom_load.h"

#if TALO_HAVE_CONFIG_SHEET
#include "host/config_sheet.h"
#else
inline void ConfigShowPropertySheet() {}
#endif

// Machines that come later.
inline uint8_t PerfectSync = 0;
