/*
 * Static storage for the RAM cartridge: contents start zeroed, size unchosen.
 */
#include "common/segacd_shared.h"

uint8_t BramCartridge[kBramCartridgeBytes];
uint8_t BramCartridgeSize = kBramNoSize;
