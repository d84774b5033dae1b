// common/host_services.h: what the machines ask of the host shell. The host installs its own routines
// into HostAudio and HostMessages when it starts; until then (tests, the headless runner) the defaults
// keep the bookkeeping the machines rely on and do nothing else.
#pragma once

struct HostAudioHooks {
    void (*Close)(); // releases the sound buffers
    void (*Open)();  // re-creates them for CurrentWaveFormat and FrameRate
};
extern HostAudioHooks HostAudio;

// Release and re-create the host's sound buffers. AudioOpen always sets SamplesPerFrame to the output
// rate of CurrentWaveFormat divided by FrameRate; a failure of the device leaves the machine silent.
void AudioClose();
void AudioOpen();

// Queues one status line for the on-screen message area.
struct HostMessageHooks {
    void (*Show)(const char* text);
};
extern HostMessageHooks HostMessages;
void ShowMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
