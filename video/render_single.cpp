// The Normal render mode: the picture at its own size on a 320x240 surface.
#include "video/render.h"
#include "video/render_lines.h"

namespace {

using namespace render_lines;

// Pixels 2j and 2j + 1 from index bytes first and first + 1: the low half of one entry, the high half of
// the other.
inline uint32_t MergedPair(const Line& line, int first) {
    return (Doubled(line, first) & 0xFFFF) | (Doubled(line, first + 1) & 0xFFFF0000);
}

void DrawSingleLine(Line line, uint8_t* row) {
    switch (line.Width) {
    case 320:
#pragma GCC unroll 32
        for (int j = 0; j < 160; ++j)
            StorePair(row + 4 * j, MergedPair(line, 2 * j));
        break;
    case 256:
        // Centred between black bars of 32 pixels.
        ClearPixels(row, 32);
#pragma GCC unroll 32
        for (int j = 0; j < 128; ++j)
            StorePair(row + 64 + 4 * j, MergedPair(line, 2 * j));
        ClearPixels(row + 64 + 512, 32);
        break;
    default: ClearPixels(row, 320); break;
    }
}

// Output line k takes palette record k and line record k * recordStep.
void DrawSingleFrame(int recordStep) {
    RenderBeginFrame(kRenderPathSingle, 320, 240);
    for (int k = 0; k < 240; ++k) {
        RenderApplyLinePalette();
        DrawSingleLine(DecodeLine(LineBuffer[k * recordStep]), SurfaceRow(k));
    }
}

} // namespace

void RenderSingle() {
    DrawSingleFrame(1);
}

// Interlace mode 2 filled 480 records: the Normal mode shows the even ones, one field.
void RenderSingleInterlaced() {
    DrawSingleFrame(2);
}
