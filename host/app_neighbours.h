// host/app_neighbours.h: the settings, input layer, renderers, on-screen text, cartridge and battery-RAM
// files and property sheet that the host shell calls, gathered from their subsystems' headers.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/disc_shared.h"
#include "common/segacd_settings.h"
#include "common/shared_state.h"
#include "host/config_file.h"
#include "host/config_sheet.h"
#include "host/input.h"
#include "host/settings.h"
#include "video/osd.h"
#include "video/render.h"

#include "media/battery_ram_files.h"
#include "media/rom_load.h"
