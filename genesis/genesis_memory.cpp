/*
 * Holds the single definition of the work RAM pointer.
 */
#include "genesis/genesis_memory.h"

uint8_t* WorkRam = nullptr;
