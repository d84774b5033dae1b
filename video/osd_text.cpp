// The message log and the frames-per-second box: drawing text into their images.
#include <cstring>

#include "common/host_services.h"
#include "video/osd.h"

uint8_t OsdMessageBuffer[kOsdMessageRows * kOsdTextRowPixels * kOsdMessageWidth];
uint8_t OsdFpsBuffer[kOsdTextRowPixels * kOsdFpsWidth];
uint8_t OsdMessageTimer = 0;

namespace {

constexpr int kTextRowBytes = kOsdTextRowPixels * kOsdMessageWidth;

const uint8_t* Glyph(unsigned char code) {
    if (code < kOsdFirstCode || code > kOsdLastCode) code = '-';
    return OsdFont[code - kOsdFirstCode];
}

} // namespace

void OsdDrawText(const char* text, uint8_t* destination, int width) {
    const int cells = width / 8;
    const int n = static_cast<int>(strnlen(text, static_cast<size_t>(cells)));
    const int x0 = (cells - n) * 8;
    for (int i = 0; i < n; ++i) {
        const uint8_t* glyph = Glyph(static_cast<unsigned char>(text[i]));
        uint8_t* cell = destination + x0 + 8 * i;
        // From the top down, so the lower shadow of a row never covers the ink of the next.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (glyph[r] & (0x80 >> c)) {
                    cell[r * width + c] = kOsdInk;
                    cell[(r + 1) * width + c] = kOsdLowerShadow;
                }
    }
    // A right shadow beside every ink or lower-shadow pixel that has a clear pixel to its right.
    for (int r = 0; r < kOsdTextRowPixels; ++r) {
        uint8_t* row = destination + r * width;
        for (int x = 0; x + 1 < width; ++x)
            if ((row[x] & 1) && row[x + 1] == kOsdClear) row[x + 1] = kOsdRightShadow;
    }
}

void OsdScrollMessages() {
    std::memmove(OsdMessageBuffer, OsdMessageBuffer + kTextRowBytes, (kOsdMessageRows - 1) * kTextRowBytes);
    std::memset(OsdMessageBuffer + (kOsdMessageRows - 1) * kTextRowBytes, kOsdClear, kTextRowBytes);
}

void OsdClearMessages() {
    std::memset(OsdMessageBuffer, kOsdClear, sizeof OsdMessageBuffer);
}

void OsdPrintMessage(const char* text) {
    OsdScrollMessages();
    OsdDrawText(text, OsdMessageBuffer + (kOsdMessageRows - 1) * kTextRowBytes, kOsdMessageWidth);
    OsdMessageTimer = kOsdMessageFrames;
}

void OsdPrintFps(const char* text) {
    std::memset(OsdFpsBuffer, kOsdClear, sizeof OsdFpsBuffer);
    OsdDrawText(text, OsdFpsBuffer, kOsdFpsWidth);
}

void OsdInstallMessageHook() {
    HostMessages.Show = OsdPrintMessage;
}
