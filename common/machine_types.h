// common/machine_types.h: the enumerations that several subsystems share.
#pragma once
#include <cstdint>

enum class MachineKind : uint8_t { None = 0, Genesis = 1, SegaCd = 2, MasterSystem = 3 };
enum class Country : uint8_t { Usa = 0, Japan = 1, Europe = 2 };
// Output rate index: 0, 1, 2 for 11025, 22050 and 44100 Hz.
enum class SoundRate : uint8_t { Rate11025 = 0, Rate22050 = 1, Rate44100 = 2 };
enum class RenderMode : uint8_t { Normal = 0, Double = 1, Scanlines = 2, Tv = 3 };
enum class SurfaceFormat : uint8_t { Rgb565 = 0, Rgb555 = 1, Rgb32 = 2 };
// Master System family model: MasterSystem also runs SG-1000 and SC-3000 cartridges.
enum class SmsModel : uint8_t { MasterSystem = 0, GameGear = 1 };

// The output rate in Hz of a sound-rate index; out-of-range indices give the highest rate.
int SoundRateHz(uint8_t rateIndex);

// A PCM wave-format record as the sound output opens it and the WAV log's header holds it (stereo,
// 16-bit samples).
struct WaveFormatRecord {
    uint16_t FormatTag; // 1: PCM
    uint16_t Channels;
    uint32_t SamplesPerSecond;
    uint32_t AverageBytesPerSecond;
    uint16_t BlockAlign;
    uint16_t BitsPerSample;
    uint16_t ExtraSize;
};
// By SoundRate index: 11025, 22050 and 44100 Hz.
extern const WaveFormatRecord OutputWaveFormats[3];
