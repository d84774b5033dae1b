/*
 * Defines the disc settings with the values they start from.
 */
#include "common/disc_settings.h"

char LastSegaCDImage[260] = "";
char DefaultDrive[48] = "X:X:X None";
uint32_t CDReadAhead = 4;
char BRMFiles[260] = ".";
uint8_t BRMPerGame = 1;
uint8_t CountryAutoDetect = 0;
