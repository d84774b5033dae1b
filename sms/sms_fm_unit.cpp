// The FM unit as the machine sees it: the YM2413 of sound/, reached through a few calls, with the
// register block the state file keeps.
#include "sms/sms_fm_unit.h"

#include <cstring>

#include "sound/ym2413.h"

void SmsFmBuildTables(uint32_t outputRate, uint32_t clock, uint32_t frameRate) {
    Ym2413BuildTables(outputRate, clock, frameRate);
}

void SmsFmReset() {
    Ym2413Reset();
}

void SmsFmStartFrame() {
    Ym2413SamplesDone = 0;
}

void SmsFmSelectRegister(uint8_t number) {
    Ym2413Registers.RegisterNumber = number;
}

void SmsFmWriteData(uint8_t value) {
    Ym2413Registers.Data = value;
    Ym2413WriteData(value);
}

void SmsFmCatchUp() {
    Ym2413CatchUp();
}

void SmsFmSaveRegisters(uint8_t* out) {
    const Ym2413RegistersRecord& r = Ym2413Registers;
    std::memcpy(out, r.UserInstrument, 8);
    out[8] = r.Rhythm;
    std::memcpy(out + 9, r.FnumLow, 9);
    std::memcpy(out + 18, r.BlockKey, 9);
    std::memcpy(out + 27, r.InstrumentVolume, 9);
}

void SmsFmLoadRegisters(const uint8_t* in) {
    Ym2413Reset();
    Ym2413RegistersRecord& r = Ym2413Registers;
    std::memcpy(r.UserInstrument, in, 8);
    r.Rhythm = in[8];
    std::memcpy(r.FnumLow, in + 9, 9);
    std::memcpy(r.BlockKey, in + 18, 9);
    std::memcpy(r.InstrumentVolume, in + 27, 9);
    Ym2413RestoreVoices();
}
