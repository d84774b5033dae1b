// The YM2413's synthesis: envelopes, operators with feedback and vibrato, melody channels and the five
// rhythm voices, rendered by stretches into SoundMixBuffer (mono: both sides get the same sum).
#include <algorithm>

#include "common/shared_state.h"
#include "sound/sound_mix.h"
#include "sound/ym2413.h"

int32_t Ym2413SamplesDone = 0;
uint32_t Ym2413ChangedChannels = 0x1FF;
uint32_t Ym2413ChangedFnumbers = 0;
uint32_t Ym2413StretchLength = 0;

namespace {

constexpr uint32_t kSilentLevel = 255 + 127;

// Per stretch: the levels an operator's envelope gives each sample, and the modulator's output.
uint16_t OperatorLevels[kSoundMixPairs];
int32_t WorkBuffer[kSoundMixPairs];

struct ChannelPitch {
    uint32_t fnum;  // 9 bits
    uint32_t block; // 0-7
    uint8_t blockKey;
};

ChannelPitch PitchOf(int channel) {
    const uint8_t hi = Ym2413Registers.BlockKey[channel];
    return {static_cast<uint32_t>((hi & 1) << 8 | Ym2413Registers.FnumLow[channel]),
            static_cast<uint32_t>((hi >> 1) & 7), hi};
}

inline __attribute__((always_inline)) uint32_t
PhaseIncrement(const ChannelPitch& pitch, const Ym2413OperatorParameters& p, uint8_t vibratoPosition) {
    uint32_t x = (static_cast<uint32_t>(pitch.blockKey) << 8 | (pitch.fnum & 0xFF)) << 1;
    if (p.Vibrato) x += static_cast<uint32_t>(Ym2413PmTable[pitch.fnum >> 6][vibratoPosition & 7]);
    const uint32_t index = x & 0x3FF, block = (x >> 10) & 7;
    uint32_t v = Ym2413FnumSteps[index];
    v = p.Multiple == 0 ? v >> 1 : v * Ym2413Registers.Multipliers[p.Multiple];
    return v >> (7 - block);
}

uint32_t ScaledRate(uint32_t rate, uint32_t keyScale) {
    return rate == 0 ? 0 : std::min<uint32_t>(63, 4 * rate + keyScale);
}

// What an operator's registers and instrument give it for a stretch, kept until its channel changes
// (Ym2413ChangedChannels, Ym2413ChangedFnumbers): the envelope steps, the sustain threshold and total
// level, and the phase increments by vibrato position, each computed when first needed.
struct OperatorSetup {
    uint32_t attackStep, decayStep, sustainStep, releaseStep; // the release as a carrier or voice has it
    uint32_t threshold, total;
    const uint32_t* wave; // waveform 0 or 1
    bool tremolo, vibrato;
    uint32_t known; // bit v: increment[v] holds the increment at vibrato position v
    uint32_t increment[8];
};
OperatorSetup Setups[9][2];
// Bit 2 channel + slot: that operator has vibrato, so its increment at the start of a stretch follows
// the vibrato position; every other operator keeps the one its setup gave it.
uint32_t VibratoOperators = 0;

// The total level: the base level with the key-scale level, limited to 127.
uint32_t TotalLevel(const Ym2413OperatorParameters& p, const ChannelPitch& pitch) {
    uint32_t total = p.BaseLevel;
    if (p.KeyScaleLevel) total += Ym2413KslTable[pitch.block][pitch.fnum >> 5] >> (3 - p.KeyScaleLevel);
    return std::min<uint32_t>(total, 127);
}

// The increments start over from the one at the stretch's vibrato position; the operator's increment
// for the stretch.
uint32_t RestartIncrements(OperatorSetup& s, const ChannelPitch& pitch, const Ym2413OperatorParameters& p,
                           uint32_t position) {
    if (!s.vibrato) position = 0;
    s.known = 1u << position;
    return s.increment[position] = PhaseIncrement(pitch, p, static_cast<uint8_t>(position));
}

// After a write of F-number bits 7-0 alone: of the setup only the total level and the increments
// depend on them.
uint32_t PrepareFnumber(int channel, int slot, uint32_t position) {
    OperatorSetup& s = Setups[channel][slot];
    const Ym2413OperatorParameters& p = Ym2413Voices[channel].Operator[slot];
    const ChannelPitch pitch = PitchOf(channel);
    s.total = TotalLevel(p, pitch);
    return RestartIncrements(s, pitch, p, position);
}

// The whole setup, from the channel's registers and the operator's instrument parameters.
uint32_t PrepareOperator(int channel, int slot, uint32_t position) {
    OperatorSetup& s = Setups[channel][slot];
    const Ym2413OperatorParameters& p = Ym2413Voices[channel].Operator[slot];
    const ChannelPitch pitch = PitchOf(channel);
    const uint32_t keyScale = Ym2413RateKeyScale[(p.KeyScaleRate ? 16 : 0) + (pitch.blockKey & 0x0F)];
    s.attackStep = Ym2413AttackIncrements[ScaledRate(p.AttackRate, keyScale)];
    s.decayStep = Ym2413DecayIncrements[ScaledRate(p.DecayRate, keyScale)];
    s.sustainStep = Ym2413DecayIncrements[p.Sustained ? 0 : ScaledRate(p.ReleaseRate, keyScale)];
    const uint32_t release = (pitch.blockKey & 0x20) ? ScaledRate(5, keyScale)
                             : p.Sustained           ? ScaledRate(p.ReleaseRate, keyScale)
                                                     : ScaledRate(7, keyScale);
    s.releaseStep = Ym2413DecayIncrements[release];
    s.threshold = static_cast<uint32_t>(p.SustainLevel * 8) << 22;
    s.total = TotalLevel(p, pitch);
    s.wave = Ym2413SineTable + (p.HalfSine ? 1024 : 0);
    s.tremolo = p.Tremolo;
    s.vibrato = p.Vibrato;
    const uint32_t bit = 1u << (2 * channel + slot);
    VibratoOperators = s.vibrato ? VibratoOperators | bit : VibratoOperators & ~bit;
    return RestartIncrements(s, pitch, p, position);
}

__attribute__((noinline)) void ComputeIncrement(OperatorSetup& s, uint32_t position) {
    const int index = static_cast<int>(&s - &Setups[0][0]);
    const int channel = index >> 1, slot = index & 1;
    s.increment[position] = PhaseIncrement(PitchOf(channel), Ym2413Voices[channel].Operator[slot],
                                           static_cast<uint8_t>(position));
    s.known |= 1u << position;
}

// The increment at a vibrato position; without vibrato every position shares entry 0.
inline uint32_t IncrementAt(OperatorSetup& s, uint32_t position) {
    if (!s.vibrato) position = 0;
    if (!(s.known >> position & 1)) ComputeIncrement(s, position);
    return s.increment[position];
}

// The attenuation written for a silent sample: with any total level it lies past the audible levels
// (16 x 176 = 2816 is the first silent pair), so it reads zero as the silent level 255 + 127 does.
constexpr uint16_t kSilentAttenuation = 255;

void Fill(uint16_t* out, uint32_t from, uint32_t n, uint16_t value) {
    for (uint32_t i = from; i < n; ++i)
        out[i] = value;
}

// The working LFOs n samples past the saved state, as n steps of the per-sample rules: every operator
// runs them from the saved state, so the stretch ends with them here.
void AdvanceLfos(uint32_t n) {
    Ym2413LfoRecord& lfo = Ym2413LfoWorking;
    const uint64_t tremolo = uint64_t{Ym2413LfoSaved.TremoloPhase} + uint64_t{Ym2413AmStep} * n;
    lfo.TremoloPhase = static_cast<uint32_t>(tremolo);
    uint32_t tremoloPosition = Ym2413LfoSaved.TremoloPosition + static_cast<uint32_t>(tremolo >> 32);
    if (tremoloPosition >= 210) tremoloPosition %= 210;
    lfo.TremoloPosition = static_cast<uint8_t>(tremoloPosition);
    const uint64_t vibrato = uint64_t{Ym2413LfoSaved.VibratoPhase} + uint64_t{Ym2413PmStep} * n;
    lfo.VibratoPhase = static_cast<uint32_t>(vibrato);
    lfo.VibratoPosition = static_cast<uint8_t>((Ym2413LfoSaved.VibratoPosition + (vibrato >> 32)) & 7);
}

// The samples of the stretch before the vibrato's first position change: that change falls on sample
// VibratoSteady (none in the stretch when VibratoSteady >= its length).
uint32_t VibratoSteady = 0;

// Advances the counter sample by sample from i, writing each sample's attenuation (through the attack
// curve in the attack) plus total, until it reaches limit; the sample that reached it (n when none did).
template <bool kAttack>
uint32_t StepUntil(uint16_t* out, uint32_t i, uint32_t n, uint32_t& c, uint32_t step, uint32_t limit,
                   uint32_t total, bool& audible) {
    for (; i < n; ++i) {
        c += step;
        if (c >= limit) return i;
        out[i] = static_cast<uint16_t>((kAttack ? Ym2413AttackCurve[c >> 22] >> 22 : c >> 22) + total);
        audible = true;
    }
    return n;
}

// Runs the operator's envelope over n samples into OperatorLevels (0.375 dB steps, total level and
// tremolo included). melodyModulator: the release rate is 0. The counter advances before each sample
// is produced; a state that ends on a sample hands the same sample to the next state. False when every
// sample is silent.
__attribute__((noinline)) bool RunEnvelopeSteps(Ym2413Operator& op, const OperatorSetup& s,
                                                bool melodyModulator, uint32_t n) {
    const uint32_t threshold = s.threshold;
    const uint32_t total = s.total;
    uint16_t* out = OperatorLevels;
    uint32_t& c = op.EnvelopeCounter;
    bool audible = false;
    uint32_t i = 0;
    while (i < n) {
        switch (op.EnvelopeState) {
        case kYm2413Damp: {
            const uint32_t step = Ym2413DecayIncrements[52];
            i = StepUntil<false>(out, i, n, c, step, kYm2413EnvelopeBottom, total, audible);
            if (i == n) break;
            op.EnvelopeState = kYm2413Attack;
            c = 0;
            op.Phase = 0;
            break;
        }
        case kYm2413Attack: {
            const uint32_t step = s.attackStep;
            if (step == 0) {
                c = kYm2413EnvelopeBottom;
                Fill(out, i, n, static_cast<uint16_t>(kSilentAttenuation + total));
                i = n;
                break;
            }
            i = StepUntil<true>(out, i, n, c, step, kYm2413EnvelopeBottom, total, audible);
            if (i == n) break;
            op.EnvelopeState = kYm2413Decay;
            c = 0;
            break;
        }
        case kYm2413Decay: {
            const uint32_t step = s.decayStep;
            i = StepUntil<false>(out, i, n, c, step, threshold, total, audible);
            if (i == n) break;
            op.EnvelopeState = kYm2413Sustain;
            c = threshold;
            break;
        }
        case kYm2413Sustain: {
            const uint32_t step = s.sustainStep;
            if (step == 0 && c < kYm2413EnvelopeBottom) {
                Fill(out, i, n, static_cast<uint16_t>((c >> 22) + total));
                audible = true;
                i = n;
                break;
            }
            i = StepUntil<false>(out, i, n, c, step, kYm2413EnvelopeBottom, total, audible);
            if (i == n) break;
            c = kYm2413EnvelopeBottom;
            Fill(out, i, n, static_cast<uint16_t>(kSilentAttenuation + total));
            i = n;
            break;
        }
        case kYm2413Release: {
            const uint32_t step = melodyModulator ? Ym2413DecayIncrements[0] : s.releaseStep;
            i = StepUntil<false>(out, i, n, c, step, kYm2413EnvelopeBottom, total, audible);
            if (i == n) break;
            c = kYm2413EnvelopeBottom;
            op.EnvelopeState = kYm2413Off;
            Fill(out, i, n, static_cast<uint16_t>(kSilentAttenuation + total));
            i = n;
            break;
        }
        default:
            Fill(out, i, n, static_cast<uint16_t>(kSilentAttenuation + total));
            i = n;
            break;
        }
    }

    // The tremolo, which every operator runs from the saved state (the total level is in already).
    if (!s.tremolo) return audible;
    uint32_t tremoloPhase = Ym2413LfoSaved.TremoloPhase;
    uint8_t tremoloPosition = Ym2413LfoSaved.TremoloPosition;
    for (uint32_t k = 0; k < n; ++k) {
        out[k] = static_cast<uint16_t>(out[k] + (Ym2413AmTable[tremoloPosition] >> 1));
        const uint32_t before = tremoloPhase;
        tremoloPhase += Ym2413AmStep;
        if (tremoloPhase < before) tremoloPosition = tremoloPosition >= 209 ? 0 : tremoloPosition + 1;
    }
    return audible;
}

// A held note (sustained at a zero rate, no tremolo) takes one level throughout without the steps.
inline bool RunEnvelope(Ym2413Operator& op, const OperatorSetup& s, bool melodyModulator, uint32_t n) {
    const uint32_t c = op.EnvelopeCounter;
    if (op.EnvelopeState == kYm2413Sustain && s.sustainStep == 0 && c < kYm2413EnvelopeBottom && !s.tremolo) {
        Fill(OperatorLevels, 0, n, static_cast<uint16_t>((c >> 22) + s.total));
        return true;
    }
    return RunEnvelopeSteps(op, s, melodyModulator, n);
}

inline int32_t Sample(uint32_t waveEntry, uint32_t level) {
    return Ym2413AttenuationTable[waveEntry + 32 * level];
}

enum class Modulation { Carrier, Feedback, None };

// The per-sample loop of a melody operator: vibrato steps (with the increment recomputed at each
// vibrato position change), the waveform entry offset by the modulation, the level's amplitude. The
// samples before the stretch's first vibrato position change, and all of them for an operator without
// vibrato (whose increment no change alters), run without the vibrato steps.
// kMix: each output sample is added into the mix pairs at mix (shifted left by shift, limited to the
// 16-bit range, both sides the same) instead of being stored in out.
template <Modulation kMode, bool kMix>
void OperatorLoop(Ym2413Operator& op, OperatorSetup& setup, const int32_t* in, int32_t* out, int16_t* mix,
                  int shift, uint32_t n, int32_t* h, int feedback) {
    const uint32_t* wave = setup.wave;
    uint32_t phase = op.Phase, increment = op.PhaseIncrement;
    int32_t h0 = 0, h1 = 0;
    if constexpr (kMode == Modulation::Feedback) {
        h0 = h[0];
        h1 = h[1];
    }
    auto sample = [&](uint32_t i) {
        int32_t m = 0;
        if constexpr (kMode == Modulation::Carrier) m = 2 * in[i];
        if constexpr (kMode == Modulation::Feedback) m = (h0 + h1) >> (8 - feedback);
        const int32_t s = Sample(wave[((phase >> 16) + static_cast<uint32_t>(m)) & 0x3FF], OperatorLevels[i]);
        if constexpr (kMode == Modulation::Feedback) {
            h1 = h0;
            h0 = s;
        }
        if constexpr (kMix) {
            const int32_t sum = std::clamp(mix[2 * i] + s * (1 << shift), -0x7FFF, 0x7FFF);
            mix[2 * i] = mix[2 * i + 1] = static_cast<int16_t>(sum);
        } else {
            out[i] = s;
        }
        phase += increment;
    };
    const uint32_t steady = setup.vibrato ? std::min(VibratoSteady, n) : n;
    uint32_t i = 0;
    for (; i < steady; ++i)
        sample(i);
    if (i < n) {
        const uint32_t pmStep = Ym2413PmStep;
        uint32_t vibratoPhase = Ym2413LfoSaved.VibratoPhase + pmStep * steady;
        uint8_t vibratoPosition = Ym2413LfoSaved.VibratoPosition;
        for (; i < n; ++i) {
            const uint32_t before = vibratoPhase;
            vibratoPhase += pmStep;
            if (vibratoPhase < before) {
                increment = IncrementAt(setup, vibratoPosition);
                vibratoPosition = static_cast<uint8_t>((vibratoPosition + 1) & 7);
            }
            sample(i);
        }
    }
    if constexpr (kMode == Modulation::Feedback) {
        h[0] = h0;
        h[1] = h1;
    }
    op.Phase = phase;
    op.PhaseIncrement = increment;
}

// The phase and the vibrato of an operator silent for the whole stretch across vibrato position
// changes: the same steps as the per-sample loop, a run of samples between two changes at a time.
__attribute__((noinline)) void AdvanceSilentAcrossVibrato(Ym2413Operator& op, OperatorSetup& setup,
                                                          uint32_t n) {
    uint64_t vibratoPhase = Ym2413LfoSaved.VibratoPhase;
    uint8_t vibratoPosition = Ym2413LfoSaved.VibratoPosition;
    uint32_t phase = op.Phase, increment = op.PhaseIncrement;
    const uint64_t pmStep = Ym2413PmStep;
    constexpr uint64_t kWrap = uint64_t{1} << 32;
    uint32_t left = n;
    while (left > 0) {
        // The run ends with the sample whose vibrato step carries past 2^32.
        const uint64_t run = pmStep == 0 ? uint64_t{left} + 1 : (kWrap - vibratoPhase + pmStep - 1) / pmStep;
        if (run > left) {
            phase += increment * left;
            vibratoPhase = (vibratoPhase + pmStep * left) & (kWrap - 1);
            break;
        }
        const uint32_t k = static_cast<uint32_t>(run);
        phase += increment * (k - 1);
        vibratoPhase = vibratoPhase + pmStep * k - kWrap;
        increment = IncrementAt(setup, vibratoPosition);
        vibratoPosition = static_cast<uint8_t>((vibratoPosition + 1) & 7);
        phase += increment;
        left -= k;
    }
    op.Phase = phase;
    op.PhaseIncrement = increment;
}

// The phase of an operator silent for the whole stretch. Without vibrato, or with no vibrato position
// change in the stretch, the increment holds throughout.
inline void AdvanceSilent(Ym2413Operator& op, OperatorSetup& setup, uint32_t n) {
    if (VibratoSteady >= n || !setup.vibrato)
        op.Phase += op.PhaseIncrement * n;
    else
        AdvanceSilentAcrossVibrato(op, setup, n);
}

// A melody channel's modulator over n samples into WorkBuffer, with feedback from its own last two
// outputs. False when it was silent throughout (WorkBuffer then holds nothing of use).
bool RenderModulator(int channel, uint32_t n) {
    Ym2413Operator& op = Ym2413Operators[channel][0];
    Ym2413ChannelVoiceRecord& voice = Ym2413Voices[channel];
    OperatorSetup& setup = Setups[channel][0];
    bool audible = false;
    if (op.EnvelopeState != kYm2413Off) // else every sample silent, the envelope held
        audible = RunEnvelope(op, setup, true, n);
    const int feedback = voice.Feedback;
    int32_t* h = voice.FeedbackHistory;
    if (feedback == 0) h[0] = h[1] = 0;
    if (!audible) {
        AdvanceSilent(op, setup, n);
        if (feedback) {
            // The history took n zero samples.
            h[1] = n >= 2 ? 0 : h[0];
            h[0] = 0;
        }
    } else if (feedback)
        OperatorLoop<Modulation::Feedback, false>(op, setup, nullptr, WorkBuffer, nullptr, 0, n, h, feedback);
    else
        OperatorLoop<Modulation::None, false>(op, setup, nullptr, WorkBuffer, nullptr, 0, n, h, 0);
    return audible;
}

// A melody channel's carrier over n samples, phase-modulated by 2 x in[i] (in null: its modulator was
// silent), added straight into the mix pairs from d with the shift.
void RenderCarrier(int channel, const int32_t* in, int32_t d, int shift, uint32_t n) {
    Ym2413Operator& op = Ym2413Operators[channel][1];
    OperatorSetup& setup = Setups[channel][1];
    const bool audible = op.EnvelopeState != kYm2413Off && RunEnvelope(op, setup, false, n);
    int16_t* mix = SoundMixBuffer + 2 * d;
    if (!audible)
        AdvanceSilent(op, setup, n);
    else if (!in)
        OperatorLoop<Modulation::None, true>(op, setup, nullptr, nullptr, mix, shift, n, nullptr, 0);
    else
        OperatorLoop<Modulation::Carrier, true>(op, setup, in, nullptr, mix, shift, n, nullptr, 0);
}

void MixMono(int32_t d, uint32_t n, const int32_t* samples, int shift) {
    int16_t* pair = SoundMixBuffer + 2 * d;
    for (uint32_t i = 0; i < n; ++i, pair += 2) {
        const int32_t sum = std::clamp(pair[0] + samples[i] * (1 << shift), -0x7FFF, 0x7FFF);
        pair[0] = pair[1] = static_cast<int16_t>(sum);
    }
}

// A channel with both operators off: silent throughout, so only its phases run and its modulator's
// history takes n zeros. vibratoStep: the stretch holds a vibrato position change. False when the
// channel has an operator to render.
inline bool SkipOffChannel(int channel, uint32_t n, bool vibratoStep) {
    Ym2413Operator* ops = Ym2413Operators[channel];
    if ((ops[0].EnvelopeState | ops[1].EnvelopeState) != kYm2413Off) return false;
    if (vibratoStep && (VibratoOperators >> 2 * channel & 3)) {
        for (int slot = 0; slot < 2; ++slot)
            AdvanceSilent(ops[slot], Setups[channel][slot], n);
    } else {
        ops[0].Phase += ops[0].PhaseIncrement * n;
        ops[1].Phase += ops[1].PhaseIncrement * n;
    }
    Ym2413ChannelVoiceRecord& voice = Ym2413Voices[channel];
    int32_t* h = voice.FeedbackHistory;
    h[1] = n < 2 && voice.Feedback ? h[0] : 0;
    h[0] = 0;
    return true;
}

// Renders the channel and adds it into the mix pairs from d with the shift.
__attribute__((noinline)) void RenderMelody(int channel, int32_t d, int shift, uint32_t n) {
    const bool modulated = RenderModulator(channel, n);
    RenderCarrier(channel, modulated ? WorkBuffer : nullptr, d, shift, n);
}

uint32_t NoiseStep(uint32_t noise) {
    if (noise & 1) noise ^= 0x800302;
    return noise >> 1;
}

// The cymbal bits of the high hat and the top cymbal, from the two phases they share.
bool CymbalBit(uint32_t phase7, uint32_t phase8) {
    const uint32_t a = phase7 >> 16, b = phase8 >> 16;
    const uint32_t res1 = (((a >> 2) ^ (a >> 7)) | (a >> 3)) & 1;
    const uint32_t res2 = ((b >> 3) | (b >> 5)) & 1;
    return res1 | res2;
}

enum class Voice { HighHat, SnareDrum, TopCymbal };

// One of the noise and cymbal voices: its own operator's envelope and waveform, the shared phases of
// channel 7's modulator and channel 8's carrier, and the noise; from their stored values.
void RenderNoiseVoice(Voice voice, int32_t d, uint32_t n, int shift, uint32_t& phase7, uint32_t& phase8,
                      uint32_t& noise) {
    const int channel = voice == Voice::TopCymbal ? 8 : 7;
    const int slot = voice == Voice::HighHat ? 0 : 1;
    Ym2413Operator& op = Ym2413Operators[channel][slot];
    const OperatorSetup& setup = Setups[channel][slot];
    RunEnvelope(op, setup, false, n);
    const uint32_t* wave = setup.wave;
    const uint32_t step7 = Ym2413Operators[7][0].PhaseIncrement, step8 = Ym2413Operators[8][1].PhaseIncrement;
    phase7 = Ym2413Operators[7][0].Phase;
    phase8 = Ym2413Operators[8][1].Phase;
    noise = Ym2413Noise;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t index;
        switch (voice) {
        case Voice::HighHat:
            index = CymbalBit(phase7, phase8) ? 0x234 : 0xD0;
            if (noise & 1) index = (index & 0x200) ? 0x2D0 : 0x34;
            break;
        case Voice::SnareDrum:
            index = ((phase7 >> 16) & 0x100) ? 0x200 : 0x100;
            if (noise & 1) index ^= 0x100;
            break;
        default: index = CymbalBit(phase7, phase8) ? 0x300 : 0x100; break;
        }
        WorkBuffer[i] = Sample(wave[index], OperatorLevels[i]);
        phase7 += step7;
        phase8 += step8;
        if (voice != Voice::TopCymbal) noise = NoiseStep(noise);
    }
    MixMono(d, n, WorkBuffer, shift);
}

// The tom-tom: channel 8's modulator as a plain operator, without feedback or vibrato updates.
void RenderTomTom(int32_t d, uint32_t n, int shift) {
    Ym2413Operator& op = Ym2413Operators[8][0];
    const OperatorSetup& setup = Setups[8][0];
    RunEnvelope(op, setup, false, n);
    const uint32_t* wave = setup.wave;
    for (uint32_t i = 0; i < n; ++i) {
        WorkBuffer[i] = Sample(wave[(op.Phase >> 16) & 0x3FF], OperatorLevels[i]);
        op.Phase += op.PhaseIncrement;
    }
    MixMono(d, n, WorkBuffer, shift);
}

void RenderStretch(int32_t d, uint32_t n) {
    Ym2413StretchLength = n;
    std::fill_n(SoundMixBuffer + 2 * d, 2 * n, int16_t{0});
    // The channels written since the last stretch take their setups again.
    // Each operator starts the stretch with its increment at the saved vibrato position.
    const uint32_t position = Ym2413LfoSaved.VibratoPosition & 7;
    const uint32_t changed = Ym2413ChangedChannels & 0x1FF;
    uint32_t prepared = 0; // bit 2 channel + slot: the operator has its increment at the position already
    for (uint32_t left = changed; left; left &= left - 1) {
        const int ch = __builtin_ctz(left);
        prepared |= 3u << 2 * ch;
        for (int slot = 0; slot < 2; ++slot) {
            Ym2413Operators[ch][slot].PhaseIncrement = PrepareOperator(ch, slot, position);
        }
    }
    for (uint32_t left = Ym2413ChangedFnumbers & 0x1FF & ~changed; left; left &= left - 1) {
        const int ch = __builtin_ctz(left);
        prepared |= 3u << 2 * ch;
        for (int slot = 0; slot < 2; ++slot) {
            Ym2413Operators[ch][slot].PhaseIncrement = PrepareFnumber(ch, slot, position);
        }
    }
    Ym2413ChangedChannels = 0;
    Ym2413ChangedFnumbers = 0;
    for (uint32_t vibrato = VibratoOperators & ~prepared; vibrato; vibrato &= vibrato - 1) {
        const int index = __builtin_ctz(vibrato);
        Ym2413Operators[index >> 1][index & 1].PhaseIncrement =
            IncrementAt(Setups[index >> 1][index & 1], position);
    }
    const uint64_t toChange = (uint64_t{1} << 32) - Ym2413LfoSaved.VibratoPhase;
    // With the change past the stretch (the common case) no division is needed.
    const uint64_t pmStep = Ym2413PmStep;
    VibratoSteady = pmStep == 0 || toChange > pmStep * n
                        ? n
                        : static_cast<uint32_t>(std::min<uint64_t>(n, (toChange + pmStep - 1) / pmStep - 1));
    const bool vibratoStep = VibratoSteady < n;
    const int overdrive = SoundOverdrive & 1;
    const bool rhythm = Ym2413Registers.Rhythm & 0x20;
    const int melodyChannels = rhythm ? 6 : 9;
    for (int ch = 0; ch < melodyChannels; ++ch) {
        if (!SkipOffChannel(ch, n, vibratoStep)) RenderMelody(ch, d, 1 + overdrive, n);
    }
    if (rhythm) {
        const int shift = 2 + overdrive;
        if (!SkipOffChannel(6, n, vibratoStep)) RenderMelody(6, d, shift, n); // the bass drum
        uint32_t phase7 = 0, phase8 = 0, noise = 0;
        RenderNoiseVoice(Voice::HighHat, d, n, shift, phase7, phase8, noise);
        RenderNoiseVoice(Voice::SnareDrum, d, n, shift, phase7, phase8, noise);
        const uint32_t committedNoise = noise;
        RenderTomTom(d, n, shift);
        RenderNoiseVoice(Voice::TopCymbal, d, n, shift, phase7, phase8, noise);
        Ym2413Operators[7][0].Phase = phase7;
        Ym2413Operators[8][1].Phase = phase8;
        Ym2413Noise = committedNoise;
    }
    Ym2413SamplesDone += static_cast<int32_t>(n);
    AdvanceLfos(n);
    Ym2413LfoSaved = Ym2413LfoWorking;
}

} // namespace

void Ym2413CatchUp() {
    // Most calls come from a data write on a line already rendered: nothing is due then.
    if (!Ym2413CatchUpDue()) return;
    // With the line and the count in range the line's position lies past the count, so the stretch
    // runs from the count to that position or the buffer's end; anything else takes the clamping rule.
    const uint32_t done = static_cast<uint32_t>(Ym2413SamplesDone);
    uint32_t n;
    if (static_cast<uint32_t>(FrameLine) < kMaxFrameLines && done <= kSoundMixPairs)
        n = std::min<uint32_t>(Ym2413LineSamples[FrameLine], kSoundMixPairs) - done;
    else
        n = SoundStretchTo(Ym2413LineSamples, Ym2413SamplesDone);
    if (n == 0) return;
    RenderStretch(Ym2413SamplesDone, n);
}
