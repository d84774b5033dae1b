// common/media_settings.h: the settings the cartridge loaders and the battery-RAM files read. They are
// defined with the other settings the libraries below the host read (common/settings_shared.h); the
// host's configuration table reads, writes and defaults them.
#pragma once
#include "common/settings_shared.h"

constexpr int kMediaPathSize = kSettingPathSize; // a path setting: 259 characters and the terminator
