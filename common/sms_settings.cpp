#include "common/sms_settings.h"

uint8_t SMSBIOSDisable = 0;
char SMSUSABIOS[260] = "";
char SMSJAPBIOS[260] = "";
char SMSEURBIOS[260] = "";
char GGBIOS[260] = "";
uint8_t SMSSpriteLimitDisable = 0;
uint8_t TotallyPointlessMode = 0;
uint8_t CurrentRenderMode = 0;
char SMSStateFiles[260] = "";
uint8_t SmsFmUnitState = 0;
void (*SmsUpdateTitleHook)() = nullptr;
