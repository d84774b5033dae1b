// The display on Qt: a 16-bit back surface (QImage in RGB 5-6-5, or 5-5-5 when asked for), locked as
// pixel pointer and pitch, shown by handing the drawn rectangle to the picture the window paints.
// Full screen covers the desktop at its own size and scales the picture, aspect kept, on black: a Linux
// desktop cannot switch its display mode for us.
#include <QMenuBar>
#include <QScreen>
#include <cstring>

#include "common/machine_types.h"
#include "host/platform/platform.h"
#include "host/platform/platform_internal.h"

QImage PlatformBackSurface;
QImage PlatformFrontPicture;

namespace {

uint8_t SurfaceFormatWanted = static_cast<uint8_t>(SurfaceFormat::Rgb565);
bool SurfaceLocked = false;
QPoint WindowedPlace; // the client area's place before full screen

bool Open(int width, int height, bool fullScreen, uint8_t* format) {
    PlatformMainWindow* window = PlatformWindowObject;
    if (!window) return false;
    const bool rgb555 = SurfaceFormatWanted == static_cast<uint8_t>(SurfaceFormat::Rgb555);
    PlatformBackSurface = QImage(width, height, rgb555 ? QImage::Format_RGB555 : QImage::Format_RGB16);
    if (PlatformBackSurface.isNull()) return false;
    PlatformBackSurface.fill(0);
    *format = static_cast<uint8_t>(rgb555 ? SurfaceFormat::Rgb555 : SurfaceFormat::Rgb565);
    if (fullScreen) {
        const bool wasWindowed = !window->isFullScreen();
        if (wasWindowed) WindowedPlace = window->geometry().topLeft();
        window->menuBar()->hide();
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->Picture->setMinimumSize(0, 0);
        window->Picture->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // A window manager covers the screen with a full-screen window; without one nobody does, so the
        // window asks for the screen's geometry itself, before it goes full screen (asked for during
        // full screen, a window manager would place it as a framed window).
        const QScreen* screen = window->screen();
        if (wasWindowed && screen) window->setGeometry(screen->geometry());
        window->showFullScreen();
    } else {
        window->menuBar()->show();
        const bool wasFullScreen = window->isFullScreen();
        if (wasFullScreen) window->showNormal();
        PlatformWindow.SetClientSize(width, height);
        // The window goes back where it was (a window manager put it at the screen's corner when the
        // window asked for the screen's geometry).
        if (wasFullScreen) window->setGeometry(QRect(WindowedPlace, window->size()));
        window->show();
    }
    return true;
}

void Close() {
    SurfaceLocked = false;
    PlatformBackSurface = QImage();
}

bool Lock(uint16_t** pixels, int32_t* pitch) {
    if (PlatformBackSurface.isNull() || SurfaceLocked) return false;
    SurfaceLocked = true;
    // Written in place even while the front picture shares the surface (see Blit): a copy here would
    // cost a frame's worth of copying for a picture that the next Blit replaces anyway.
    *pixels = reinterpret_cast<uint16_t*>(const_cast<uchar*>(PlatformBackSurface.constBits()));
    *pitch = static_cast<int32_t>(PlatformBackSurface.bytesPerLine());
    return true;
}

void Unlock() {
    SurfaceLocked = false;
}

bool Blit(const int32_t* rect) {
    PlatformMainWindow* window = PlatformWindowObject;
    if (!window || PlatformBackSurface.isNull()) return false;
    const QRect source = QRect(QPoint(rect[0], rect[1]), QPoint(rect[2] - 1, rect[3] - 1))
                             .intersected(PlatformBackSurface.rect());
    if (source.isEmpty()) return false;
    // The whole surface is shown as it stands: the front picture shares it. The surface changes only
    // between a Lock and the Blit that follows, and the window paints only from its event loop, never
    // in between, so a paint always finds the last blitted frame. Open and Close replace the surface,
    // and the front picture keeps the old one alive until the next Blit.
    if (source == PlatformBackSurface.rect()) {
        PlatformFrontPicture = PlatformBackSurface;
        window->Picture->ShowFrontPicture();
        return true;
    }
    // A part of it is copied, into the picture of the last frame when it has this size, so that no
    // frame allocates.
    QImage& front = PlatformFrontPicture;
    if (front.constBits() == PlatformBackSurface.constBits()) front = QImage();
    if (front.size() != source.size() || front.format() != PlatformBackSurface.format())
        front = QImage(source.size(), PlatformBackSurface.format());
    const int bytes = source.width() * 2;
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(front.scanLine(y),
                    PlatformBackSurface.constScanLine(source.top() + y) + source.left() * 2,
                    static_cast<size_t>(bytes));
    // Queued: the window paints it when the event loop next runs.
    window->Picture->ShowFrontPicture();
    return true;
}

void Clear() {
    if (!PlatformBackSurface.isNull()) PlatformBackSurface.fill(0);
}

} // namespace

void PlatformSetSurfaceFormat(unsigned char format) {
    SurfaceFormatWanted = format;
}

void PlatformInstallDisplay() {
    PlatformDisplay = {Open, Close, Lock, Unlock, Blit, Clear};
}
