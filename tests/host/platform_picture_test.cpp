// The picture that the real window shows (offscreen, or as a virtual X server shows it): windowed it is
// pixel for pixel the frame as a Qt painter draws it, scaled to a screen every output pixel shows a source
// pixel at most one away from the one that the painter's own scaling picks.
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <xcb/xcb.h>

#include "common/host_cpu.h"
#include "common/host_services.h"
#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "host/platform/platform.h"
#include "host/platform/platform_internal.h"
#include "host/platform/platform_scale.h"
#include "platform_qt.h"

namespace {

// The picture as the window painted it when the painter drew and scaled the 16-bit frame itself.
QImage PainterPicture(const QImage& frame, QSize area) {
    QImage out(area, QImage::Format_RGB32);
    out.fill(Qt::black);
    {
        QPainter painter(&out);
        if (frame.size() == area) {
            painter.drawImage(0, 0, frame);
        } else {
            const QSize scaled = frame.size().scaled(area, Qt::KeepAspectRatio);
            painter.drawImage(QRect((area.width() - scaled.width()) / 2,
                                    (area.height() - scaled.height()) / 2, scaled.width(), scaled.height()),
                              frame);
        }
    }
    return out;
}

QImage Frame(QSize size, QImage::Format format, uint16_t (*pixel)(int x, int y)) {
    QImage frame(size, format);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<uint16_t*>(frame.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = pixel(x, y);
    }
    return frame;
}

// The 5-6-5 pixel that a shown colour came from: Qt widens each field by repeating its top bits.
int Rgb565Of(QRgb colour) {
    return (qRed(colour) >> 3) << 11 | (qGreen(colour) >> 2) << 5 | qBlue(colour) >> 3;
}

int Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            different += a.pixel(x, y) != b.pixel(x, y);
    return different;
}

// Run with TALO_TEST_GPU_PICTURE set, on a desktop with a context (a virtual X server's software
// renderer will do), the same tests check the graphics card's picture.
bool GpuPicture() {
    return std::getenv("TALO_TEST_GPU_PICTURE") != nullptr;
}

class PlatformPictureTest : public testing::Test {
  protected:
    void SetUp() override {
        PlatformGlAllowSoftware(GpuPicture());
        StartRealPlatform();
        AppInstallMessageHook();
        CurrentMachine = MachineKind::None;
        FullScreen = 0;
        CurrentRenderMode = 0;
        ASSERT_TRUE(AppCreateMainWindow());
        ASSERT_EQ(PlatformWindowObject->Picture->Gpu != nullptr, GpuPicture());
        // On a virtual X server without one, the processor's picture goes through shared memory.
        ASSERT_EQ(PlatformWindowObject->Picture->Shared != nullptr,
                  !GpuPicture() && QGuiApplication::platformName() == QLatin1String("xcb"));
        if (!AppStaticNoise) {
            AppStaticNoise = static_cast<uint8_t*>(std::malloc(kStaticNoiseSize));
            for (uint32_t i = 0; i < kStaticNoiseSize; ++i)
                AppStaticNoise[i] = static_cast<uint8_t>((i * 7919u) >> 3);
        }
    }
    void TearDown() override {
        DisplayClose();
        AppDestroyWindow();
        PlatformWindow.PumpMessages();
        PlatformSetSurfaceFormat(0);
        PlatformUninstall();
        PlatformResetHooks();
        PlatformGlAllowSoftware(false);
        std::free(AppStaticNoise);
        AppStaticNoise = nullptr;
    }
    // Opens the display of the render mode in the surface format.
    void Open(uint8_t mode, uint8_t format) {
        DisplayClose();
        CurrentRenderMode = mode;
        PlatformSetSurfaceFormat(format);
        ASSERT_EQ(DisplayOpenWindowed(), 1);
        AppSizeWindow(PlatformBackSurface.width(), PlatformBackSurface.height());
    }
    // Puts the frame into the back surface and presents it.
    static void Present(const QImage& frame) {
        uint16_t* pixels = nullptr;
        int32_t pitch = 0;
        ASSERT_TRUE(PlatformDisplay.Lock(&pixels, &pitch));
        for (int y = 0; y < frame.height(); ++y)
            std::memcpy(reinterpret_cast<uint8_t*>(pixels) + y * pitch, frame.constScanLine(y),
                        static_cast<size_t>(frame.width()) * 2);
        PlatformDisplay.Unlock();
        DisplaySourceRect = {0, 0, frame.width(), frame.height()};
        DisplayPresent();
    }
    // What the picture widget shows at the size of the area: what it paints, or for the picture shown
    // through shared memory, what the X server shows in its window.
    static QImage Shown(QSize area) {
        PlatformPictureWidget* picture = PlatformWindowObject->Picture;
        picture->setFixedSize(area);
        if (!picture->Shared) return picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
        PlatformWindowObject->show();
        const auto fits = [&] {
            const QPoint corner = picture->mapTo(PlatformWindowObject, QPoint(area.width(), area.height()));
            return picture->Shared->size() == area && corner.x() <= PlatformWindowObject->width() &&
                   corner.y() <= PlatformWindowObject->height();
        };
        for (int i = 0; i < 50 && !fits(); ++i)
            QCoreApplication::processEvents();
        // The server has the window at its new size before the picture goes to it.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* qt = x11 ? x11->connection() : nullptr;
        if (qt) std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
        picture->ShowFrontPicture();
        PlatformSharedPictureSync(picture->Shared);
        return picture->screen()->grabWindow(picture->Shared->winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
    }
};

// Rows of every length at one and two output pixels per source pixel, in both surface formats, with the
// host's AVX2 used and withheld: each pixel is its fields widened by the rule, whether it fell in a group
// done together or in the rest of the row.
TEST(PlatformScale, WholeWideningsGiveEachPixelsRuleColour) {
    const struct {
        PlatformScaleColours form;
        uint32_t (*rule)(uint32_t);
    } forms[] = {{PlatformScaleColours::Rgb565To32, [](uint32_t p) { return PlatformRgb565To32(p); }},
                 {PlatformScaleColours::Rgb555To32, [](uint32_t p) { return PlatformRgb555To32(p); }}};
    PlatformScaleTables tables;
    for (const bool withheld : {false, true})
        for (const auto& form : forms)
            for (int width = 1; width <= 33; ++width)
                for (int factor : {1, 2}) {
                    HostCpuWithholdAvx2(withheld);
                    SCOPED_TRACE(withheld ? "AVX2 withheld" : "AVX2 used where the host has it");
                    std::vector<uint16_t> source(static_cast<size_t>(width) * 2);
                    for (size_t i = 0; i < source.size(); ++i)
                        source[i] = static_cast<uint16_t>(i * 40503u + 0x1F);
                    const int outWidth = width * factor, outHeight = 2 * factor;
                    std::vector<uint32_t> out(static_cast<size_t>(outWidth) * outHeight + 1, 0x12345678u);
                    PlatformScalePicture(source.data(), width * 2, width, 2, form.form, nullptr, out.data(),
                                         outWidth * 4, outWidth, outHeight, &tables);
                    int wrong = 0;
                    for (int y = 0; y < outHeight; ++y)
                        for (int x = 0; x < outWidth; ++x)
                            wrong += out[static_cast<size_t>(y * outWidth + x)] !=
                                     form.rule(source[static_cast<size_t>(y / factor * width + x / factor)]);
                    EXPECT_EQ(wrong, 0) << "width " << width << " factor " << factor;
                    EXPECT_EQ(out.back(), 0x12345678u) << "written past the picture, width " << width;
                    HostCpuWithholdAvx2(false);
                }
}

const QSize kScreens[] = {{1920, 1080}, {1280, 1024}, {1024, 768}, {3840, 2160}, {300, 200}};

// Each output column and row shows a source column and row at most one away from the painter's choice,
// and the black around the picture is the same.
TEST_F(PlatformPictureTest, ScaledToAScreenEachPixelIsWithinOneOfThePaintersChoice) {
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
        Open(mode, 0);
        const QSize size = PlatformBackSurface.size();
        const QImage columns = Frame(size, QImage::Format_RGB16, [](int x, int) { return uint16_t(x + 1); });
        const QImage rows = Frame(size, QImage::Format_RGB16, [](int, int y) { return uint16_t(y + 1); });
        for (QSize area : kScreens) {
            const QImage want[2] = {PainterPicture(columns, area), PainterPicture(rows, area)};
            Present(columns);
            const QImage shownColumns = Shown(area);
            Present(rows);
            const QImage got[2] = {shownColumns, Shown(area)};
            int worst = 0;
            for (int axis = 0; axis < 2; ++axis)
                for (int y = 0; y < area.height(); ++y)
                    for (int x = 0; x < area.width(); ++x) {
                        const int wanted = Rgb565Of(want[axis].pixel(x, y));
                        const int shown = Rgb565Of(got[axis].pixel(x, y));
                        ASSERT_EQ(wanted == 0, shown == 0) << "black at " << x << "," << y;
                        worst = std::max(worst, std::abs(wanted - shown));
                    }
            EXPECT_LE(worst, 1) << size.width() << " on " << area.width() << "x" << area.height();
        }
    }
}

// A fixed frame of every render mode (the idle machine's static with the message log over it), in
// either surface format: windowed the same pixels as the painter's, full screen each pixel one of the
// frame's within one of the painter's choice.
TEST_F(PlatformPictureTest, EveryRenderModesFrameShowsAsThePainterShowedIt) {
    for (uint8_t format : {uint8_t{0}, uint8_t{1}})
        for (uint8_t mode = 0; mode < 4; ++mode) {
            Open(mode, format);
            AppStaticSeed = 1;
            ShowMessage("Hard Reset");
            AppPresentFrame();
            const QImage frame = PlatformFrontPicture.copy();
            const QSize size = frame.size();
            ASSERT_EQ(size, mode == 0 ? QSize(320, 240) : QSize(640, 480));
            const QImage exact = PainterPicture(frame, size);
            EXPECT_EQ(Differences(Shown(size), exact), 0)
                << "mode " << int(mode) << " format " << int(format);
            const QSize area(1920, 1080);
            const QImage shown = Shown(area);
            const QImage painted = PainterPicture(frame, area);
            const QImage columns = PainterPicture(
                Frame(size, QImage::Format_RGB16, [](int x, int) { return uint16_t(x); }), area);
            const QImage rows = PainterPicture(
                Frame(size, QImage::Format_RGB16, [](int, int y) { return uint16_t(y); }), area);
            const QSize scaled = size.scaled(area, Qt::KeepAspectRatio);
            const QRect target((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2,
                               scaled.width(), scaled.height());
            const auto near = [&](int x, int y, QRgb colour) {
                const int sx = Rgb565Of(columns.pixel(x, y)), sy = Rgb565Of(rows.pixel(x, y));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int fx = sx + dx, fy = sy + dy;
                        if (fx >= 0 && fy >= 0 && fx < size.width() && fy < size.height() &&
                            exact.pixel(fx, fy) == colour)
                            return true;
                    }
                return false;
            };
            int wrong = 0;
            for (int y = 0; y < area.height(); ++y)
                for (int x = 0; x < area.width(); ++x) {
                    if (!target.contains(x, y))
                        wrong += shown.pixel(x, y) != painted.pixel(x, y);
                    else
                        wrong += !near(x, y, shown.pixel(x, y));
                }
            EXPECT_EQ(wrong, 0) << "mode " << int(mode) << " format " << int(format);
        }
}

// Every 16-bit colour of either surface format keeps the painter's colour, in a whole paint or a part.
TEST_F(PlatformPictureTest, EverySixteenBitColourShowsAsThePaintersColour) {
    for (uint8_t format : {uint8_t{0}, uint8_t{1}}) {
        Open(0, format);
        const QImage frame = Frame(QSize(320, 240), PlatformBackSurface.format(),
                                   [](int x, int y) { return static_cast<uint16_t>(y * 320 + x); });
        Present(frame);
        EXPECT_EQ(Differences(Shown(QSize(320, 240)), PainterPicture(frame, QSize(320, 240))), 0)
            << int(format);
    }
}

// The shared-memory picture goes to the server when the loop sleeps between frames, so the next frame
// finds it read and does not wait (a few may, should the server be slow to run).
TEST_F(PlatformPictureTest, EachFrameReachesTheServerWhileTheLoopSleeps) {
    PlatformPictureWidget* picture = PlatformWindowObject->Picture;
    if (!picture->Shared) return; // the widget paints the picture here (see SetUp)
    Open(0, 0);
    PlatformWindowObject->show();
    const QImage frame = Frame(QSize(320, 240), PlatformBackSurface.format(),
                               [](int x, int y) { return static_cast<uint16_t>(x ^ y); });
    const int before = PlatformSharedPictureWaits(picture->Shared);
    for (int i = 0; i < 20; ++i) {
        Present(frame);
        PlatformWindow.WaitIdle(16000);
    }
    EXPECT_LE(PlatformSharedPictureWaits(picture->Shared) - before, 3);
}

// When the graphics card's or the shared-memory picture gives up, the widget paints the frames itself.
TEST_F(PlatformPictureTest, WithoutItsOwnPictureTheWidgetPaintsTheFrame) {
    Open(0, 0);
    PlatformPictureWidget* picture = PlatformWindowObject->Picture;
    picture->DrawOnProcessor();
    PlatformWindow.PumpMessages();
    EXPECT_EQ(picture->Gpu, nullptr);
    EXPECT_EQ(picture->Shared, nullptr);
    const QImage frame = Frame(QSize(320, 240), PlatformBackSurface.format(),
                               [](int x, int y) { return static_cast<uint16_t>(x * 97 + y * 31); });
    Present(frame);
    EXPECT_EQ(Differences(Shown(QSize(320, 240)), PainterPicture(frame, QSize(320, 240))), 0);
}

} // namespace
