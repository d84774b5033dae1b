// common/disc_settings.h: the settings the Sega CD disc side reads; they live with the other settings
// below the host.
#pragma once
#include "common/settings_shared.h"
