// The YM2413's registers: the data port, instrument decoding, keys and rhythm keys, reset and the voices
// after a state load.
#include "sound/ym2413.h"

#include <cstring>

#include "common/shared_state.h"

const uint8_t Ym2413PatchRom[kYm2413PatchCount][8] = {
    {0x61, 0x61, 0x1E, 0x17, 0xF0, 0x78, 0x00, 0x17}, {0x13, 0x41, 0x1E, 0x0D, 0xD7, 0xF7, 0x13, 0x13},
    {0x13, 0x01, 0x99, 0x04, 0xF2, 0xF4, 0x11, 0x23}, {0x21, 0x61, 0x1B, 0x07, 0xAF, 0x64, 0x40, 0x27},
    {0x22, 0x21, 0x1E, 0x06, 0xF0, 0x75, 0x08, 0x18}, {0x31, 0x22, 0x16, 0x05, 0x90, 0x71, 0x00, 0x13},
    {0x21, 0x61, 0x1D, 0x07, 0x82, 0x80, 0x10, 0x17}, {0x23, 0x21, 0x2D, 0x16, 0xC0, 0x70, 0x07, 0x07},
    {0x61, 0x61, 0x1B, 0x06, 0x64, 0x65, 0x10, 0x17}, {0x61, 0x61, 0x0C, 0x18, 0x85, 0xF0, 0x70, 0x07},
    {0x23, 0x01, 0x07, 0x11, 0xF0, 0xA4, 0x00, 0x22}, {0x97, 0xC1, 0x24, 0x07, 0xFF, 0xF8, 0x22, 0x12},
    {0x61, 0x10, 0x0C, 0x05, 0xF2, 0xF4, 0x40, 0x44}, {0x01, 0x01, 0x55, 0x03, 0xF3, 0x92, 0xF3, 0xF3},
    {0x61, 0x41, 0x89, 0x03, 0xF1, 0xF4, 0xF0, 0x13}, {0x01, 0x01, 0x16, 0x00, 0xFD, 0xF8, 0x2F, 0x6D},
    {0x01, 0x01, 0x00, 0x00, 0xD8, 0xD8, 0xF9, 0xF8}, {0x05, 0x01, 0x00, 0x00, 0xF8, 0xBA, 0x49, 0x55},
};
const uint8_t Ym2413Multipliers[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};

namespace {

constexpr uint8_t kUserInstrumentAtReset[8] = {0x49, 0x4C, 0x4C, 0x12, 0x00, 0x00, 0x00, 0x00};

// The fixed tables are copied into the image once, at start-up; decoding reads these copies, and
// Ym2413Reset leaves them alone.
Ym2413RegistersRecord MakeRegisters() {
    Ym2413RegistersRecord r{};
    std::memcpy(r.PatchRom, Ym2413PatchRom, sizeof r.PatchRom);
    std::memcpy(r.Multipliers, Ym2413Multipliers, sizeof r.Multipliers);
    return r;
}

} // namespace

Ym2413RegistersRecord Ym2413Registers = MakeRegisters();
Ym2413Operator Ym2413Operators[9][2];
Ym2413ChannelVoiceRecord Ym2413Voices[9];
Ym2413LfoRecord Ym2413LfoSaved;
Ym2413LfoRecord Ym2413LfoWorking;
uint32_t Ym2413Noise = 0xFFFF;

namespace {

constexpr uint8_t kRhythmMode = 0x20;

bool RhythmMode() {
    return Ym2413Registers.Rhythm & kRhythmMode;
}

// Instruments 1-18 map to rows 0-17, so 16 gives row 15, the first rhythm patch; 0 and anything
// out of range fall back to the user instrument.
const uint8_t* InstrumentBytes(int instrument) {
    if (instrument <= 0 || instrument > kYm2413PatchCount) return Ym2413Registers.UserInstrument;
    return Ym2413Registers.PatchRom[instrument - 1];
}

// Leaves BaseLevel alone, because its source differs: an instrument byte for the modulator, the
// volume register for the carrier.
void DecodeOperator(Ym2413OperatorParameters& p, uint8_t flags, uint8_t ksl, uint8_t halfSine, uint8_t rates,
                    uint8_t sustainRelease) {
    p.Tremolo = flags >> 7;
    p.Vibrato = (flags >> 6) & 1;
    p.Sustained = (flags >> 5) & 1;
    p.KeyScaleRate = (flags >> 4) & 1;
    p.Multiple = flags & 0x0F;
    p.KeyScaleLevel = ksl;
    p.HalfSine = halfSine;
    p.AttackRate = rates >> 4;
    p.DecayRate = rates & 0x0F;
    p.SustainLevel = sustainRelease >> 4;
    p.ReleaseRate = sustainRelease & 0x0F;
}

// The instrument's parameters for both operators and the feedback; the carrier's level stays.
void DecodeChannel(int channel, int instrument) {
    const uint8_t* b = InstrumentBytes(instrument);
    Ym2413ChannelVoiceRecord& v = Ym2413Voices[channel];
    DecodeOperator(v.Operator[0], b[0], b[2] >> 6, (b[3] >> 3) & 1, b[4], b[6]);
    DecodeOperator(v.Operator[1], b[1], b[3] >> 6, (b[3] >> 4) & 1, b[5], b[7]);
    // Doubling turns the six-bit level into 0.375 dB steps: 0x1E is 30, stored as 60, or 22.5 dB.
    v.Operator[0].BaseLevel = (b[2] & 0x3Fu) * 2;
    v.Feedback = b[3] & 7;
}

// A note already sounding is not restarted, so repeated writes with the key bit set are harmless.
// A new note passes through the damp state first; the envelope code starts the attack and zeroes
// the phase once the counter reaches the bottom.
inline void KeyOn(Ym2413Operator& op) {
    if (op.EnvelopeState == kYm2413Off || op.EnvelopeState == kYm2413Release) op.EnvelopeState = kYm2413Damp;
}

// During the attack the counter is a position on the curve, not an attenuation, so it is converted
// before the release continues from it; the other states already hold an attenuation. Below the
// bottom (2^30) the shift by 22 gives an index of at most 255.
inline void KeyOff(Ym2413Operator& op) {
    switch (op.EnvelopeState) {
    case kYm2413Attack:
        // An attack held at a zero rate sits at the bottom, past the curve: it releases from silence.
        op.EnvelopeCounter = op.EnvelopeCounter >= kYm2413EnvelopeBottom
                                 ? kYm2413EnvelopeBottom
                                 : Ym2413AttackCurve[op.EnvelopeCounter >> 22];
        op.EnvelopeState = kYm2413Release;
        break;
    case kYm2413Damp:
    case kYm2413Decay:
    case kYm2413Sustain: op.EnvelopeState = kYm2413Release; break;
    default: break;
    }
}

inline void Key(Ym2413Operator& op, bool on) {
    on ? KeyOn(op) : KeyOff(op);
}

// The bass drum keys both operators of channel 6; every other drum has a single operator, so the
// two halves of channels 7 and 8 are keyed independently.
void RhythmKeys() {
    const uint8_t r = Ym2413Registers.Rhythm;
    Key(Ym2413Operators[6][0], r & 0x10);
    Key(Ym2413Operators[6][1], r & 0x10);
    Key(Ym2413Operators[7][0], r & 0x01);
    Key(Ym2413Operators[7][1], r & 0x08);
    Key(Ym2413Operators[8][0], r & 0x04);
    Key(Ym2413Operators[8][1], r & 0x02);
}

// The rhythm voices' own levels: the high hat and the tom-tom take the high volume nibbles.
void RhythmLevels() {
    Ym2413Voices[7].Operator[0].BaseLevel = (Ym2413Registers.InstrumentVolume[7] >> 4) * 8u;
    Ym2413Voices[8].Operator[0].BaseLevel = (Ym2413Registers.InstrumentVolume[8] >> 4) * 8u;
}

// RhythmMode() still sees the old register here, so old and new mode bits together choose between
// staying in the mode, leaving it, staying out and entering it.
void WriteRhythm(uint8_t value) {
    uint8_t& reg = Ym2413Registers.Rhythm;
    const bool on = value & kRhythmMode;
    if (RhythmMode()) {
        if (on) {
            reg = value;
            RhythmKeys();
            return;
        }
        // With all drum bits clear, RhythmKeys releases the six operators before their channels
        // get their melody instruments back.
        reg = 0;
        RhythmKeys();
        for (int ch = 6; ch < 9; ++ch)
            DecodeChannel(ch, Ym2413Registers.InstrumentVolume[ch] >> 4);
        reg = value;
        return;
    }
    if (!on) {
        reg = value;
        return;
    }
    // The mode bit alone releases whatever channels 6-8 were playing. Without this, a melody note
    // still sounding would make KeyOn ignore the drum's key bit in the second RhythmKeys call.
    reg = kRhythmMode;
    RhythmKeys();
    for (int ch = 6; ch < 9; ++ch)
        DecodeChannel(ch, 16 + (ch - 6));
    // Must follow the decoding, which overwrites the modulator levels from the patch bytes.
    RhythmLevels();
    reg = value;
    RhythmKeys();
}

} // namespace

void Ym2413WriteData(uint8_t value) {
    const uint8_t r = Ym2413Registers.RegisterNumber;
    if (VgmLogHooks.Ym2413Write) {
        VgmLogMailbox.Ym2413Register = r;
        VgmLogMailbox.Value = value;
        VgmLogHooks.Ym2413Write();
    }
    // Samples up to the current line must be rendered with the old register values before anything
    // below changes them.
    if (Ym2413CatchUpDue()) Ym2413CatchUp();
    // Each write tells the next stretch which channels take their setup again: every channel for the
    // instrument and rhythm registers, the written one otherwise; an F-number or block register
    // rewritten with its value changes nothing.
    if (r <= 0x07) {
        Ym2413ChangedChannels = 0x1FF;
        Ym2413Registers.UserInstrument[r] = value;
        // In rhythm mode channels 6-8 play patches 16-18 whatever their instrument nibble says, so
        // a user instrument change must not decode over them.
        const int channels = RhythmMode() ? 6 : 9;
        for (int ch = 0; ch < channels; ++ch)
            if ((Ym2413Registers.InstrumentVolume[ch] >> 4) == 0) DecodeChannel(ch, 0);
        return;
    }
    if (r == 0x0E) {
        Ym2413ChangedChannels = 0x1FF;
        WriteRhythm(value);
        return;
    }
    const int group = r >> 4;
    // Drops registers without a function here: 0x08-0x0D and 0x0F fall in group 0, 0x40 and up in
    // group 4 or higher.
    if (group < 1 || group > 3) return;
    int ch = r & 0x0F;
    // Low nibbles 9-15 mirror channels 0-6: register 0x19 acts as 0x10, and 0x3F as 0x36.
    if (ch >= 9) ch -= 9;
    const uint32_t bit = 1u << ch;
    switch (group) {
    case 1:
        if (Ym2413Registers.FnumLow[ch] != value) Ym2413ChangedFnumbers |= bit;
        Ym2413Registers.FnumLow[ch] = value;
        break;
    case 2:
        if (Ym2413Registers.BlockKey[ch] != value) Ym2413ChangedChannels |= bit;
        Ym2413Registers.BlockKey[ch] = value;
        // Keying runs even when the value is unchanged, since KeyOn and KeyOff decide from the
        // envelope state, not from the previous register value.
        Key(Ym2413Operators[ch][0], value & 0x10);
        Key(Ym2413Operators[ch][1], value & 0x10);
        break;
    case 3:
        Ym2413ChangedChannels |= bit;
        Ym2413Registers.InstrumentVolume[ch] = value;
        // Each volume step is 8 units of 0.375 dB, or 3 dB, so volume 15 gives 120.
        Ym2413Voices[ch].Operator[1].BaseLevel = (value & 0x0Fu) * 8;
        // The high nibble is no instrument number here: on channels 7 and 8 it is a drum level, on
        // channel 6 it is only stored. WriteRhythm reads it as an instrument again when the mode
        // ends.
        if (RhythmMode() && ch >= 6) {
            if (ch >= 7) Ym2413Voices[ch].Operator[0].BaseLevel = (value >> 4) * 8u;
            break;
        }
        DecodeChannel(ch, value >> 4);
        break;
    }
}

void Ym2413Reset() {
    Ym2413RegistersRecord& r = Ym2413Registers;
    std::memcpy(r.UserInstrument, kUserInstrumentAtReset, sizeof r.UserInstrument);
    r.RegisterNumber = 0;
    r.Rhythm = 0;
    std::memset(r.FnumLow, 0, sizeof r.FnumLow);
    std::memset(r.BlockKey, 0, sizeof r.BlockKey);
    std::memset(r.InstrumentVolume, 0, sizeof r.InstrumentVolume);
    Ym2413Noise = 0xFFFF;
    Ym2413ChangedChannels = 0x1FF;
    Ym2413LfoSaved.VibratoPhase = Ym2413LfoWorking.VibratoPhase = 0;
    Ym2413LfoSaved.VibratoPosition = Ym2413LfoWorking.VibratoPosition = 0;
    for (auto& channel : Ym2413Operators) {
        for (Ym2413Operator& op : channel) {
            op = {};
            // A zeroed counter would mean full level, so silence has to be set explicitly; from
            // here a key-on passes through the damp state within its first sample.
            op.EnvelopeCounter = kYm2413EnvelopeBottom;
            op.EnvelopeState = kYm2413Off;
        }
    }
}

void Ym2413RestoreVoices() {
    Ym2413ChangedChannels = 0x1FF;
    const bool rhythm = RhythmMode();
    for (int ch = 0; ch < 9; ++ch) {
        const uint8_t reg = Ym2413Registers.InstrumentVolume[ch];
        DecodeChannel(ch, rhythm && ch >= 6 ? 16 + (ch - 6) : reg >> 4);
        // DecodeChannel does not set the carrier's level, so it is rebuilt from the volume nibble.
        Ym2413Voices[ch].Operator[1].BaseLevel = (reg & 0x0Fu) * 8;
    }
    // Runs after the loop because decoding patches 17 and 18 replaces the two modulator levels set
    // here.
    if (rhythm) RhythmLevels();
}
