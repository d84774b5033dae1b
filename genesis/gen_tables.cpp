#include "genesis/gen_tables.h"

#include "common/shared_state.h"

uint8_t PlaneMergeTable[65536];
uint8_t SpriteMergeTable[65536];
uint8_t SpriteMergeShadowTable[65536];
uint8_t HCounterTableH40[kLineCycles];
uint8_t HCounterTableH32[kLineCycles];
int32_t M68kToZ80Cycles[kLineCycles];
int32_t Z80ToM68kCycles[kZ80LineCycles];

namespace {

// Layer pixel fields: colour bits 0-3 (0 transparent), palette bits 4-5, priority bit 6; on a merged
// line pixel bits 6-7 are the bank flags.
constexpr unsigned kColour = 0x0F;
constexpr unsigned kPriority = 0x40;
constexpr unsigned kHigh = 0x80;
constexpr unsigned kBanks = 0xC0;
constexpr unsigned kEntry = 0x3F;
constexpr unsigned kShadowOperator = 0x3F;    // palette 3, colour 15
constexpr unsigned kHighlightOperator = 0x3E; // palette 3, colour 14

bool Opaque(unsigned pixel) {
    return (pixel & kColour) != 0;
}

// A merged pixel whose colour is 0 shows the backdrop: only its bank flags survive.
uint8_t KeepBanksIfTransparent(unsigned pixel) {
    return static_cast<uint8_t>(Opaque(pixel) ? pixel : pixel & kBanks);
}

uint8_t MergePlanes(unsigned a, unsigned b) {
    const bool aHigh = (a & kPriority) != 0;
    const bool bHigh = (b & kPriority) != 0;
    unsigned r;
    if (aHigh == bHigh) {
        r = ((Opaque(a) ? a : b) & kEntry) | (aHigh ? kHigh : 0);
    } else if (aHigh) {
        r = Opaque(a) ? (a & kEntry) | kHigh : (b & kEntry) | kPriority;
    } else {
        r = Opaque(b) ? (b & kEntry) | kHigh : (a & kEntry) | kPriority;
    }
    return KeepBanksIfTransparent(r);
}

uint8_t MergeSprite(unsigned s, unsigned p) {
    unsigned r = Opaque(s) ? s : p;
    if ((p & kHigh) && (s & kBanks) == 0 && Opaque(p)) r = p;
    return static_cast<uint8_t>(Opaque(r) ? r : 0);
}

uint8_t MergeSpriteShadow(unsigned s, unsigned p) {
    const unsigned entry = s & kEntry;
    const bool sHigh = (s & kPriority) != 0;
    unsigned r;
    if (p & kHigh) {
        if ((sHigh && !Opaque(s)) || (!sHigh && Opaque(p))) {
            r = (p & kEntry) | kHigh;
        } else if (entry == kShadowOperator) {
            r = p & kEntry;
        } else if (entry == kHighlightOperator) {
            r = p | kBanks;
        } else {
            r = entry | kHigh;
        }
    } else if (!Opaque(s)) {
        r = p;
    } else if (entry == kShadowOperator) {
        r = p & kEntry;
    } else if (entry == kHighlightOperator) {
        r = p | kHigh;
    } else if (sHigh || (s & kColour) == 14) {
        r = entry | kHigh;
    } else {
        r = entry | (p & kBanks);
    }
    return KeepBanksIfTransparent(r & 0xFF);
}

struct HCounterShape {
    float start, step, firstRestart, secondThreshold, secondRestart;
};

// Entry k: the counter with k cycles left. Walking k upwards runs the counter backwards in time: from
// the end of the line down to 0, then from the top of the blanking range down to its start, then from
// the end of the active range down to the start of the line.
void BuildHCounterTable(uint8_t* table, const HCounterShape& shape) {
    double v = shape.start;
    int phase = 0;
    for (int k = 0; k < kLineCycles; ++k) {
        table[k] = static_cast<uint8_t>(static_cast<int>(v));
        v -= shape.step;
        if (phase == 0 && v < 0) {
            v = shape.firstRestart;
            phase = 1;
        } else if (phase == 1 && v < shape.secondThreshold) {
            v = shape.secondRestart;
            phase = 2;
        }
    }
}

} // namespace

void GenBuildTables() {
    for (unsigned w = 0; w < 65536; ++w) {
        const unsigned upper = w >> 8;
        const unsigned lower = w & 0xFF;
        PlaneMergeTable[w] = MergePlanes(upper, lower);
        SpriteMergeTable[w] = MergeSprite(upper, lower);
        SpriteMergeShadowTable[w] = MergeSpriteShadow(upper, lower);
    }

    BuildHCounterTable(HCounterTableH40, {164.5f, 0.43326488f, 255.9f, 228.0f, 182.99f});
    BuildHCounterTable(HCounterTableH32, {132.9f, 0.35318276f, 255.99f, 232.0f, 147.5f});

    const double m68kToZ80 = 0.46817249f;
    const double z80ToM68k = 2.1359649f;
    for (int k = 0; k < kLineCycles; ++k)
        M68kToZ80Cycles[k] = static_cast<int32_t>(k * m68kToZ80);
    for (int k = 0; k < kZ80LineCycles; ++k)
        Z80ToM68kCycles[k] = static_cast<int32_t>(k * z80ToM68k);
    // Entry 313 is not a line of any frame; it holds the end of a 313-line frame.
    for (int k = 0; k < kMaxFrameLines; ++k)
        LineStartCycles[k] = kLineCycles * k;
}
