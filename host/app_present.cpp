// Presentation of each shown frame, the idle machine with its TV static, and the entries through which
// the rest of the system puts text on the screen.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/zip_reader.h"
#include "common/host_services.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_neighbours.h"
#include "host/app_platform.h"

// Loaded by IdleInit and then kept; while it is null IdleDrawStatic draws nothing.
uint8_t* AppStaticNoise = nullptr;
uint32_t AppStaticSeed = 1;
char AppLastMessage[256] = "";
char AppFpsText[16] = "";

namespace {

void ShowMessageText(const char* text) {
    std::snprintf(AppLastMessage, sizeof AppLastMessage, "%s", text);
    OsdPrintMessage(text);
}

// A linear congruential step that wraps modulo 2^32. The result is bits 16 to 30, since the low
// bits of such a generator repeat quickly: seed 1 becomes 2745024 and yields 41.
uint32_t StaticRandom() {
    AppStaticSeed = AppStaticSeed * 214013u + 2531011u;
    return (AppStaticSeed >> 16) & 0x7FFF;
}

} // namespace

void AppInstallMessageHook() {
    HostMessages.Show = ShowMessageText;
}

void AppPresentFrame() {
    uint16_t* pixels = nullptr;
    int32_t pitch = 0;
    // A failed lock draws nothing; the display still shows what the back surface held.
    if (DisplayOpen && PlatformDisplay.Lock(&pixels, &pitch)) {
        // The surface is published only between Lock and Unlock; IdleDrawStatic finds it through
        // this global and returns when its pixels are null.
        DisplaySurface = {reinterpret_cast<uint8_t*>(pixels), pitch};
        if (CurrentMachine == MachineKind::None)
            IdleDrawStatic();
        else
            RenderFrame();
        // Overlays come after the picture, which would otherwise cover them.
        AppMachineDrawOverlays();
        OsdDrawOverlay();
        PlatformDisplay.Unlock();
        DisplaySurface = {nullptr, 0};
    }
    DisplayPresent();
}

void DisplayPresent() {
    if (!DisplayOpen) return;
    // Full screen shows a new picture only when the frame ends, never for a paint message.
    if (FullScreen == 1 && AppInPaint) return;
    const int32_t rect[4] = {DisplaySourceRect.Left, DisplaySourceRect.Top, DisplaySourceRect.Right,
                             DisplaySourceRect.Bottom};
    PlatformDisplay.Blit(rect);
}

void DisplayClearBackBuffer() {
    if (DisplayOpen) PlatformDisplay.Clear();
}

void AppSizeWindow(int width, int height) {
    DisplaySourceRect = {0, 0, width, height};
    PlatformWindow.SetClientSize(width, height);
}

// value counts 1/320 frames per second, and the tenths are cut, not rounded: 19184 gives 19184 /
// 320 = 59 and 599 % 10 = 9, shown as 59.9. From 320000 up the text stays at 999.0.
void ShowFps(uint32_t value) {
    if (value / 320 > 999) value = 999 * 320;
    std::snprintf(AppFpsText, sizeof AppFpsText, "%u.%u", value / 320, (value / 32) % 10);
    OsdPrintFps(AppFpsText);
}

// A country outside the three leaves FrameRate as it was. The new rate is stored before the sound
// is reopened, and the result is 1 whatever AudioOpen did.
int IdleInit(uint8_t country, uint8_t rate, int) {
    if (!AppStaticNoise) AppStaticNoise = ZipLoadEntry("STATIC_8.RAW", nullptr);
    if (country == static_cast<uint8_t>(Country::Usa) || country == static_cast<uint8_t>(Country::Japan))
        FrameRate = 60;
    else if (country == static_cast<uint8_t>(Country::Europe))
        FrameRate = 50;
    CurrentCountry = country;
    CurrentWaveFormat = rate;
    AudioClose();
    AudioOpen();
    return 1;
}

void IdleDrawStatic() {
    if (!AppStaticNoise || !DisplaySurface.Pixels) return;
    const bool normal = CurrentRenderMode == static_cast<uint8_t>(RenderMode::Normal);
    const bool halfOddRows = CurrentRenderMode == static_cast<uint8_t>(RenderMode::Scanlines) ||
                             CurrentRenderMode == static_cast<uint8_t>(RenderMode::Tv);
    // One step of grey: 1 in each colour field, but 2 in the six-bit green of 565. Any other
    // format gets 0, and no pixels are written.
    uint16_t grey;
    if (DisplayFormat == static_cast<uint8_t>(SurfaceFormat::Rgb565))
        grey = 0x0841;
    else if (DisplayFormat == static_cast<uint8_t>(SurfaceFormat::Rgb555))
        grey = 0x0421;
    else
        grey = 0;
    const int width = normal ? 320 : 640;
    const int height = normal ? 240 : 480;
    DisplaySourceRect = {0, 0, width, height};
    uint8_t* base = DisplaySurface.Pixels;
    for (int y = 0; y < height; ++y) {
        // A row starts at an offset of 0 to 16383 and reads width + 1 samples, so at 640 pixels
        // the noise must hold 16383 + 641 = 17024 bytes.
        const uint32_t r = StaticRandom() & 0x3FFF;
        if (grey == 0) continue;
        const int shift = halfOddRows && (y & 1) ? 5 : 4;
        auto* row = reinterpret_cast<uint16_t*>(base + static_cast<std::ptrdiff_t>(y) * DisplaySurface.Pitch);
        unsigned prev = AppStaticNoise[r];
        for (int x = 0; x < width; ++x) {
            const unsigned cur = AppStaticNoise[r + 1 + static_cast<uint32_t>(x)];
            // Two neighbouring samples sum to at most 510, so shift 4 gives 0 to 31. The brightest
            // 565 pixel is 31 * 0x0841 = 0xFFDF, with no carry between colours. Shift 5 gives 0 to
            // 15, which darkens the odd rows.
            const unsigned level = (cur + prev) >> shift;
            prev = cur;
            row[x] = static_cast<uint16_t>(level * grey);
        }
    }
}
