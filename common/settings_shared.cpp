/*
 * Storage and start values for the settings shared below the host; paths start empty, and the
 * values hold until something overwrites them.
 */
#include "common/settings_shared.h"

char SMSUSABIOS[kSettingPathSize] = "";
char SMSJAPBIOS[kSettingPathSize] = "";
char SMSEURBIOS[kSettingPathSize] = "";
char GGBIOS[kSettingPathSize] = "";
char SxMFiles[kSettingPathSize] = "";
char SMSStateFiles[kSettingPathSize] = "";
uint8_t SMSSpriteLimitDisable = 0;
// Zero leaves bits 0-3 clear, so the FM unit starts in use.
uint8_t SmsFmUnitState = 0;
uint8_t SMSBIOSDisable = 0;
uint8_t TotallyPointlessMode = 0;

char SRMFiles[kSettingPathSize] = "";
char StateFiles[kSettingPathSize] = "";
char PatchFiles[kSettingPathSize] = "";
uint8_t AutoChecksums = 0;

char LastSegaCDImage[kSettingPathSize] = "";
char SCDUSABIOS[kSettingPathSize] = "";
char SCDJAPBIOS[kSettingPathSize] = "";
char SCDEURBIOS[kSettingPathSize] = "";
// Same text as the drive list's no-drive entry, so a comparison with that entry matches.
char DefaultDrive[kCdDriveTextSize] = "X:X:X None";
uint32_t CDReadAhead = 4;
char BRMFiles[kSettingPathSize] = "";
uint8_t BRMPerGame = 1;
uint8_t LEDEnabled = 1;

char WAVFilesPath[kSettingPathSize] = "";
char VGMFilesPath[kSettingPathSize] = "";
uint8_t CountryAutoDetect = 0;
uint8_t CountryOrder = 0;
