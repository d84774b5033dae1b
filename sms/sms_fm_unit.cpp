// The FM unit as the machine sees it. Until the chip's synthesis is part of the build, the unit keeps its
// registers and renders silence.
#include "sms/sms_fm_unit.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/shared_state.h"
#include "sound/sound_mix.h"

namespace {
struct SmsFmRegisters {
    uint8_t User[8];
    uint8_t Number;
    uint8_t Rhythm;
    uint8_t Channels[27];
};
SmsFmRegisters fm;
uint32_t lineSamples[kMaxFrameLines];
int32_t samplesDone = 0;

uint8_t* Register(uint8_t number) {
    if (number < 8) return &fm.User[number];
    if (number == 0x0E) return &fm.Rhythm;
    const int group = number >> 4, channel = number & 0x0F;
    if (group >= 1 && group <= 3 && channel < 9) return &fm.Channels[(group - 1) * 9 + channel];
    return nullptr;
}
} // namespace

void SmsFmBuildTables(uint32_t outputRate, uint32_t, uint32_t frameRate) {
    SoundBuildLineSamples(lineSamples, SoundSamplesPerFrame(outputRate, frameRate),
                          SoundFrameLines(frameRate));
}

void SmsFmReset() {
    static constexpr uint8_t kUser[8] = {0x49, 0x4C, 0x4C, 0x12, 0, 0, 0, 0};
    std::memcpy(fm.User, kUser, 8);
    fm.Number = fm.Rhythm = 0;
    std::fill(std::begin(fm.Channels), std::end(fm.Channels), 0);
}

void SmsFmStartFrame() {
    samplesDone = 0;
}

void SmsFmSelectRegister(uint8_t number) {
    fm.Number = number;
}

void SmsFmWriteData(uint8_t value) {
    VgmLogMailbox.Ym2413Register = fm.Number;
    VgmLogMailbox.Value = value;
    if (VgmLogHooks.Ym2413Write) VgmLogHooks.Ym2413Write();
    SmsFmCatchUp();
    if (uint8_t* r = Register(fm.Number)) *r = value;
}

void SmsFmCatchUp() {
    const uint32_t n = SoundStretchTo(lineSamples, samplesDone);
    if (n == 0) return;
    std::fill_n(SoundMixBuffer + samplesDone * 2, n * 2, 0);
    samplesDone += static_cast<int32_t>(n);
}

void SmsFmSaveRegisters(uint8_t* out) {
    std::memcpy(out, fm.User, 8);
    out[8] = fm.Rhythm;
    std::memcpy(out + 9, fm.Channels, 27);
}

void SmsFmLoadRegisters(const uint8_t* in) {
    SmsFmReset();
    std::memcpy(fm.User, in, 8);
    fm.Rhythm = in[8];
    std::memcpy(fm.Channels, in + 9, 27);
}
