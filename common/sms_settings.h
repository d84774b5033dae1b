// common/sms_settings.h: the settings that the Master System family reads; they live with the other
// settings below the host.
#pragma once
#include "common/render_settings.h"
#include "common/settings_shared.h"

// The host's window-title update (the title names the VDP mode); null while no host is installed.
extern void (*SmsUpdateTitleHook)();
