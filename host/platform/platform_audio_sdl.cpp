// Sound on SDL2: the device pulls from our own looping buffer of eight one-frame segments, a device
// period of at most one frame at a time. Between its calls the play cursor moves on with the clock at the
// buffer's rate, up to the end of what the device has taken, which is the write cursor: the play cursor is
// accurate to the clock rather than to the period, so the main loop can sleep until the next segment is
// due while the device wakes only once a period. Both cursors are read and the buffer written under the
// device lock.
#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "host/platform/platform_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

SDL_AudioDeviceID Device = 0;
std::vector<uint8_t> Ring;  // the looping buffer
uint32_t TakenFrom = 0;     // first byte of the period the device took last
uint32_t TakenBytes = 0;    // its length: the device takes TakenFrom + TakenBytes next
Clock::time_point TakenAt;  // when it took it
double BytesPerSecond = 0;
bool AudioSubsystem = false;

SDL_AudioDeviceID WavDevice = 0; // the about box's sound

void Pull(void*, Uint8* stream, int length) {
    if (Ring.empty()) {
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    const uint32_t size = static_cast<uint32_t>(Ring.size());
    uint32_t at = (TakenFrom + TakenBytes) % size;
    TakenFrom = at;
    uint32_t done = 0;
    while (done < static_cast<uint32_t>(length)) {
        const uint32_t run = std::min(static_cast<uint32_t>(length) - done, size - at);
        std::memcpy(stream + done, Ring.data() + at, run);
        done += run;
        at = (at + run) % size;
    }
    TakenBytes = static_cast<uint32_t>(length);
    TakenAt = Clock::now();
}

void Close() {
    if (Device) SDL_CloseAudioDevice(Device);
    Device = 0;
    Ring.clear();
    TakenFrom = TakenBytes = 0;
}

bool Open(int rate, uint32_t bufferBytes) {
    Close();
    if (!AudioSubsystem || bufferBytes < 32 || bufferBytes % 32 != 0) return false;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    // A device period of at most one frame (a segment), so that the sound lags no more than that.
    const uint32_t framePairs = bufferBytes / 32;
    uint16_t samples = 16;
    while (samples * 2u <= framePairs && samples < 4096)
        samples = static_cast<uint16_t>(samples * 2);
    want.samples = samples;
    want.callback = Pull;
    SDL_AudioSpec have{};
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!Device) return false;
    Ring.assign(bufferBytes, 0);
    TakenFrom = TakenBytes = 0;
    BytesPerSecond = 4.0 * have.freq;
    return true;
}

void Play() {
    if (Device) SDL_PauseAudioDevice(Device, 0);
}

void Stop() {
    if (Device) SDL_PauseAudioDevice(Device, 1);
}

bool Cursors(uint32_t* play, uint32_t* write) {
    if (!Device) return false;
    SDL_LockAudioDevice(Device);
    const double played = std::chrono::duration<double>(Clock::now() - TakenAt).count() * BytesPerSecond;
    const uint32_t into = played >= TakenBytes ? TakenBytes : static_cast<uint32_t>(played) & ~3u;
    const auto size = static_cast<uint32_t>(Ring.size());
    *play = (TakenFrom + into) % size;
    *write = (TakenFrom + TakenBytes) % size;
    SDL_UnlockAudioDevice(Device);
    return true;
}

bool Write(uint32_t offset, const uint8_t* data, uint32_t length) {
    if (!Device || offset > Ring.size() || length > Ring.size() - offset) return false;
    SDL_LockAudioDevice(Device);
    std::memcpy(Ring.data() + offset, data, length);
    SDL_UnlockAudioDevice(Device);
    return true;
}

void Clear() {
    if (!Device) return;
    SDL_LockAudioDevice(Device);
    std::fill(Ring.begin(), Ring.end(), 0);
    SDL_UnlockAudioDevice(Device);
}

} // namespace

void PlatformPlayWav(const uint8_t* data, uint32_t length) {
    if (WavDevice) SDL_CloseAudioDevice(WavDevice);
    WavDevice = 0;
    if (!data || !AudioSubsystem) return;
    SDL_AudioSpec wavFormat{};
    Uint8* samples = nullptr;
    Uint32 sampleBytes = 0;
    SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(length));
    if (!source || !SDL_LoadWAV_RW(source, 1, &wavFormat, &samples, &sampleBytes)) return;
    wavFormat.callback = nullptr;
    WavDevice = SDL_OpenAudioDevice(nullptr, 0, &wavFormat, nullptr, 0);
    if (WavDevice) {
        SDL_QueueAudio(WavDevice, samples, sampleBytes);
        SDL_PauseAudioDevice(WavDevice, 0);
    }
    SDL_FreeWAV(samples);
}

void PlatformInstallAudio() {
    AudioSubsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    PlatformAudio = {Open, Close, Play, Stop, Cursors, Write, Clear};
}

void PlatformUninstallAudio() {
    PlatformPlayWav(nullptr, 0);
    Close();
    if (AudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioSubsystem = false;
}
