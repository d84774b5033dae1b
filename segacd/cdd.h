// segacd/cdd.h: the emulated CD drive as the sub CPU sees it: a command packet of ten 4-bit registers
// (FF8042-FF804B), a status packet (FF8038-FF8041) answered at the next 75 Hz tick with interrupt level 4,
// the play position, and the CD-audio ring the frame's mixer takes from.
#pragma once
#include <cstdint>

struct CddStateRecord {
    uint8_t CddPacket[10];      // P0..P9, the status packet being prepared
    uint8_t CddLastStatus[2];   // the resting status and report every command starts from
    uint8_t CddPacketReady;     // a prepared packet waits for the next tick
    uint8_t CddStartDelay;      // ticks still to wait after a play command
    int32_t CddTickAccumulator; // grows by 10 per scan line
    int32_t CddTickPeriod;      // 2096, or 2087 for a European console
    uint8_t CddPlayFlags;       // bit 0 playing, bit 1 fast forward, bit 2 rewind
    int32_t CddLba;             // the position; -150 after reset
    uint8_t CddTrack;           // the track holding the position, 1-based
    uint8_t CddDataTrack;       // the current track is the data track
    uint8_t CddReading;         // sectors are delivered and stepped
};
extern CddStateRecord CddState;

constexpr uint32_t kCddaRingSize = 9408; // four audio sectors; at most three are held
extern uint8_t CddaRing[kCddaRingSize];  // 44.1 kHz 16-bit little-endian stereo, left first
extern uint32_t CddaFill;                // bytes held, from the ring's start
extern uint8_t CddaActive;               // bit 0 fed by an audio track, bit 1 primed
// Ring frames advanced per output sample: 1, 2 or 4 at 44100, 22050 or 11025 Hz (set by the power-up).
extern uint8_t CddaStep;

// Sub-CPU register offsets from FF8000 that the drive uses.
constexpr uint32_t kCddDataModeRegister = 0x36;
constexpr uint32_t kCddStatusRegisters = 0x38;  // FF8038-FF8040, checksum in FF8041
constexpr uint32_t kCddCommandRegisters = 0x42; // FF8042-FF804B

void CddReset();
void CddExecuteCommand();
void CddTick();
void CddStepSector();
void CddFindTrack();
void CddPutMsf(int32_t lba);
int32_t CddMsfToLba();
void DiscLbaToBcdMsf(uint8_t out[3], int32_t lba);
void CddaMix();
