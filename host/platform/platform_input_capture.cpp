// The capture windows on Qt: a small top-most tool window with a caption that shows the prompt and hands
// its key events to the input layer while the capture waits for a key or a button.
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "host/input_capture.h"
#include "host/platform/platform_input.h"
#include "host/platform/platform_input_internal.h"
#include "host/platform/platform_property_sheet.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 48;
constexpr int kPumpMilliseconds = 8;

class CaptureWindow : public QLabel {
  public:
    explicit CaptureWindow(QWidget* owner) : QLabel(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
        setAlignment(Qt::AlignCenter);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(kWidth, kHeight);
        // While it waits, every key of the program is the capture's, even one that a window manager
        // delivers to the sheet below; no shortcut or dialog key acts on it.
        qApp->installEventFilter(this);
    }
    bool WasActive = false;
    bool Lost = false;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                PlatformInputKeyEvent(PlatformInputScanCodeFromQt(*key), event->type() == QEvent::KeyPress);
            return true;
        }
        case QEvent::ShortcutOverride: event->accept(); return true;
        default: return QLabel::eventFilter(target, event);
        }
    }
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::WindowActivate: WasActive = true; break;
        case QEvent::WindowDeactivate:
            if (WasActive) Lost = true;
            PlatformInputFocusLost();
            break;
        case QEvent::Close:
        case QEvent::Hide: Lost = true; break;
        default: break;
        }
        return QLabel::event(event);
    }
};

// The window travels as a QWidget pointer: the input layer checks through it whether it is active.
CaptureWindow* Of(void* window) {
    return static_cast<CaptureWindow*>(static_cast<QWidget*>(window));
}

void* Create(const char* title) {
    // Under the modal sheet only its own windows take input, so the capture window belongs to it.
    QWidget* owner = QApplication::activeModalWidget();
    auto* window = new CaptureWindow(owner ? owner : PlatformOwnerWindow());
    window->setWindowTitle(QString::fromUtf8(title));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus();
    return static_cast<QWidget*>(window);
}

void SetText(void* window, const char* text) {
    Of(window)->setText(QString::fromUtf8(text));
}

// Lost once the window, after it became active, gave the focus away or was closed.
bool HasFocus(void* window) {
    const CaptureWindow* capture = Of(window);
    return !capture->Lost && (!capture->WasActive || capture->isActiveWindow());
}

void Pump() {
    QEventLoop loop;
    QTimer::singleShot(kPumpMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void Destroy(void* window) {
    delete Of(window);
}

} // namespace

void PlatformInstallCaptureWindow() {
    InputCaptureWindow = {Create, SetText, HasFocus, Pump, Destroy};
}
