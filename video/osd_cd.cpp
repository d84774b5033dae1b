// The drive lights and the tray picture. The colours are RGB 5-6-5 values, converted for an RGB 5-5-5
// surface so the lights keep their colour and the tray its greys there.
#include "video/osd_cd.h"

#include <cstring>

#include "common/disc_links.h"
#include "common/disc_shared.h"
#include "common/render_settings.h"
#include "common/shared_state.h"
#include "video/render.h"

namespace {

constexpr uint16_t kGreenOn = 0x0700;
constexpr uint16_t kRedOn = 0xE000;

uint16_t SurfaceColour(uint16_t rgb565) {
    if (DisplayFormat != 1) return rgb565;
    return static_cast<uint16_t>(((rgb565 >> 1) & 0x7FE0) | (rgb565 & 0x001F));
}

void Put(int x, int y, uint16_t colour) {
    uint8_t* p = DisplaySurface.Pixels + static_cast<std::ptrdiff_t>(y) * DisplaySurface.Pitch + x * 2;
    std::memcpy(p, &colour, 2);
}

uint8_t LightBits() {
    return DiscMachineLinks.SubRegisters ? DiscMachineLinks.SubRegisters[0] : 0;
}

// Both lights: green first, the red one right beside it; the off colour is the on colour shifted right by
// two.
void DrawLights(int left, int top, int size, bool roundCorners, bool evenRowsOnly) {
    const uint8_t bits = LightBits();
    const uint16_t colours[2] = {SurfaceColour((bits & 2) ? kGreenOn : kGreenOn >> 2),
                                 SurfaceColour((bits & 1) ? kRedOn : kRedOn >> 2)};
    for (int light = 0; light < 2; ++light) {
        const int x0 = left + light * size;
        const int lastRow = evenRowsOnly ? size - 2 : size - 1;
        for (int row = 0; row <= lastRow; row += evenRowsOnly ? 2 : 1) {
            const bool edge = roundCorners && (row == 0 || row == lastRow);
            for (int col = edge ? 1 : 0; col < (edge ? size - 1 : size); ++col)
                Put(x0 + col, top + row, colours[light]);
        }
    }
}

// The picture's byte b is the grey v = (31 - b) & 31: red v, green 2v, blue v.
// The even-row layout draws picture rows 0, 2, ... 32 (17 rows).
void DrawTray(int left, int top, int rowStep) {
    const int rows = rowStep == 2 ? kCdTrayPictureHeight - 2 : kCdTrayPictureHeight;
    for (int row = 0; row < rows; row += rowStep) {
        const uint8_t* src = DiscMachineLinks.TrayPicture + row * kCdTrayPictureWidth;
        for (int col = 0; col < kCdTrayPictureWidth; ++col) {
            const auto v = static_cast<uint16_t>((31 - src[col]) & 31);
            Put(left + col, top + row, SurfaceColour(static_cast<uint16_t>(v << 11 | v << 6 | v)));
        }
    }
}

} // namespace

void OsdDrawCdLedsSingle() {
    DrawLights(4, 226, 5, false, false);
}
void OsdDrawCdLedsDouble() {
    DrawLights(8, 452, 10, true, false);
}
void OsdDrawCdLedsScanlines() {
    DrawLights(8, 452, 10, true, true);
}
void OsdDrawTrayPictureSingle() {
    DrawTray(4, 185, 1);
}
void OsdDrawTrayPictureDouble() {
    DrawTray(12, 408, 1);
}
void OsdDrawTrayPictureScanlines() {
    DrawTray(12, 408, 2);
}

// Interlaced frames use the same places: the 640x480 modes keep their own drawers, so the overlays sit in
// the lower left corner in every mode and the Scanlines and Tv modes still touch only even rows.
void OsdDrawCdLeds() {
    if (!DisplaySurface.Pixels) return;
    switch (CurrentRenderMode) {
    case 0: OsdDrawCdLedsSingle(); break;
    case 1: OsdDrawCdLedsDouble(); break;
    case 2:
    case 3: OsdDrawCdLedsScanlines(); break;
    default: break;
    }
}

void OsdDrawTrayPicture() {
    if (!DisplaySurface.Pixels || !DiscMachineLinks.TrayPicture) return;
    switch (CurrentRenderMode) {
    case 0: OsdDrawTrayPictureSingle(); break;
    case 1: OsdDrawTrayPictureDouble(); break;
    case 2:
    case 3: OsdDrawTrayPictureScanlines(); break;
    default: break;
    }
}
