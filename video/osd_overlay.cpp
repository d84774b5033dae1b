// Copying the message log and the frames-per-second box onto the locked surface. The 640x480 modes show
// each image pixel as two surface pixels wide; Double also two rows high, while Scanlines and Tv write
// the even row only, the odd rows being those their renderers never repaint.
#include "common/render_settings.h"
#include "common/shared_state.h"
#include "video/osd.h"
#include "video/render.h"
#include "video/render_lines.h"

namespace {

using render_lines::StorePixel;
using render_lines::SurfaceRow;

enum class Placement { Single, Double, Scanlines };

// Left and top are surface coordinates, while y and x count image pixels. Nothing is clipped, so
// the scaled image must fit the surface at the given place.
void Blit(const uint8_t* image, int width, int height, int left, int top, Placement placement) {
    const int scale = placement == Placement::Single ? 1 : 2;
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = image + y * width;
        // In Double the second copy fills the row below: with top 374, image row 3 goes to surface
        // rows 380 and 381, while Scanlines stops after 380.
        for (int copy = 0; copy < (placement == Placement::Double ? 2 : 1); ++copy) {
            uint8_t* row = SurfaceRow(top + scale * y + copy) + 2 * left;
            for (int x = 0; x < width; ++x) {
                // Clear pixels are skipped rather than stored, so the picture already on the
                // surface shows through around the text.
                if (source[x] == kOsdClear) continue;
                // Both shadow values end up black. White and black need no conversion between the
                // two 16-bit colour formats.
                const uint16_t colour = source[x] == kOsdInk ? 0xFFFF : 0;
                for (int i = 0; i < scale; ++i)
                    StorePixel(row + 2 * (scale * x + i), colour);
            }
        }
    }
}

constexpr int kMessageHeight = kOsdMessageRows * kOsdTextRowPixels;

void BlitFps(int left, int top, Placement placement) {
    Blit(OsdFpsBuffer, kOsdFpsWidth, kOsdTextRowPixels, left, top, placement);
}
void BlitMessages(int left, int top, Placement placement) {
    Blit(OsdMessageBuffer, kOsdMessageWidth, kMessageHeight, left, top, placement);
}

} // namespace

void OsdBlitFpsSingle() {
    BlitFps(16, 223, Placement::Single);
}
// The place is that of the 320x240 layout doubled: 16, 223 becomes 32, 446.
void OsdBlitFpsDouble() {
    BlitFps(32, 446, Placement::Double);
}
void OsdBlitFpsScanlines() {
    BlitFps(32, 446, Placement::Scanlines);
}
void OsdBlitMessagesSingle() {
    BlitMessages(4, 187, Placement::Single);
}
void OsdBlitMessagesDouble() {
    BlitMessages(8, 374, Placement::Double);
}
void OsdBlitMessagesScanlines() {
    BlitMessages(8, 374, Placement::Scanlines);
}

// The Scanlines pair is the default, so it serves modes 2 and 3 without a test. The surface must
// be locked by now.
void OsdDrawOverlay() {
    void (*blitFps)() = OsdBlitFpsScanlines;
    void (*blitMessages)() = OsdBlitMessagesScanlines;
    if (CurrentRenderMode == static_cast<uint8_t>(RenderMode::Normal)) {
        blitFps = OsdBlitFpsSingle;
        blitMessages = OsdBlitMessagesSingle;
    } else if (CurrentRenderMode == static_cast<uint8_t>(RenderMode::Double)) {
        blitFps = OsdBlitFpsDouble;
        blitMessages = OsdBlitMessagesDouble;
    }
    if ((FPSEnabled & 1) && CurrentMachine != MachineKind::None) blitFps();
    if (OsdMessageTimer == 0) return;
    // The timer counts calls of this function. On the one that takes it from 1 to 0 the log is
    // emptied before the blit, so nothing of it is drawn and old lines cannot scroll up beside a
    // later message.
    if (--OsdMessageTimer == 0) OsdClearMessages();
    blitMessages();
}
