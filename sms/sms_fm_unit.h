// sms/sms_fm_unit.h: what the Master System asks of its YM2413 FM unit (sound/ym2413.h). The machine
// reaches the chip only through these calls; the register block the state file keeps is the user instrument
// (8 bytes), register 0x0E and the channel registers 0x10-0x18, 0x20-0x28 and 0x30-0x38.
#pragma once
#include <cstdint>

constexpr int kSmsFmStateBytes = 36;

void SmsFmBuildTables(uint32_t outputRate, uint32_t clock, uint32_t frameRate);
void SmsFmReset();
void SmsFmStartFrame(); // no sample of the frame rendered yet
void SmsFmSelectRegister(uint8_t number);
void SmsFmWriteData(uint8_t value);
void SmsFmCatchUp(); // renders the frame's samples so far into SoundMixBuffer
// The 36 saved register bytes in state-file order; the load resets the chip first and restores its voices
// after.
void SmsFmSaveRegisters(uint8_t* out);
void SmsFmLoadRegisters(const uint8_t* in);
