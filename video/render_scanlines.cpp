// The Scanlines render mode: each line doubled in width on one row, with a dark row below it. In
// interlace mode 2 the two fields take the even and the odd rows in alternate frames.
#include "common/picture.h"
#include "video/render.h"
#include "video/render_lines.h"

uint8_t ScanlineRowPhase = 0;

using namespace render_lines;

// The odd rows keep the black of the last surface clearing.
void RenderScanlines() {
    RenderBeginFrame(kRenderPathScanlines, 640, 480);
    for (int k = 0; k < 240; ++k) {
        RenderApplyLinePalette();
        DrawDoubledLine(DecodeLine(LineBuffer[k]), SurfaceRow(2 * k));
    }
}

// The phase flips once before the rows and once per row, so one frame draws the rows of one parity and
// blackens the others, and the next frame takes the other parity.
void RenderScanlinesInterlaced() {
    LinePaletteCursor = 0;
    ScanlineRowPhase ^= 1;
    RenderBeginFrame(kRenderPathScanlinesInterlaced, 640, 480);
    for (int r = 0; r < 480; ++r) {
        ScanlineRowPhase ^= 1;
        if (!(r & 1)) RenderApplyLinePalette();
        const Line line = DecodeLine(LineBuffer[r]);
        if (line.Width == 0 || (ScanlineRowPhase & 1))
            ClearPixels(SurfaceRow(r), 640);
        else
            DrawDoubledLine(line, SurfaceRow(r));
    }
}
