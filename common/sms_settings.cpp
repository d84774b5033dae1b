/*
 * Holds the window-title hook, null at start, so callers must test it.
 */
#include "common/sms_settings.h"

void (*SmsUpdateTitleHook)() = nullptr;
