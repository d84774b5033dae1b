/*
 * Holds the output formats and finds a rate by clamped index.
 */
#include "common/machine_types.h"

int SoundRateHz(uint8_t rateIndex) {
    return static_cast<int>(OutputWaveFormats[rateIndex < 3 ? rateIndex : 2].SamplesPerSecond);
}

// Bytes per second is rate times block align: 11025 * 4 = 44100.
const WaveFormatRecord OutputWaveFormats[3] = {
    {1, 2, 11025, 44100, 4, 16, 0},
    {1, 2, 22050, 88200, 4, 16, 0},
    {1, 2, 44100, 176400, 4, 16, 0},
};
