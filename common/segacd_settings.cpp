/*
 * Holds the Sega CD timing option, which starts as slice-by-slice alternation.
 */
#include "common/segacd_settings.h"

uint8_t PerfectSync = 0;
