#include "common/render_settings.h"

// The configuration file's defaults; the host sets them again before it reads the file.
uint8_t CurrentRenderMode = 1;
uint8_t FPSEnabled = 1;
