/*
 * Passes sound-buffer and status-message requests on to the host's hooks, skipping a hook that is
 * null.
 */
#include "common/host_services.h"

#include <cstdarg>
#include <cstdio>

#include "common/shared_state.h"

HostAudioHooks HostAudio = {nullptr, nullptr};
HostMessageHooks HostMessages = {nullptr};

void AudioClose() {
    if (HostAudio.Close) HostAudio.Close();
}

void AudioOpen() {
    // Computed even without a hook; integer division drops the remainder, so 11025 Hz at 60 frames
    // gives 183.
    SamplesPerFrame = SoundRateHz(CurrentWaveFormat) / (FrameRate > 0 ? FrameRate : 60);
    if (HostAudio.Open) HostAudio.Open();
}

void ShowMessage(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 255 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (HostMessages.Show) HostMessages.Show(text);
}
