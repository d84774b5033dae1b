/*
 * Start values for the media settings: folders begin at the current directory, flags at zero.
 */
#include "common/media_settings.h"

uint8_t CountryOrder = 0;
uint8_t CountryAutoDetect = 0;
uint8_t AutoChecksums = 0;
char SRMFiles[kMediaPathSize] = ".";
char PatchFiles[kMediaPathSize] = ".";
char SxMFiles[kMediaPathSize] = ".";
char BRMFiles[kMediaPathSize] = ".";
char LastSegaCDImage[kMediaPathSize] = "*";
