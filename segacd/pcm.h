// segacd/pcm.h: the Sega CD's PCM chip: eight channels of 8-bit sign-and-magnitude samples from its own
// wave RAM, each with rate, loop point, volume and pan, rendered lazily line by line.
#pragma once
#include <cstdint>

struct PcmChannel {
    uint8_t Env;
    uint8_t Pan; // low nibble left, high nibble right
    uint16_t Fd; // rate; 0x0800 is one wave byte per sample at 32604 Hz
    uint16_t Ls; // loop start
    uint8_t St;  // start address high byte
    uint8_t Sample;
    uint32_t Address; // 16.16: wave RAM address in bits 16-31
    uint32_t Step;    // 16.16 per output pair
    uint32_t LeftVolume;
    uint32_t RightVolume;
};
extern PcmChannel PcmChannels[8];

struct PcmControlRecord {
    uint8_t WaveBank; // 0-15
    uint8_t Channel;  // 0-7, selected for registers 0-6
    uint8_t OnMask;   // bit c: channel c on
    uint8_t Sounding; // bit 0
};
extern PcmControlRecord PcmControl;

constexpr int kPcmBufferPairs = 1764;
extern int16_t PcmBuffer[kPcmBufferPairs * 2];
extern int32_t PcmSamplesDone;
// Pair position at each line start; sized for the longest frame so any FrameLine stays inside.
constexpr int kPcmLineSampleEntries = 316;
extern uint32_t PcmLineSamples[kPcmLineSampleEntries];
extern uint32_t PcmRateFactor;

void PcmReset();
void PcmWrite(uint32_t address, uint8_t value);
uint8_t PcmRead(uint32_t address);
void PcmRenderToLine();
void PcmRenderChannel(PcmChannel& channel, uint32_t from, uint32_t to);
void PcmMix();
