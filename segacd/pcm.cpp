// The PCM chip: register window, lazy rendering of its eight channels line by line, and the frame's mix.
#include "segacd/pcm.h"

#include <cstring>

#include "common/shared_state.h"
#include "segacd/scd_machine.h"
#include "sound/sound_mix.h"

// Renders the channels lazily into PcmBuffer. Register writes and address reads first call
// PcmRenderToLine, which brings the buffer up to the current FrameLine with the settings in force
// until then; PcmSamplesDone marks how far it has got. PcmRenderChannel adds one channel to that
// span, and PcmMix adds the buffer to the frame's sound without rendering, so the frame must be
// rendered to its end beforehand.
PcmChannel PcmChannels[8];
PcmControlRecord PcmControl;
int16_t PcmBuffer[kPcmBufferPairs * 2];
int32_t PcmSamplesDone = 0;
uint32_t PcmLineSamples[kPcmLineSampleEntries];
uint32_t PcmRateFactor = 0;

namespace {

// The start register is the high byte of the wave address: St 0x12 starts at 0x1200 with no
// fraction.
void Restart(PcmChannel& c) {
    c.Address = static_cast<uint32_t>(c.St) << 24;
}

bool Playing(int channel) {
    return (PcmControl.Sounding & 1) && (PcmControl.OnMask >> channel & 1);
}

void WriteChannelRegister(unsigned r, uint8_t v) {
    PcmChannel& c = PcmChannels[PcmControl.Channel & 7];
    switch (r) {
    case 0: c.Env = v; break;
    case 1: c.Pan = v; break;
    case 2: c.Fd = static_cast<uint16_t>((c.Fd & 0xFF00) | v); break;
    case 3: c.Fd = static_cast<uint16_t>((c.Fd & 0x00FF) | (v << 8)); break;
    // Loop and start registers return early because volume and step do not depend on them.
    case 4: c.Ls = static_cast<uint16_t>((c.Ls & 0xFF00) | v); return;
    case 5: c.Ls = static_cast<uint16_t>((c.Ls & 0x00FF) | (v << 8)); return;
    case 6:
        c.St = v;
        // A sounding channel plays on; the new start counts from its next restart.
        if (!Playing(PcmControl.Channel & 7)) Restart(c);
        return;
    default: return;
    }
    c.LeftVolume = c.Env * (c.Pan & 0x0Fu);
    c.RightVolume = c.Env * (c.Pan >> 4u);
    // Fd 0x0800 gives exactly PcmRateFactor. The product is 64-bit because it can outgrow 32 bits
    // before the shift.
    c.Step = static_cast<uint32_t>((uint64_t{c.Fd} * PcmRateFactor) >> 11);
}

int32_t Clamp(int32_t v, int32_t limit) {
    return v > limit ? limit : (v < -limit ? -limit : v);
}

} // namespace

void PcmReset() {
    std::memset(PcmChannels, 0, sizeof PcmChannels);
    PcmControl.Channel = 0;
    PcmControl.OnMask = 0;
    PcmControl.Sounding = 0;
}

void PcmWrite(uint32_t address, uint8_t value) {
    if (!(address & 1)) return;
    // Registers sit on odd addresses only. Address 0x2001 gives 0x1000, the first byte of the
    // selected 4 KB wave bank.
    const uint32_t r = (address & 0x3FFF) >> 1;
    if (r >= 0x1000) {
        PcmRam[(PcmControl.WaveBank & 0x0F) * 0x1000u + (r & 0xFFF)] = value;
        return;
    }
    PcmRenderToLine();
    if (r == 7) {
        PcmControl.Sounding = value >> 7;
        if (!(value & 0x80))
            for (PcmChannel& c : PcmChannels)
                Restart(c);
        // Bit 6 decides whether the low bits select a channel or a wave bank.
        if (value & 0x40)
            PcmControl.Channel = value & 7;
        else
            PcmControl.WaveBank = value & 0x0F;
    } else if (r == 8) {
        // A 0 bit turns a channel on. Channels that are off go back to their start, ready for the
        // next key-on.
        PcmControl.OnMask = static_cast<uint8_t>(~value);
        for (int c = 0; c < 8; ++c)
            if (!Playing(c)) Restart(PcmChannels[c]);
    } else if (r < 7) {
        WriteChannelRegister(r, value);
    }
}

uint8_t PcmRead(uint32_t address) {
    if (!(address & 1)) return 0xFF;
    const uint32_t r = (address & 0x3FFF) >> 1;
    if (r >= 0x1000) return PcmRam[(PcmControl.WaveBank & 0x0F) * 0x1000u + (r & 0xFFF)];
    if (r >= 0x10 && r <= 0x1F) {
        PcmRenderToLine();
        const uint32_t a = PcmChannels[(r - 0x10) >> 1].Address;
        return static_cast<uint8_t>((r & 1) ? a >> 24 : a >> 16);
    }
    return 0xFF;
}

void PcmRenderToLine() {
    const int line =
        FrameLine < 0 ? 0 : (FrameLine >= kPcmLineSampleEntries ? kPcmLineSampleEntries - 1 : FrameLine);
    uint32_t target = PcmLineSamples[line];
    if (target > kPcmBufferPairs) target = kPcmBufferPairs;
    const auto done = static_cast<uint32_t>(PcmSamplesDone < 0 ? 0 : PcmSamplesDone);
    if (target <= done) return;
    // Channels add to what is there, so the span must be cleared first.
    std::memset(PcmBuffer + done * 2, 0, (target - done) * 2 * sizeof(int16_t));
    if (PcmControl.Sounding & 1)
        for (int c = 0; c < 8; ++c)
            if (PcmControl.OnMask >> c & 1) PcmRenderChannel(PcmChannels[c], done, target);
    PcmSamplesDone = static_cast<int32_t>(target);
}

void PcmRenderChannel(PcmChannel& c, uint32_t from, uint32_t to) {
    const uint8_t* ram = PcmRam;
    for (uint32_t i = from; i < to; ++i) {
        const uint32_t old = c.Address >> 16;
        c.Address += c.Step;
        uint32_t n = ((c.Address >> 16) - old) & 0xFFFF;
        uint32_t p = old;
        // Walks byte by byte so that a fast rate cannot jump over the 0xFF loop mark: from 0x10.8
        // with step 1.5 it tests 0x11 and 0x12.
        while (n--) {
            p = (p + 1) & 0xFFFF;
            if (ram[p] == 0xFF) p = c.Ls;
        }
        const uint8_t s = ram[p];
        // The fraction survives a loop, which keeps the pitch even.
        c.Address = (p << 16) | (c.Address & 0xFFFF);
        c.Sample = s;
        // Bit 7 set means negative. At full volume and pan, 3825 x 127 >> 6 gives 7590.
        auto left = static_cast<int32_t>((c.LeftVolume * (s & 0x7Fu)) >> 6);
        auto right = static_cast<int32_t>((c.RightVolume * (s & 0x7Fu)) >> 6);
        if (s & 0x80) {
            left = -left;
            right = -right;
        }
        int16_t* pair = PcmBuffer + i * 2;
        // The limit of 0x3FFF leaves room for PcmMix's doubling: 32766 still fits 16 bits.
        pair[0] = static_cast<int16_t>(Clamp(pair[0] + left, 0x3FFF));
        pair[1] = static_cast<int16_t>(Clamp(pair[1] + right, 0x3FFF));
    }
}

void PcmMix() {
    const int32_t gain = (SoundOverdrive & 1) ? 2 : 1;
    const int pairs = SamplesPerFrame < kPcmBufferPairs ? SamplesPerFrame : kPcmBufferPairs;
    for (int i = 0; i < pairs * 2; ++i)
        SoundMixAdd(SoundMixBuffer[i], PcmBuffer[i] * gain);
}
