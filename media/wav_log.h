// media/wav_log.h: the WAV log: the sound output, exactly as the sound device gets it, as a RIFF WAVE
// file of 16-bit stereo PCM at the output rate in force when the log starts.
#pragma once
#include <cstdint>
#include <cstdio>

extern FILE* WavLogFile; // the open log, null when none is open

// Creates the log at path with the header of OutputWaveFormats[CurrentWaveFormat] and both sizes 0;
// 1 when the log is open, 0 when the file cannot be made. A log already open is completed first.
int WavLogStart(const char* path);
// Appends one frame's stereo pairs (left first). A write the file refuses completes the log with the
// frames written before it and closes it.
void WavLogWriteFrame(const int16_t* samples, int pairs);
// Fills in the RIFF and data sizes and closes the log; WavLogFile is null afterwards. Nothing when closed.
void WavLogStop();
