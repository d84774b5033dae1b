// YM2612 sound: six channels of four operators with their envelope and phase generators, the eight
// algorithms and S1's feedback, rendered stretch by stretch into SoundMixBuffer; key on and off, the DAC
// stream's mix at the end of the frame, and the reset.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sound/sound_mix.h"
#include "sound/ym2612.h"
#include "sound/ym2612_tables.h"

Ym2612Operator Ym2612Operators[24];
int32_t Ym2612FeedbackHistory[6][2];
int32_t Ym2612SamplesDone = 0;
uint32_t Ym2612StretchLength = 0;

namespace {
// Per-stretch work areas: two sample buffers (buffer 0 is the channel's output) and the attenuation of
// the operator being rendered.
int32_t channelBuffer[kSoundMixPairs + 7];
int32_t modulatorBuffer[kSoundMixPairs];
uint32_t attenuation[kSoundMixPairs];

// S1, S2, S3, S4 sit at offsets 0, 8, 4, 12 of each operator register group.
constexpr int kSlotOffset[4] = {0, 8, 4, 12};
constexpr uint32_t kSilent = 4095;

uint8_t* ChannelImage(int ch) {
    return Ym2612Registers + (ch / 3) * 256 + ch % 3;
}

void UpdateOperatorStep(Ym2612Operator& op, const uint8_t* slotRegs, uint8_t low, uint8_t high) {
    const uint32_t fnum = ((uint32_t{high} << 8) | low) & 0x7FF;
    const uint32_t block = (high >> 3) & 7;
    const uint32_t k = block << 4 | fnum >> 7;
    const uint32_t dt = (slotRegs[0x30] >> 4) & 7;
    const uint32_t mul = slotRegs[0x30] & 15;
    const uint32_t ks = slotRegs[0x50] >> 6;
    uint32_t v = Ym2612FnumSteps[fnum] + static_cast<uint32_t>(Ym2612DetuneSteps[dt << 7 | k]);
    v = mul == 0 ? v >> 1 : v * mul;
    op.PhaseIncrement = v >> (7 - block);
    op.KeyScale = ks == 0 ? 0 : Ym2612RateKeyScale[ks << 7 | k];
}

void UpdateChannelSteps(int ch) {
    const uint8_t* regs = ChannelImage(ch);
    // Channel 3 in its special modes takes a frequency per operator: S1 from 0xA9/0xAD, S2 from
    // 0xAA/0xAE, S3 from 0xA8/0xAC, S4 from the channel's own 0xA2/0xA6.
    const bool special = ch == 2 && (Ym2612Registers[0x27] & 0xC0);
    static constexpr uint8_t kSpecialLow[4] = {0xA9, 0xAA, 0xA8, 0xA2};
    for (int slot = 0; slot < 4; ++slot) {
        const uint8_t low = special ? Ym2612Registers[kSpecialLow[slot]] : regs[0xA0];
        const uint8_t high = special ? Ym2612Registers[kSpecialLow[slot] + 4] : regs[0xA4];
        UpdateOperatorStep(Ym2612Operators[ch * 4 + slot], regs + kSlotOffset[slot], low, high);
    }
}

// How an operator's attenuation runs over a stretch: one value throughout (a state whose increment is 0
// and that does not end); a decay, sustain or release that lasts the whole stretch, whose attenuation
// the phase loop takes from the counter as it goes, in the same pass; or, where the envelope changes
// state or is attacking, from the attenuation buffer that RunEnvelope has filled.
enum class EnvelopeForm { kSteady, kLinear, kBuffer };

// The attenuation of successive samples: Next is called once per sample, in order.
struct EnvelopeRun {
    uint32_t counter; // kSteady: the attenuation; kLinear: the counter before the stretch
    uint32_t inc;     // kLinear: the counter's increment per sample
    uint32_t level;   // kLinear: the total-level offset
};
EnvelopeRun envelopeRun;

template <EnvelopeForm kForm> struct Attenuations {
    EnvelopeRun run;
    [[gnu::always_inline]] uint32_t Next(uint32_t i) {
        if constexpr (kForm == EnvelopeForm::kSteady) {
            return run.counter;
        } else if constexpr (kForm == EnvelopeForm::kLinear) {
            run.counter += run.inc;
            return (run.counter >> 20) + run.level;
        } else {
            return attenuation[i];
        }
    }
};

// Runs the envelope over the stretch, the counter advancing before each sample, and says how the phase
// loop takes the attenuation (envelopeRun holds what it needs); only the buffer form fills the buffer.
EnvelopeForm RunEnvelope(Ym2612Operator& op, const uint8_t* slotRegs, uint32_t n) {
    const uint32_t ks = op.KeyScale;
    const uint32_t attackInc = Ym2612AttackIncrements[std::min<uint32_t>(2 * (slotRegs[0x50] & 31) + ks, 63)];
    const uint32_t decayInc = Ym2612DecayIncrements[std::min<uint32_t>(2 * (slotRegs[0x60] & 31) + ks, 63)];
    const uint32_t sustainInc = Ym2612DecayIncrements[std::min<uint32_t>(2 * (slotRegs[0x70] & 31) + ks, 63)];
    const uint32_t releaseInc = Ym2612DecayIncrements[std::min<uint32_t>(4 * (slotRegs[0x80] & 15) + ks, 63)];
    uint32_t sl = slotRegs[0x80] >> 4;
    if (sl == 15) sl = 31;
    const uint32_t sustainLevel = sl << 27;
    const uint32_t tl = slotRegs[0x40] & 0x7F;
    const uint32_t totalLevel = tl * 32 + (tl >> 2);

    uint32_t counter = op.EnvelopeCounter;
    uint8_t state = op.EnvelopeState;
    const bool steady = (state == kYm2612Decay && decayInc == 0 && counter < sustainLevel) ||
                        (state == kYm2612Sustain && sustainInc == 0) ||
                        (state == kYm2612Release && releaseInc == 0);
    if (steady) {
        envelopeRun = {(counter >> 20) + totalLevel, 0, 0};
        return EnvelopeForm::kSteady;
    }
    uint32_t i = 0;
    // Each state runs in a tight loop until it ends; the sample at which it ends is produced by the next.
    // The samples that a state still lasts are counted first, so the loops need no test of their own:
    // an increment steps at most (limit - counter) / increment times before it passes the limit.
    const auto stepsBelow = [&](uint64_t limit, uint32_t inc) -> uint32_t {
        if (counter > limit) return 0;
        const uint64_t steps = inc == 0 ? n : (limit - counter) / inc;
        return static_cast<uint32_t>(std::min<uint64_t>(steps, n - i));
    };
    // A decay, sustain or release that lasts the whole stretch runs in the phase loop's pass.
    const uint32_t linearInc = state == kYm2612Decay     ? decayInc
                               : state == kYm2612Sustain ? sustainInc
                                                         : releaseInc;
    const uint32_t linearSteps = state == kYm2612Decay
                                     ? (sustainLevel == 0 ? 0 : stepsBelow(sustainLevel - 1, decayInc))
                                     : stepsBelow(0xFFFFFFFF, linearInc);
    if ((state == kYm2612Decay || state == kYm2612Sustain || state == kYm2612Release) && linearSteps == n) {
        envelopeRun = {counter, linearInc, totalLevel};
        op.EnvelopeCounter = counter + n * linearInc;
        return EnvelopeForm::kLinear;
    }
    while (i < n) {
        if (state == kYm2612Attack) {
            if (attackInc == 0) {
                state = kYm2612Sustain;
                counter = 0xFFFFFFFF;
                break;
            }
            // Until the counter would carry past the top: then the attack is complete.
            for (uint32_t k = stepsBelow(0xFFFFFFFF, attackInc); k > 0; --k, ++i) {
                counter += attackInc;
                attenuation[i] = Ym2612AttackCurve[counter >> 20] + totalLevel;
            }
            if (i < n) {
                counter = 0;
                state = kYm2612Decay;
            }
        } else if (state == kYm2612Decay) {
            // Until the counter would reach the sustain level.
            const uint32_t steps = sustainLevel == 0 ? 0 : stepsBelow(sustainLevel - 1, decayInc);
            for (uint32_t k = steps; k > 0; --k, ++i) {
                counter += decayInc;
                attenuation[i] = (counter >> 20) + totalLevel;
            }
            if (i < n) {
                counter = sustainLevel;
                state = kYm2612Sustain;
            }
        } else if (state == kYm2612Sustain || state == kYm2612Release) {
            const uint32_t inc = state == kYm2612Sustain ? sustainInc : releaseInc;
            // Until the counter would carry past the bottom of the range.
            for (uint32_t k = stepsBelow(0xFFFFFFFF, inc); k > 0; --k, ++i) {
                counter += inc;
                attenuation[i] = (counter >> 20) + totalLevel;
            }
            if (i < n) {
                counter = 0xFFFFFFFF;
                if (state == kYm2612Release) state = kYm2612Finished;
                break;
            }
        } else {
            break;
        }
    }
    std::fill(attenuation + i, attenuation + n, kSilent); // silent for the rest of the stretch
    op.EnvelopeCounter = counter;
    op.EnvelopeState = state;
    return EnvelopeForm::kBuffer;
}

template <bool kAdd, bool kModulated, EnvelopeForm kForm>
void RunPhase(Ym2612Operator& op, const int32_t* mod, int32_t* out, uint32_t n) {
    const int32_t* amp = Ym2612AttenuationTable;
    Attenuations<kForm> envelope{envelopeRun};
    uint32_t phase = op.Phase;
    const uint32_t inc = op.PhaseIncrement;
    uint32_t i = 0;
#if defined(__SSE2__)
    // Four samples at a time: the four phases (and their modulation) in one vector, the sine positions
    // taken out of it lane by lane for the table lookups. Each sample reads its modulation before its
    // output is stored, as one at a time does, so the modulating buffer may be the output buffer.
    {
        const __m128i step4 = _mm_set1_epi32(static_cast<int>(inc * 4));
        const __m128i positionMask = _mm_set1_epi32(0x7FF);
        __m128i phases = _mm_setr_epi32(static_cast<int>(phase), static_cast<int>(phase + inc),
                                        static_cast<int>(phase + 2 * inc), static_cast<int>(phase + 3 * inc));
        for (; i + 4 <= n; i += 4) {
            __m128i p = phases;
            if constexpr (kModulated)
                p = _mm_add_epi32(
                    p, _mm_slli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mod + i)), 1));
            const __m128i position = _mm_and_si128(_mm_srli_epi32(p, 16), positionMask);
            const auto sample = [&](unsigned at, uint32_t j) {
                const int32_t s = amp[Ym2612SineTable[at] + envelope.Next(j)];
                if constexpr (kAdd)
                    out[j] += s;
                else
                    out[j] = s;
            };
            sample(static_cast<unsigned>(_mm_cvtsi128_si32(position)), i);
            sample(static_cast<unsigned>(_mm_extract_epi16(position, 2)), i + 1);
            sample(static_cast<unsigned>(_mm_extract_epi16(position, 4)), i + 2);
            sample(static_cast<unsigned>(_mm_extract_epi16(position, 6)), i + 3);
            phases = _mm_add_epi32(phases, step4);
        }
        phase += i * inc;
    }
#endif
    for (; i < n; ++i) {
        uint32_t p = phase;
        if constexpr (kModulated) p += static_cast<uint32_t>(mod[i]) << 1;
        const int32_t s = amp[Ym2612SineTable[(p >> 16) & 0x7FF] + envelope.Next(i)];
        phase += inc;
        if constexpr (kAdd)
            out[i] += s;
        else
            out[i] = s;
    }
    op.Phase = phase;
}

// S1 modulated by the mean of its last two outputs.
template <bool kAdd, EnvelopeForm kForm>
void RunFeedback(Ym2612Operator& op, int32_t* history, int fb, int32_t* out, uint32_t n) {
    const int32_t* amp = Ym2612AttenuationTable;
    Attenuations<kForm> envelope{envelopeRun};
    uint32_t phase = op.Phase;
    const uint32_t inc = op.PhaseIncrement;
    int32_t h0 = history[0], h1 = history[1];
    const int shift = 9 - fb;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t m = (h0 + h1) >> shift;
        const uint32_t p = phase + (static_cast<uint32_t>(m) << 1);
        const int32_t s = amp[Ym2612SineTable[(p >> 16) & 0x7FF] + envelope.Next(i)];
        phase += inc;
        h1 = h0;
        h0 = s;
        if constexpr (kAdd)
            out[i] += s;
        else
            out[i] = s;
    }
    op.Phase = phase;
    history[0] = h0;
    history[1] = h1;
}

template <EnvelopeForm kForm>
void RunPhaseOf(Ym2612Operator& op, const int32_t* mod, int32_t* out, bool add, uint32_t n) {
    if (mod)
        add ? RunPhase<true, true, kForm>(op, mod, out, n) : RunPhase<false, true, kForm>(op, mod, out, n);
    else
        add ? RunPhase<true, false, kForm>(op, nullptr, out, n)
            : RunPhase<false, false, kForm>(op, nullptr, out, n);
}

template <EnvelopeForm kForm>
void RunFeedbackOf(Ym2612Operator& op, int32_t* history, int fb, int32_t* out, bool add, uint32_t n) {
    add ? RunFeedback<true, kForm>(op, history, fb, out, n)
        : RunFeedback<false, kForm>(op, history, fb, out, n);
}

enum class Into { Write, Add };

// Renders one operator of a channel over the stretch, into out or added to it, phase-modulated by mod
// unless it is null. S1 takes its own feedback instead.
void RenderOperator(int ch, int slot, const int32_t* mod, int32_t* out, Into into, uint32_t n) {
    Ym2612Operator& op = Ym2612Operators[ch * 4 + slot];
    const uint8_t* regs = ChannelImage(ch);
    if (op.EnvelopeState == kYm2612Finished) op.EnvelopeState = kYm2612Off;
    if (op.EnvelopeState == kYm2612Off) {
        if (into == Into::Write) std::fill(out, out + n, 0);
        return;
    }
    const EnvelopeForm form = RunEnvelope(op, regs + kSlotOffset[slot], n);
    const bool add = into == Into::Add;
    if (slot == 0) {
        int32_t* history = Ym2612FeedbackHistory[ch];
        const int fb = (regs[0xB0] >> 3) & 7;
        if (fb == 0) {
            history[0] = history[1] = 0;
        } else {
            switch (form) {
            case EnvelopeForm::kSteady:
                RunFeedbackOf<EnvelopeForm::kSteady>(op, history, fb, out, add, n);
                break;
            case EnvelopeForm::kLinear:
                RunFeedbackOf<EnvelopeForm::kLinear>(op, history, fb, out, add, n);
                break;
            case EnvelopeForm::kBuffer:
                RunFeedbackOf<EnvelopeForm::kBuffer>(op, history, fb, out, add, n);
                break;
            }
            return;
        }
    }
    switch (form) {
    case EnvelopeForm::kSteady: RunPhaseOf<EnvelopeForm::kSteady>(op, mod, out, add, n); break;
    case EnvelopeForm::kLinear: RunPhaseOf<EnvelopeForm::kLinear>(op, mod, out, add, n); break;
    case EnvelopeForm::kBuffer: RunPhaseOf<EnvelopeForm::kBuffer>(op, mod, out, add, n); break;
    }
}

// The channel's four operators by its algorithm into channelBuffer.
void RenderChannel(int ch, uint32_t n) {
    int32_t* b0 = channelBuffer;
    int32_t* b1 = modulatorBuffer;
    constexpr Into W = Into::Write, A = Into::Add;
    switch (ChannelImage(ch)[0xB0] & 7) {
    case 0: // S4(S3(S2(S1)))
        RenderOperator(ch, 0, nullptr, b0, W, n);
        RenderOperator(ch, 1, b0, b0, W, n);
        RenderOperator(ch, 2, b0, b0, W, n);
        RenderOperator(ch, 3, b0, b0, W, n);
        break;
    case 1: // S4(S3(S1 + S2))
        RenderOperator(ch, 0, nullptr, b0, W, n);
        RenderOperator(ch, 1, nullptr, b0, A, n);
        RenderOperator(ch, 2, b0, b0, W, n);
        RenderOperator(ch, 3, b0, b0, W, n);
        break;
    case 2: // S4(S1 + S3(S2))
        RenderOperator(ch, 0, nullptr, b0, W, n);
        RenderOperator(ch, 1, nullptr, b1, W, n);
        RenderOperator(ch, 2, b1, b0, A, n);
        RenderOperator(ch, 3, b0, b0, W, n);
        break;
    case 3: // S4(S2(S1) + S3)
        RenderOperator(ch, 0, nullptr, b0, W, n);
        RenderOperator(ch, 1, b0, b0, W, n);
        RenderOperator(ch, 2, nullptr, b0, A, n);
        RenderOperator(ch, 3, b0, b0, W, n);
        break;
    case 4: // S2(S1) + S4(S3)
        RenderOperator(ch, 0, nullptr, b0, W, n);
        RenderOperator(ch, 1, b0, b0, W, n);
        RenderOperator(ch, 2, nullptr, b1, W, n);
        RenderOperator(ch, 3, b1, b0, A, n);
        break;
    case 5: // S2(S1) + S3(S1) + S4(S1)
        RenderOperator(ch, 0, nullptr, b1, W, n);
        RenderOperator(ch, 1, b1, b0, W, n);
        RenderOperator(ch, 2, b1, b0, A, n);
        RenderOperator(ch, 3, b1, b0, A, n);
        break;
    case 6: // S2(S1) + S3 + S4
        RenderOperator(ch, 0, nullptr, b0, W, n);
        RenderOperator(ch, 1, b0, b0, W, n);
        RenderOperator(ch, 2, nullptr, b0, A, n);
        RenderOperator(ch, 3, nullptr, b0, A, n);
        break;
    default: // S1 + S2 + S3 + S4
        RenderOperator(ch, 0, nullptr, b0, W, n);
        RenderOperator(ch, 1, nullptr, b0, A, n);
        RenderOperator(ch, 2, nullptr, b0, A, n);
        RenderOperator(ch, 3, nullptr, b0, A, n);
        break;
    }
}

// A channel whose four operators have all ended gives nothing, so it costs nothing: its operators only
// take the step from finished to off that rendering would have taken.
bool ChannelSilent(int ch) {
    Ym2612Operator* ops = &Ym2612Operators[ch * 4];
    for (int slot = 0; slot < 4; ++slot)
        if (ops[slot].EnvelopeState != kYm2612Off && ops[slot].EnvelopeState != kYm2612Finished) return false;
    for (int slot = 0; slot < 4; ++slot)
        ops[slot].EnvelopeState = kYm2612Off;
    return true;
}

// The stretch's left and right sums of the channels mixed so far. Each channel's sample is added with
// the limit of SoundMixAdd, so that the sums are what adding the channels one by one into the cleared
// 16-bit samples gives; they are stored into SoundMixBuffer once, after the last channel. Padded for
// the eight samples that a step takes.
int16_t mixLeft[kSoundMixPairs + 7];
int16_t mixRight[kSoundMixPairs + 7];

// A channel's sample limited to +-0x0FFFFFFF and shifted is the shifted sample limited to the shifted
// bounds, which lie inside 16 bits; so the channel is added in 16 bits, eight samples at a time, with
// a saturating addition that the lower bound of -0x7FFF then completes to SoundMixAdd's limit.
void AddChannelTo(int16_t* sums, int shift, uint32_t n) {
    const int32_t low = -0x0FFFFFFF >> shift, high = 0x0FFFFFFF >> shift;
#if defined(__SSE2__)
    const __m128i lowest = _mm_set1_epi16(static_cast<int16_t>(low));
    const __m128i highest = _mm_set1_epi16(static_cast<int16_t>(high));
    const __m128i floor = _mm_set1_epi16(-0x7FFF);
    const __m128i count = _mm_cvtsi32_si128(shift);
    for (uint32_t i = 0; i < n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(channelBuffer + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(channelBuffer + i + 4));
        __m128i v = _mm_packs_epi32(_mm_sra_epi32(a, count), _mm_sra_epi32(b, count));
        v = _mm_min_epi16(_mm_max_epi16(v, lowest), highest);
        __m128i* at = reinterpret_cast<__m128i*>(sums + i);
        _mm_storeu_si128(at, _mm_max_epi16(_mm_adds_epi16(_mm_loadu_si128(at), v), floor));
    }
#else
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t v = std::clamp(channelBuffer[i] >> shift, low, high);
        sums[i] = static_cast<int16_t>(std::clamp(sums[i] + v, -0x7FFF, 0x7FFF));
    }
#endif
}

// The sums into the stretch's pairs of SoundMixBuffer, left and right interleaved.
void StoreSums(int16_t* mix, uint32_t n) {
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixLeft + i));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixRight + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mix + 2 * i), _mm_unpacklo_epi16(left, right));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mix + 2 * i + 8), _mm_unpackhi_epi16(left, right));
    }
#endif
    for (; i < n; ++i) {
        mix[2 * i] = mixLeft[i];
        mix[2 * i + 1] = mixRight[i];
    }
}

void MixChannel(uint8_t pan, uint32_t n) {
    const int shift = (SoundOverdrive & 1) ? 14 : 15;
    if (pan & 0x80) AddChannelTo(mixLeft, shift, n);
    if (pan & 0x40) AddChannelTo(mixRight, shift, n);
}
} // namespace

void Ym2612Render() {
    const uint32_t start = static_cast<uint32_t>(std::clamp(Ym2612SamplesDone, 0, kSoundMixPairs));
    const uint32_t n = std::min<uint32_t>(Ym2612StretchLength, kSoundMixPairs - start);
    int16_t* mix = SoundMixBuffer + start * 2;
    if (!Ym2612AttenuationTable || n == 0) { // no complete table set: silence
        std::fill(mix, mix + n * 2, int16_t{0});
        return;
    }
    for (int ch = 0; ch < 6; ++ch)
        UpdateChannelSteps(ch);
    std::fill(mixLeft, mixLeft + n, int16_t{0});
    std::fill(mixRight, mixRight + n, int16_t{0});
    for (int ch = 0; ch < 6; ++ch) {
        const uint8_t pan = ChannelImage(ch)[0xB4] & 0xC0;
        if (pan == 0 || (ch == 5 && (Ym2612Registers[0x2B] & 0x80))) continue;
        if (ChannelSilent(ch)) continue;
        RenderChannel(ch, n);
        MixChannel(pan, n);
    }
    StoreSums(mix, n);
}

void Ym2612CatchUp() {
    const uint32_t n = SoundStretchTo(Ym2612LineSamples, Ym2612SamplesDone);
    if (n == 0) return;
    Ym2612StretchLength = n;
    Ym2612Render();
    Ym2612SamplesDone += static_cast<int32_t>(n);
}

void Ym2612KeyOnOff(uint8_t value) {
    Ym2612CatchUp();
    const int select = value & 7;
    if (select == 3 || select == 7) return;
    const int ch = (select & 4) ? 3 + (select & 3) : select;
    for (int slot = 0; slot < 4; ++slot) {
        Ym2612Operator& op = Ym2612Operators[ch * 4 + slot];
        const uint8_t state = op.EnvelopeState;
        if (value & (0x10 << slot)) {
            if (state == kYm2612Off || state == kYm2612Release || state == kYm2612Finished) {
                // The attack resumes from the attenuation the operator has reached.
                op.EnvelopeCounter = Ym2612AttackInverse[op.EnvelopeCounter >> 20];
                op.Phase = 0;
                if (slot == 0) Ym2612FeedbackHistory[ch][0] = Ym2612FeedbackHistory[ch][1] = 0;
                op.EnvelopeState = kYm2612Attack;
            }
        } else if (state == kYm2612Attack) {
            op.EnvelopeCounter = Ym2612AttackCurve[op.EnvelopeCounter >> 20] << 20;
            op.EnvelopeState = kYm2612Release;
        } else if (state == kYm2612Decay || state == kYm2612Sustain) {
            op.EnvelopeState = kYm2612Release;
        }
    }
}

void Ym2612ApplyKeyRegister() {
    Ym2612KeyOnOff(Ym2612Registers[0x28]);
}

void Ym2612FinishDac() {
    Ym2612DacStreamRecord& dac = Ym2612DacStream;
    const uint8_t pan = Ym2612PortState.DacPan;
    if (pan & 0xC0) {
        const uint32_t n = std::min<uint32_t>(Ym2612FrameSamples, kSoundMixPairs);
        if (dac.WritePosition < n) std::fill(dac.Bytes + dac.WritePosition, dac.Bytes + n, dac.LastByte);
        const int shift = (SoundOverdrive & 1) ? 15 : 16;
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t v = ((int32_t{dac.Bytes[i]} - 128) * (1 << 22)) >> shift;
            if (pan & 0x80) SoundMixAdd(SoundMixBuffer[2 * i], v);
            if (pan & 0x40) SoundMixAdd(SoundMixBuffer[2 * i + 1], v);
        }
    }
    dac.WritePosition = 0;
    Ym2612PortState.DacPan = 0;
}

void Ym2612Reset() {
    for (int part = 0; part < 2; ++part) {
        uint8_t* image = Ym2612Registers + part * 256;
        std::memset(image, 0, 0xB8);
        image[0xB4] = image[0xB5] = image[0xB6] = 0xC0;
    }
    for (Ym2612Operator& op : Ym2612Operators)
        op = {0xFFFFFFFF, kYm2612Off, 0, 0, 0};
    std::memset(Ym2612FeedbackHistory, 0, sizeof Ym2612FeedbackHistory);
    std::memset(Ym2612DacStream.Bytes, 0, sizeof Ym2612DacStream.Bytes);
    Ym2612DacStream.LastByte = 0x80;
    Ym2612DacStream.WritePosition = 0;
}
