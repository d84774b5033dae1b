// media/vgm_log.h: the VGM log: the sound chips' register writes with their timing, in a VGM 1.01 file
// closed by a GD3 tag. While a log is open it installs itself in VgmLogHooks; the chips then hand it
// every write through VgmLogMailbox, and every frame end advances its clock.
#pragma once
#include <cstdint>
#include <cstdio>

extern FILE* VgmLogFile; // the open log, null when none is open

constexpr int kVgmLogBufferSize = 4096;
struct VgmLogStateRecord {
    uint32_t LineSamples[314]; // 44,100 Hz sample position of each line within the frame
    int32_t FrameSamples;      // 735 or 882
    int64_t FramePosition;     // waits written up to here in the frame; negative across frames without writes
    uint32_t TotalSamples;     // sum of every wait written
    uint8_t PsgStarted;        // the PSG (with the Game Gear stereo byte) has been dumped
    uint8_t FmStarted;         // the YM2612 or the YM2413 has been dumped
    uint8_t Buffer[kVgmLogBufferSize];
    uint32_t BufferFill;
};
extern VgmLogStateRecord VgmLogState;

// Creates the log at path and writes its header; 1 when the log is open, 0 when the file cannot be made.
// A log already open is completed first.
int VgmLogStart(const char* path);
// Completes the log (end command, GD3 tag, header sizes and clocks) and closes it; nothing when closed.
void VgmLogStop();

// The hooks; each reads VgmLogMailbox and the chip's registers before the write takes effect.
void VgmLogPsgWrite();
void VgmLogGgStereoWrite();
void VgmLogYm2413Write();
void VgmLogYm2612Write();
// One frame's worth of samples is over.
void VgmLogAdvanceFrame();
