// The picture on an X desktop without a graphics card: the processor scales the front picture into memory
// that it shares with the X server, and the server copies it into the picture's own window. Painted through
// the window's backing store instead, every frame would wait for a round trip to the server (Qt makes sure
// the server has read the last frame before the next is painted) and pay for Qt's painting around it. Here
// the image goes to the server on a connection of our own, which tells when it has read it; by the next
// frame it almost always has, and only when it has not does the frame wait. Chosen where the server shares
// memory with us and shows 32-bit pixels of 8-8-8 colour; anywhere else the picture widget paints the
// picture itself.
#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QWidget>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "host/platform/platform_internal.h"

namespace {

// Whether the window's visual shows the 32-bit 8-8-8 pixels that the shared image holds.
bool ShowsOurPixels(const xcb_setup_t* setup, xcb_visualid_t visual, uint8_t depth) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    bool wide = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) wide = f.data->bits_per_pixel == 32;
    if (!wide) return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                           v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
        }
    return false;
}

bool Succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::free(error);
    return error == nullptr;
}

class SharedPicture : public QWidget {
  public:
    SharedPicture(PlatformPictureWidget* owner, xcb_connection_t* connection)
        : QWidget(owner), Owner(owner), Connection(connection) {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(owner->rect());
        // What was put goes to the server when this thread is about to sleep: sent at once, it wakes the
        // server, and the scheduler may hand it this processor while the frame is still running.
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { Flush(); });
    }
    ~SharedPicture() override {
        Release();
        xcb_disconnect(Connection);
    }

    // Whether this window's pixels can be shown from shared memory; run once, before the first Show.
    bool Start() {
        if (devicePixelRatioF() != 1.0) return false; // the picture's place is reckoned in screen pixels
        Window = static_cast<xcb_window_t>(winId());
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            Connection, xcb_get_window_attributes(Connection, Window), nullptr);
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, Window), nullptr);
        const bool fits = attributes && geometry &&
                          ShowsOurPixels(xcb_get_setup(Connection), attributes->visual, geometry->depth);
        if (geometry) Depth = geometry->depth;
        std::free(attributes);
        std::free(geometry);
        if (!fits) return false;
        Graphics = xcb_generate_id(Connection);
        const uint32_t values[] = {0, 0}; // black, and no exposures for our own copies
        if (!Succeeded(Connection, xcb_create_gc_checked(Connection, Graphics, Window,
                                                         XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                                                         values)))
            return false;
        CompletionEvent = xcb_get_extension_data(Connection, &xcb_shm_id)->first_event + XCB_SHM_COMPLETION;
        // A server on another machine cannot reach our memory: a small image tells.
        return Allocate(QSize(1, 1));
    }

    // The front picture into the window, with black around it wherever the picture moved or the window
    // was uncovered. False when it cannot be shown this way any more (the connection broke, or shared
    // memory of the picture's size could not be had).
    bool Show(bool everything) {
        if (Failed || xcb_connection_has_error(Connection)) return false;
        Window = static_cast<xcb_window_t>(internalWinId()); // Qt may have made the window anew
        if (!Window) return true;
        const QRect target = Owner->PictureRect();
        if (everything || target != Shown) FillAround(target);
        Shown = target;
        if (target.isEmpty()) {
            Unsent = true;
            return true;
        }
        if (target.size() != Size && !Allocate(target.size())) return false;
        if (Busy) WaitUntilRead();
        Owner->ScaleFrontPicture(Bits, Size.width() * 4, Size, QImage::Format_RGB32);
        xcb_shm_put_image(Connection, Window, Graphics, static_cast<uint16_t>(Size.width()),
                          static_cast<uint16_t>(Size.height()), 0, 0, static_cast<uint16_t>(Size.width()),
                          static_cast<uint16_t>(Size.height()), static_cast<int16_t>(target.left()),
                          static_cast<int16_t>(target.top()), Depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 1,
                          Segment, 0);
        Busy = true;
        Unsent = true;
        TakeEvents();
        return true;
    }

    // Returns once the server has carried out every request made so far.
    void Sync() {
        std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
        Unsent = false;
        TakeEvents();
    }

    void Flush() {
        if (!Unsent) return;
        xcb_flush(Connection);
        Unsent = false;
    }

  protected:
    QPaintEngine* paintEngine() const override { return nullptr; }
    void paintEvent(QPaintEvent*) override {
        Owner->SendPaintMessage();
        if (!Show(true)) Owner->DrawOnProcessor();
    }

  private:
    void FillAround(QRect target) {
        const QRegion around = QRegion(rect()).subtracted(QRegion(target));
        std::vector<xcb_rectangle_t> bars;
        for (const QRect& bar : around)
            bars.push_back({static_cast<int16_t>(bar.left()), static_cast<int16_t>(bar.top()),
                            static_cast<uint16_t>(bar.width()), static_cast<uint16_t>(bar.height())});
        if (!bars.empty())
            xcb_poly_fill_rectangle(Connection, Window, Graphics, static_cast<uint32_t>(bars.size()),
                                    bars.data());
    }

    // A completion that has come in frees the image (errors are dropped: a put that failed frees it too,
    // at the next Sync).
    void TakeEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) {
            if ((event->response_type & 0x7F) == CompletionEvent &&
                reinterpret_cast<const xcb_shm_completion_event_t*>(event)->shmseg == Segment)
                Busy = false;
            std::free(event);
        }
    }

    void WaitUntilRead() {
        TakeEvents();
        if (!Busy) return;
        // Once the server has answered a later request it has read the image.
        ++Waits;
        Sync();
        Busy = false;
    }

    // The image at the picture's size, attached to the server (read only for it).
    bool Allocate(QSize size) {
        Release();
        const size_t bytes = static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()) * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return Fail();
        void* bits = shmat(id, nullptr, 0);
        if (bits == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return Fail();
        }
        Bits = static_cast<uint8_t*>(bits);
        const xcb_shm_seg_t segment = xcb_generate_id(Connection);
        const bool attached = Succeeded(
            Connection, xcb_shm_attach_checked(Connection, segment, static_cast<uint32_t>(id), 1));
        // Gone once both sides let go of it, however the program ends.
        shmctl(id, IPC_RMID, nullptr);
        if (!attached) return Fail();
        Segment = segment;
        Size = size;
        return true;
    }

    bool Fail() {
        Release();
        Failed = true;
        return false;
    }

    void Release() {
        if (Segment) {
            Sync(); // the server is done with it
            xcb_shm_detach(Connection, Segment);
        }
        if (Bits) shmdt(Bits);
        Segment = 0;
        Bits = nullptr;
        Busy = false;
        Size = QSize();
    }

  public:
    int Waits = 0; // frames that waited for the server to read the last

  private:
    bool Failed = false;
    bool Unsent = false; // requests wait in our buffer
    PlatformPictureWidget* Owner;
    xcb_connection_t* Connection;
    xcb_window_t Window = 0;
    xcb_gcontext_t Graphics = 0;
    uint8_t Depth = 24;
    uint8_t CompletionEvent = 0;
    xcb_shm_seg_t Segment = 0; // the image: its segment on the server and its pixels here
    uint8_t* Bits = nullptr;
    bool Busy = false; // the server may still read it
    QSize Size;
    QRect Shown;
};

} // namespace

QWidget* PlatformSharedPictureCreate(PlatformPictureWidget* owner) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    // The server of the environment's display, which Qt talks to as well; Start makes sure that it knows
    // the window.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present) {
        xcb_disconnect(connection);
        return nullptr;
    }
    auto* picture = new SharedPicture(owner, connection);
    if (!picture->Start()) {
        delete picture;
        return nullptr;
    }
    picture->show();
    return picture;
}

bool PlatformSharedPictureShow(QWidget* picture) {
    return static_cast<SharedPicture*>(picture)->Show(false);
}

int PlatformSharedPictureWaits(QWidget* picture) {
    return static_cast<SharedPicture*>(picture)->Waits;
}

void PlatformSharedPictureSync(QWidget* picture) {
    static_cast<SharedPicture*>(picture)->Sync();
}
