// Render dispatch and the steps every render path shares: the frame start with its surface clearing,
// and the palette changes recorded while the frame was run, applied line by line.
#include <iterator>

#include "common/picture.h"
#include "common/render_settings.h"
#include "video/render.h"
#include "video/render_lines.h"

DisplaySurfaceRecord DisplaySurface = {nullptr, 0};
DisplaySourceRectRecord DisplaySourceRect = {0, 0, 320, 240};
// This start value matches no path code, so the first path to run clears its area.
uint8_t SurfaceClearState = kSurfaceClearMachineStopped;
uint8_t SurfaceClearCounter = 0;

void RenderFrame() {
    using Path = void (*)();
    static constexpr Path kPlain[] = {RenderSingle, RenderDouble, RenderScanlines, RenderTv};
    static constexpr Path kInterlaced[] = {RenderSingleInterlaced, RenderDoubleInterlaced,
                                           RenderScanlinesInterlaced, RenderTvInterlaced};
    const unsigned mode = CurrentRenderMode;
    // The test must precede the table lookup, since the mode is used directly as the index.
    if (mode >= std::size(kPlain)) return;
    ((VdpInterlaceMode2 & 1) ? kInterlaced : kPlain)[mode]();
}

void RenderBeginFrame(uint8_t pathCode, int width, int height) {
    // Restarting the cursor here pairs the first RenderApplyLinePalette call of the frame with
    // record 0.
    LinePaletteCursor = 0;
    if (SurfaceClearState != pathCode) {
        for (int y = 0; y < height; ++y)
            render_lines::ClearPixels(render_lines::SurfaceRow(y), width);
        ++SurfaceClearCounter;
        // Starting from 6, frames 7 and 8 clear and the second takes the state over. The wrap from
        // 255 to 0 also lands on a multiple of four.
        if ((SurfaceClearCounter & 3) == 0) SurfaceClearState = pathCode;
    }
    DisplaySourceRect = {0, 0, width, height};
}

// The cursor advances even when the record is out of range or unchanged, which keeps later records
// in step with their lines.
void RenderApplyLinePalette() {
    const int cursor = LinePaletteCursor++;
    if (cursor < 0 || cursor >= kFrameLines) return;
    uint32_t* record = LinePaletteChanges[cursor];
    // Entry 0 speaks for the whole record: with neither flag set there, changes in other entries
    // are not looked for.
    if (!(record[0] & (kLinePaletteEntryFlag | kLinePaletteRecordFlag))) return;
    for (unsigned n = 0; n < kColourBankEntries; ++n) {
        if (!(record[n] & kLinePaletteEntryFlag)) continue;
        // Dropping the flags makes a recorded change apply once only.
        record[n] &= ~kLinePaletteFlagMask;
        VdpStoreColour(n, record[n] & 0xFFFF);
    }
}
