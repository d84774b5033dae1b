// host/audio_output.h: the sound output: a looping buffer of eight segments of one frame each, played
// by the platform's sound device. Its play position is the main loop's clock in standard timing.
#pragma once
#include <cstdint>

extern uint8_t SoundWriteSegment; // the next segment to fill, 0-7
extern uint8_t SoundPlaySegment;  // the segment under the play cursor as last read, 0-7
extern int32_t SoundStopped;      // the buffer is stopped and the main loop must start it
extern bool AudioBufferPresent;   // the looping buffer exists (the device opened)

// The bytes of one segment: SamplesPerFrame stereo pairs of 16-bit samples.
uint32_t AudioSegmentBytes();

// Opens the device for OutputWaveFormats[CurrentWaveFormat] (an index past the table is taken as the
// last one) and sets SamplesPerFrame; 1 on success, 0 when there is no sound (silently). Installed as
// the host's HostAudio.Open, so the machines' power-ups reach it through AudioOpen.
int AudioOutputOpen();
void AudioOutputClose();
void AudioStart();
void AudioStop();
void AudioRestore();
void AudioReadPlaySegment();
// Microseconds, rounded up, until the play cursor that AudioReadPlaySegment read last reaches the start of
// the next segment at the output rate; -1 without a buffer or when that read failed.
int AudioMicrosecondsToNextSegment();
void AudioWriteSegment(const int16_t* source);
void AudioWriteSegmentChecked(const int16_t* source);
// Installs AudioOutputOpen and AudioOutputClose into HostAudio.
void AudioInstallHostHooks();
