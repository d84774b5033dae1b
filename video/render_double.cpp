// The Double render mode: the picture twice as wide and, outside interlace mode 2, twice as high on a
// 640x480 surface. 256-pixel lines are widened by 2.5 with a blended middle pixel per source pair.
#include "video/render.h"
#include "video/render_lines.h"

uint16_t RenderScratchLine[640];

namespace render_lines {

void DrawDoubledLine(Line line, uint8_t* row) {
    switch (line.Width) {
    case 320:
#pragma GCC unroll 32
        for (int i = 0; i < 320; ++i)
            StorePair(row + 4 * i, Doubled(line, i));
        break;
    case 256:
        // Pair a, b becomes a a m b b; m is the mean of the whole 16-bit values, which the colour
        // convention (every component's lowest bit clear) makes the mean of each component.
#pragma GCC unroll 16
        for (int j = 0; j < 128; ++j) {
            const uint32_t a = Doubled(line, 2 * j);
            const uint32_t b = Doubled(line, 2 * j + 1);
            uint8_t* p = row + 10 * j;
            StorePair(p, a);
            StorePixel(p + 4, static_cast<uint16_t>(((a & 0xFFFF) + (b & 0xFFFF)) >> 1));
            StorePair(p + 6, b);
        }
        break;
    default: ClearPixels(row, 640); break;
    }
}

} // namespace render_lines

using namespace render_lines;

void RenderDouble() {
    RenderBeginFrame(kRenderPathDouble, 640, 480);
    uint8_t* scratch = reinterpret_cast<uint8_t*>(RenderScratchLine);
    for (int k = 0; k < 240; ++k) {
        RenderApplyLinePalette();
        const Line line = DecodeLine(LineBuffer[k]);
        uint8_t* even = SurfaceRow(2 * k);
        uint8_t* odd = SurfaceRow(2 * k + 1);
        if (line.Width == 0) {
            ClearPixels(even, 640);
            ClearPixels(odd, 640);
            continue;
        }
        DrawDoubledLine(line, scratch);
        std::memcpy(even, scratch, kSurfaceRowBytes640);
        std::memcpy(odd, scratch, kSurfaceRowBytes640);
    }
}

// The 480 records of interlace mode 2, one per row; both rows of a pair share palette record r / 2.
void RenderDoubleInterlaced() {
    RenderBeginFrame(kRenderPathDoubleInterlaced, 640, 480);
    for (int r = 0; r < 480; ++r) {
        if (!(r & 1)) RenderApplyLinePalette();
        DrawDoubledLine(DecodeLine(LineBuffer[r]), SurfaceRow(r));
    }
}
