// common/media_settings.h: the settings the cartridge loaders and the battery-RAM files read; they live
// with the other settings below the host.
#pragma once
#include "common/settings_shared.h"

constexpr int kMediaPathSize = kSettingPathSize; // a path setting: 259 characters and the terminator
