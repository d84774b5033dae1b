// A Genesis-like frame around the sound chips: the line timing the Genesis builds (487 cycles per line),
// the frame start and end sequences of its frame loop, and helpers to drive the YM2612 and the PSG.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/shared_state.h"
#include "sound/psg.h"
#include "sound/sound_frame.h"
#include "sound/sound_mix.h"
#include "sound/ym2612.h"
#include "sound/ym2612_tables.h"

constexpr uint32_t kYmClock60 = 7670442;
constexpr uint32_t kYmClock50 = 7600000;
constexpr uint32_t kPsgClock60 = 3579540;
constexpr uint32_t kPsgClock50 = 3546666;

// Powers the sound chips up as a Genesis does: frame size, tables, reset.
struct SoundMachine {
    explicit SoundMachine(uint32_t rate = 44100, uint32_t frameRate = 60, bool superHq = false,
                          bool overdrive = false) {
        SoundSuperHQ = superHq ? 1 : 0;
        SoundOverdrive = overdrive ? 1 : 0;
        FrameRate = static_cast<int>(frameRate);
        FrameLineCount = frameRate == 60 ? 262 : 313;
        for (int k = 0; k < kMaxFrameLines; ++k)
            LineStartCycles[k] = 487 * k;
        SamplesPerFrame = static_cast<int>(SoundSamplesPerFrame(rate, frameRate));
        EXPECT_EQ(Ym2612BuildTables(rate, frameRate == 60 ? kYmClock60 : kYmClock50, frameRate), 1);
        PsgBuildTables(rate, frameRate == 60 ? kPsgClock60 : kPsgClock50, frameRate);
        Z80ResetLine = 1;
        SmsCurrentModel = SmsModel::MasterSystem;
        GameGearStereo = 0xFF;
        Ym2612PortState = {};
        Ym2612Reset();
        PsgReset();
        for (auto& phase : PsgChannelState.Phase)
            phase = 0;
        PsgChannelState.NoiseShift = 0x8000;
        std::fill(std::begin(SoundMixBuffer), std::end(SoundMixBuffer), int16_t{0});
        StartFrame();
    }
    ~SoundMachine() {
        SoundSuperHQ = 0;
        SoundOverdrive = 0;
    }

    void StartFrame() {
        SoundStartGenesisFrame();
        FrameLine = 0;
        AccessCyclesToLineEnd = 486;
    }
    // The end of a Genesis frame: every chip completes the frame into SoundMixBuffer.
    void EndFrame() {
        FrameLine = FrameLineCount;
        SoundEndGenesisFrame();
    }
    // Runs whole frames and returns their left (or right) samples.
    std::vector<int> RunFrames(int frames, int side = 0) {
        std::vector<int> out;
        for (int f = 0; f < frames; ++f) {
            EndFrame();
            for (int i = 0; i < SamplesPerFrame; ++i)
                out.push_back(SoundMixBuffer[2 * i + side]);
            StartFrame();
        }
        return out;
    }

    // The access position: a line of the frame and the cycles left to its end.
    static void At(int line, int cyclesToEnd) {
        FrameLine = line;
        AccessCyclesToLineEnd = cyclesToEnd;
    }
    // The access position of a 68000 cycle of the frame.
    static void AtCycle(int32_t cycle) { At(cycle / 487, 486 - cycle % 487); }

    static void Ym(int part, uint8_t reg, uint8_t value) {
        Ym2612WritePort(part * 2, reg);
        Ym2612WritePort(part * 2 + 1, value);
    }
    // Channel 0-5 register (reg is the group base, e.g. 0xA0); slot 0-3 for S1-S4 in operator groups.
    static void YmChannel(int ch, uint8_t reg, uint8_t value) {
        Ym(ch / 3, static_cast<uint8_t>(reg + ch % 3), value);
    }
    static void YmOperator(int ch, int slot, uint8_t group, uint8_t value) {
        static constexpr int kOffset[4] = {0, 8, 4, 12};
        Ym(ch / 3, static_cast<uint8_t>(group + ch % 3 + kOffset[slot]), value);
    }
    static void YmFrequency(int ch, int block, int fnum) {
        YmChannel(ch, 0xA4, static_cast<uint8_t>(block << 3 | fnum >> 8));
        YmChannel(ch, 0xA0, static_cast<uint8_t>(fnum & 0xFF));
    }
    // One operator as a pure sine carrier: MUL 1, TL 0, fastest attack, no decay; the others silent.
    static void YmSineVoice(int ch, int carrierSlot = 3, int algorithm = 7) {
        YmChannel(ch, 0xB0, static_cast<uint8_t>(algorithm));
        for (int slot = 0; slot < 4; ++slot) {
            YmOperator(ch, slot, 0x30, 0x01);
            YmOperator(ch, slot, 0x40, slot == carrierSlot ? 0x00 : 0x7F);
            YmOperator(ch, slot, 0x50, 0x1F);
            YmOperator(ch, slot, 0x60, 0x00);
            YmOperator(ch, slot, 0x70, 0x00);
            YmOperator(ch, slot, 0x80, 0x0F);
        }
    }
    static void YmKey(int ch, int slotMask) {
        Ym(0, 0x28, static_cast<uint8_t>(slotMask << 4 | (ch < 3 ? ch : ch + 1)));
    }
    static void Psg(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            PsgWrite(b);
    }
};

// Rising zero crossings of a signal.
inline int RisingCrossings(const std::vector<int>& s) {
    int count = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) ++count;
    return count;
}

// Magnitude of a signal's component at a frequency (single-bin DFT), as an amplitude.
double ToneAmplitude(const std::vector<int>& s, double hz, double rate);

inline int Peak(const std::vector<int>& s) {
    int peak = 0;
    for (int v : s)
        peak = std::max(peak, v < 0 ? -v : v);
    return peak;
}
