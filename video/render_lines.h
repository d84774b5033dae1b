// video/render_lines.h: what the renderers share: reading a line record and storing pixels on a row.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/picture.h"
#include "video/render.h"

static_assert(std::endian::native == std::endian::little,
              "surface pixel pairs are stored as little-endian 32-bit words");

namespace render_lines {

constexpr int kSurfaceRowBytes640 = 640 * 2;

inline uint8_t* SurfaceRow(int y) {
    return DisplaySurface.Pixels + static_cast<std::ptrdiff_t>(y) * DisplaySurface.Pitch;
}
inline void StorePair(uint8_t* p, uint32_t pair) {
    std::memcpy(p, &pair, 4);
}
inline void StorePixel(uint8_t* p, uint16_t colour) {
    std::memcpy(p, &colour, 2);
}
inline void ClearPixels(uint8_t* p, int pixels) {
    std::memset(p, 0, static_cast<size_t>(pixels) * 2);
}

// One line record as the renderers see it: its index bytes, the colour bank its head selects (bank 4
// on shadow/highlight lines) and its width: 320, 256, or 0 for a black line.
struct Line {
    const uint8_t* Index;
    const uint32_t* Colours;
    int Width;
};
inline Line DecodeLine(const LineRecord& record) {
    const uint32_t head = record.Head & 0xFF;
    const uint32_t code = head & 0x7F;
    const int width = code == 0 ? 0 : code == 32 ? 256 : 320;
    return {record.Pixels, ColourTable + ((head & 0x80) ? 4 * kColourBankEntries : 0), width};
}
// The colour of index byte i, doubled in both halves of the word.
inline uint32_t Doubled(const Line& line, int i) {
    return line.Colours[line.Index[i]];
}

// The line widened to 640 pixels as the Double mode shows it: each pixel of a 320-pixel line twice;
// each pair a, b of a 256-pixel line as a a m b b with m their mean. A black line gives zeros.
void DrawDoubledLine(Line line, uint8_t* row);

} // namespace render_lines
