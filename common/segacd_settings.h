// common/segacd_settings.h: the Sega CD option the machine reads that the configuration does not hold.
#pragma once
#include <cstdint>

// Bit 0: the two 68000s alternate in 8-cycle chunks instead of slice by slice; read at each frame start.
extern uint8_t PerfectSync;
