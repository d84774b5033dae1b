// The I/O area's storage. It belongs with the machine's memories and resets; this definition stands
// until the machine's own file provides it.
#include "genesis/gen_pads.h"

uint8_t IoRegisters[32];
