#include "common/machine_types.h"

int SoundRateHz(uint8_t rateIndex) {
    static constexpr int kRates[3] = {11025, 22050, 44100};
    return rateIndex < 3 ? kRates[rateIndex] : kRates[2];
}
