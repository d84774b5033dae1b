// The sound output over the platform's looping buffer: eight segments of exactly one frame each, so a
// segment boundary is a frame boundary and the play cursor divided by the segment size is the frame
// clock.
#include "host/audio_output.h"

#include "common/host_services.h"
#include "common/machine_types.h"
#include "common/shared_state.h"
#include "host/app_platform.h"

uint8_t SoundWriteSegment = 0;
uint8_t SoundPlaySegment = 0;
int32_t SoundStopped = 0;
bool AudioBufferPresent = false;

namespace {
constexpr uint32_t kSegments = 8;
uint32_t OpenBytesPerSecond = 0; // the rate of the open buffer
uint32_t PlayRead = 0;           // the play cursor as AudioReadPlaySegment last read it
bool PlayReadValid = false;      // whether that read succeeded

void InstalledOpen() {
    AudioOutputOpen();
}
} // namespace

uint32_t AudioSegmentBytes() {
    return static_cast<uint32_t>(SamplesPerFrame) * 4;
}

int AudioOutputOpen() {
    // A configuration file can hold any byte: the rate index and the frame rate are kept in range.
    if (CurrentWaveFormat > static_cast<uint8_t>(SoundRate::Rate44100))
        CurrentWaveFormat = static_cast<uint8_t>(SoundRate::Rate44100);
    if (FrameRate <= 0) FrameRate = 60;
    const WaveFormatRecord& format = OutputWaveFormats[CurrentWaveFormat];
    SamplesPerFrame = static_cast<int>(format.SamplesPerSecond) / FrameRate;
    if (SamplesPerFrame > kSoundMixPairs) SamplesPerFrame = kSoundMixPairs;
    AudioBufferPresent = false;
    if (!PlatformAudio.Open(static_cast<int>(format.SamplesPerSecond), kSegments * AudioSegmentBytes()))
        return 0;
    AudioBufferPresent = true;
    OpenBytesPerSecond = format.SamplesPerSecond * 4;
    PlatformAudio.Clear();
    SoundStopped = 1;
    return 1;
}

void AudioOutputClose() {
    if (AudioBufferPresent) {
        PlatformAudio.Stop();
        PlatformAudio.Close();
    }
    AudioBufferPresent = false;
    SoundStopped = 0;
}

void AudioStart() {
    if (AudioBufferPresent) PlatformAudio.Play();
    SoundStopped = 0;
    SoundPlaySegment = 0;
    SoundWriteSegment = 0;
}

void AudioStop() {
    if (AudioBufferPresent) {
        PlatformAudio.Stop();
        PlatformAudio.Clear();
    }
    SoundStopped = 1;
}

void AudioRestore() {
    // The device cannot lose its buffer here: nothing to repair beyond playing on, which the main loop
    // does once the sound was stopped.
}

void AudioReadPlaySegment() {
    uint32_t play = 0, write = 0;
    const uint32_t segment = AudioSegmentBytes();
    PlayReadValid = AudioBufferPresent && segment != 0 && PlatformAudio.Cursors(&play, &write);
    if (!PlayReadValid) return;
    PlayRead = play;
    SoundPlaySegment = static_cast<uint8_t>((play / segment) % kSegments);
}

int AudioMicrosecondsToNextSegment() {
    const uint32_t segment = AudioSegmentBytes();
    const uint64_t bytesPerSecond = OpenBytesPerSecond;
    if (!PlayReadValid || segment == 0 || bytesPerSecond == 0) return -1;
    const uint64_t left = segment - PlayRead % segment;
    return static_cast<int>((left * 1'000'000 + bytesPerSecond - 1) / bytesPerSecond);
}

void AudioWriteSegment(const int16_t* source) {
    if (!AudioBufferPresent) return;
    const uint32_t segment = AudioSegmentBytes();
    PlatformAudio.Write(SoundWriteSegment * segment, reinterpret_cast<const uint8_t*>(source), segment);
}

void AudioWriteSegmentChecked(const int16_t* source) {
    if (!AudioBufferPresent) return;
    const int64_t segment = AudioSegmentBytes();
    uint32_t play = 0, write = 0;
    bool hold = !PlatformAudio.Cursors(&play, &write);
    if (!hold) {
        // The segment around the device's write position is being played or about to be.
        int64_t p = static_cast<int64_t>(write) - segment / 2;
        if (p < 0) p += kSegments * segment;
        const int64_t o = SoundWriteSegment * segment;
        hold = o < p && p < o + segment;
    }
    if (!hold)
        hold = !PlatformAudio.Write(static_cast<uint32_t>(SoundWriteSegment * segment),
                                    reinterpret_cast<const uint8_t*>(source), static_cast<uint32_t>(segment));
    // Held back: this frame's sound is dropped and the caller's advance leaves the index where it is.
    if (hold) SoundWriteSegment = static_cast<uint8_t>(SoundWriteSegment - 1);
}

void AudioInstallHostHooks() {
    HostAudio = {AudioOutputClose, InstalledOpen};
}
