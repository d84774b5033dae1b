// The CD-audio mixer: at the end of every frame the ring's 44.1 kHz frames are added into the frame's
// sound, CddaStep ring frames per output pair.
#include <cstring>

#include "common/byte_order.h"
#include "common/shared_state.h"
#include "segacd/cdd.h"
#include "sound/sound_mix.h"

void CddaMix() {
    if (CddaFill == 0) return;
    const uint32_t step = CddaStep == 0 ? 1 : CddaStep;
    const int shift = (SoundOverdrive & 1) ? 0 : 1;
    uint32_t pairs = SamplesPerFrame < 0 ? 0 : static_cast<uint32_t>(SamplesPerFrame);
    if (pairs > kSoundMixPairs) pairs = kSoundMixPairs;
    uint32_t position = 0;
    for (uint32_t i = 0; i < pairs; ++i) {
        // Past what the ring holds the frames are whatever it held there before; never past its end.
        const uint32_t at = position % kCddaRingSize;
        const auto left = static_cast<int16_t>(ReadLe16(CddaRing + at));
        const auto right = static_cast<int16_t>(ReadLe16(CddaRing + at + 2));
        SoundMixAdd(SoundMixBuffer[2 * i], left >> shift);
        SoundMixAdd(SoundMixBuffer[2 * i + 1], right >> shift);
        position += 4 * step;
    }
    if (CddaFill > position) {
        std::memmove(CddaRing, CddaRing + position, CddaFill - position);
        CddaFill -= position;
    } else {
        CddaFill = 0;
    }
}
