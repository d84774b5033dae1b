// The display output over the platform's back surface. The desktop keeps its own depth and mode, so
// the refusal of a true-colour desktop and the display-mode switch of full screen have nothing to do
// here: the surface is always 16-bit, and full screen scales the picture onto the desktop as it is.
#include "host/app_display.h"

#include "host/app_neighbours.h"
#include "host/app_platform.h"

bool DisplayOpen = false;
uint8_t AppInPaint = 0;

namespace {

int OpenDisplay(bool fullScreen) {
    DisplayClose();
    uint8_t format = DisplayFormat;
    if (!PlatformDisplay.Open(DisplayWidth(), DisplayHeight(), fullScreen, &format)) {
        AppWarning("Unable to create the display surface.",
                   fullScreen ? "Display Init Error: Full Screen" : "Display Init Error: Window");
        return 0;
    }
    DisplayFormat = format;
    DisplayOpen = true;
    FullScreen = fullScreen ? 1 : 0;
    return 1;
}

} // namespace

int DisplayWidth() {
    return CurrentRenderMode == static_cast<uint8_t>(RenderMode::Normal) ? 320 : 640;
}
int DisplayHeight() {
    return CurrentRenderMode == static_cast<uint8_t>(RenderMode::Normal) ? 240 : 480;
}

int DisplayOpenWindowed() {
    return OpenDisplay(false);
}
int DisplayOpenFullScreen() {
    return OpenDisplay(true);
}

void DisplayClose() {
    if (DisplayOpen) PlatformDisplay.Close();
    DisplayOpen = false;
}

void DisplayRestoreSurfaces() {
    // The back surface lives in ordinary memory and is never lost.
}

void AppWarning(const char* text, const char* caption) {
    PlatformWindow.MessageBox(text, caption, false, true);
}
