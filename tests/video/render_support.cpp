/*
 * Gives the render tests a 16-bit pixel buffer with guard pixels, and builders for the global
 * picture state that RenderFrame reads. Constructing a TestSurface points DisplaySurface at its
 * buffer, so the object must outlive the frames drawn on it. ResetPicture comes first, since it
 * wipes whatever the builders have stored.
 */
#include "render_support.h"

#include <algorithm>
#include <cstring>

#include "common/picture.h"
#include "common/shared_state.h"
#include "video/render.h"

TestSurface::TestSurface(int width, int height)
    : width_(width), height_(height), pitchPixels_(width + kPadPixels),
      pixels_(static_cast<size_t>(pitchPixels_) * (height + 1), kUntouched) {
    Attach();
}

std::vector<uint16_t> TestSurface::Row(int y, int from, int count) const {
    std::vector<uint16_t> row;
    for (int x = from; x < from + count; ++x)
        row.push_back(At(x, y));
    return row;
}

void TestSurface::Fill(uint16_t value) {
    std::fill(pixels_.begin(), pixels_.end(), value);
}

void TestSurface::Attach() {
    // The surface pitch is in bytes, hence two per 16-bit pixel.
    DisplaySurface = {reinterpret_cast<uint8_t*>(pixels_.data()), pitchPixels_ * 2};
}

bool TestSurface::OutsideUntouched() const {
    // Picture rows are checked from width_ onwards; the extra row at height_ is checked from
    // column 0.
    for (int y = 0; y <= height_; ++y)
        for (int x = (y < height_ ? width_ : 0); x < pitchPixels_; ++x)
            if (At(x, y) != kUntouched) return false;
    return true;
}

void ResetPicture() {
    std::memset(LineBuffer, 0, sizeof LineBuffer);
    std::memset(ColourTable, 0, sizeof ColourTable);
    std::memset(LinePaletteChanges, 0, sizeof LinePaletteChanges);
    LinePaletteCursor = 0;
    DisplayFormat = static_cast<uint8_t>(SurfaceFormat::Rgb565);
    VdpInterlaceMode2 = 0;
    SurfaceClearCounter = 0;
}

void SetLine(int record, uint8_t head, uint8_t value) {
    LineBuffer[record].Head = head;
    std::memset(LineBuffer[record].Pixels, value, sizeof LineBuffer[record].Pixels);
}

void SetColour(unsigned n, uint16_t colour) {
    VdpStoreColour(n, colour);
}

// For n = 0 the second store replaces the first, leaving entry 0 with the entry flag and no record
// flag.
void RecordPaletteWrite(int k, unsigned n, uint16_t colour) {
    uint32_t* record = LinePaletteChanges[k];
    record[0] |= kLinePaletteRecordFlag;
    record[n] = colour | kLinePaletteEntryFlag;
}
