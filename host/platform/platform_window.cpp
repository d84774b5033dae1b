// The main window on Qt Widgets: menus from the host's description, the right-click menu sharing them,
// window events turned into the window procedure's messages, keys handed to the input layer and to the
// host's accelerator table, message boxes and the about box.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "host/app_main.h"
#include "host/app_window.h"
#include "host/platform/platform_internal.h"

#include "host/platform/platform_input.h"

PlatformMainWindow* PlatformWindowObject = nullptr;

namespace {

PlatformMainWindow* PendingDelete = nullptr;

// How often a nested event loop (a dialog, a menu, a capture window) looks whether a signal asked the
// program to end.
constexpr int kSignalPollMilliseconds = 100;
QTimer* SignalPoll = nullptr;
QObject* FocusReturn = nullptr;

// A signal came while something waits for the user: every open menu and capture window is closed and
// every modal dialog cancelled, innermost first, so that the commands that opened them return and the
// main loop runs the shutdown. A message box closed so is not lost: its text goes to the error output.
void EndModalWindowsOnSignal() {
    if (!AppQuitSignalled()) return;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != PlatformWindowObject && window->isVisible() && !qobject_cast<QDialog*>(window))
            window->close();
    for (int open = 0; open < 64; ++open) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog) {
            modal->hide();
            continue;
        }
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            std::fprintf(stderr, "%s: %s\n", box->windowTitle().toLocal8Bit().constData(),
                         box->text().toLocal8Bit().constData());
        dialog->reject();
        // The about box and the Game Genie dialog refuse a plain cancel; they end without their OK.
        if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    }
}

// Without a window manager nobody gives the keyboard focus back when a window goes: X hands it to the
// root window and every key is lost until the user clicks. When a dialog or a capture window hides,
// the focus goes to the innermost modal dialog still open, else to the main window.
void ReturnFocus() {
    QWidget* target = QApplication::activeModalWidget();
    if (!target) target = PlatformWindowObject;
    if (!target || !target->isVisible() || target->isMinimized()) return;
    target->raise();
    target->activateWindow();
    if (target == PlatformWindowObject) target->setFocus(Qt::OtherFocusReason);
}

class FocusReturnFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            auto* widget = qobject_cast<QWidget*>(target);
            if (widget && widget->isWindow() && widget != PlatformWindowObject) {
                const Qt::WindowType type = widget->windowType();
                // After the hide is done, and after the command that showed the window had its turn.
                if (type == Qt::Dialog || type == Qt::Tool || type == Qt::Window)
                    QTimer::singleShot(0, this, ReturnFocus);
            }
        }
        return false;
    }
};

// Accelerator keys by PC virtual-key code; 0 for keys that no accelerator uses.
int VirtualKeyFromQt(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Escape: return 0x1B;
    default: return 0;
    }
}

bool OpensMenu(const QKeyEvent& event) {
    if (event.modifiers() != Qt::AltModifier) return false;
    const int key = VirtualKeyFromQt(event.key());
    if (key < 'A' || key > 'Z') return false;
    for (const AppAccelerator& a : AppAccelerators)
        if (a.Key == key && a.Modifiers == kAppKeyAlt) return false;
    return true;
}

int ModifiersFromQt(const QKeyEvent& event) {
    int modifiers = 0;
    const Qt::KeyboardModifiers m = event.modifiers();
    if (m & Qt::ShiftModifier || event.key() == Qt::Key_Backtab) modifiers |= kAppKeyShift;
    if (m & Qt::ControlModifier) modifiers |= kAppKeyControl;
    if (m & Qt::AltModifier) modifiers |= kAppKeyAlt;
    return modifiers;
}

// Builds the menus of the description under parent; returns the entries used.
int BuildMenu(PlatformMainWindow* window, QWidget* parent, const AppMenuEntry* menu, int count, int at,
              std::vector<QMenu*>* topLevel) {
    while (at < count) {
        const AppMenuEntry& entry = menu[at++];
        switch (entry.Kind) {
        case AppMenuKind::End: return at;
        case AppMenuKind::Separator:
            if (auto* m = qobject_cast<QMenu*>(parent)) m->addSeparator();
            break;
        case AppMenuKind::Popup: {
            auto* sub = new QMenu(QString::fromUtf8(entry.Text), parent);
            if (auto* bar = qobject_cast<QMenuBar*>(parent)) {
                bar->addMenu(sub);
                if (topLevel) topLevel->push_back(sub);
                QObject::connect(sub, &QMenu::aboutToShow, window,
                                 [window] { window->Procedure(AppMessage::EnterMenuLoop, 0, 0); });
            } else {
                qobject_cast<QMenu*>(parent)->addMenu(sub);
            }
            at = BuildMenu(window, sub, menu, count, at, nullptr);
            break;
        }
        case AppMenuKind::Item: {
            QString text = QString::fromUtf8(entry.Text);
            if (entry.Shortcut && entry.Shortcut[0])
                text += QLatin1Char('\t') + QString::fromUtf8(entry.Shortcut);
            auto* m = qobject_cast<QMenu*>(parent);
            if (!m) break;
            QAction* action = m->addAction(text);
            action->setCheckable(entry.Checkable);
            const int command = entry.Command;
            QObject::connect(action, &QAction::triggered, window, [window, command, action] {
                // Check marks are the host's: a click only sends the command.
                if (action->isCheckable()) action->setChecked(!action->isChecked());
                window->Procedure(AppMessage::Command, command, 0);
            });
            window->Actions[command] = action;
            break;
        }
        }
    }
    return at;
}

bool CreateWindow(const char* title, const AppMenuEntry* menu, int entries, AppWindowProcedure procedure) {
    if (PlatformWindowObject) return false;
    auto* window = new PlatformMainWindow(procedure);
    window->setWindowTitle(QString::fromUtf8(title));
    std::vector<QMenu*> topLevel;
    BuildMenu(window, window->menuBar(), menu, entries, 0, &topLevel);
    // The right-click menu: a title line, then the main menu's top-level menus themselves, so both
    // show the same check marks.
    window->Popup = new QMenu(window);
    QAction* head = window->Popup->addAction(QStringLiteral("Talo"));
    head->setEnabled(false);
    for (QMenu* sub : topLevel)
        window->Popup->addMenu(sub);
    PlatformWindowObject = window;
    procedure(AppMessage::Create, 0, 0);
    return true;
}

void DestroyWindow() {
    PlatformMainWindow* window = PlatformWindowObject;
    if (!window) return;
    window->hide();
    PlatformWindowObject = nullptr;
    window->Procedure(AppMessage::Destroy, 0, 0);
    // Deleted from the main loop, outside the event handler that may have asked for it.
    PendingDelete = window;
}

void DeletePending() {
    delete PendingDelete;
    PendingDelete = nullptr;
}

void SetTitle(const char* text) {
    if (PlatformWindowObject) PlatformWindowObject->setWindowTitle(QString::fromLatin1(text));
}

void SetClientSize(int width, int height) {
    PlatformMainWindow* window = PlatformWindowObject;
    if (!window || window->isFullScreen()) return;
    window->Picture->setFixedSize(width, height);
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->adjustSize();
    window->setFixedSize(window->sizeHint());
}

void SetMenuCheck(int command, bool checked) {
    if (!PlatformWindowObject) return;
    auto it = PlatformWindowObject->Actions.find(command);
    if (it != PlatformWindowObject->Actions.end()) it->second->setChecked(checked);
}

void SetMenuEnabled(int command, bool enabled) {
    if (!PlatformWindowObject) return;
    auto it = PlatformWindowObject->Actions.find(command);
    if (it != PlatformWindowObject->Actions.end()) it->second->setEnabled(enabled);
}

void SetMenuText(int command, const char* text) {
    if (!PlatformWindowObject) return;
    auto it = PlatformWindowObject->Actions.find(command);
    if (it == PlatformWindowObject->Actions.end()) return;
    it->second->setVisible(text != nullptr);
    // A drive's name is shown as it stands, never as a mnemonic.
    if (text) it->second->setText(QString::fromLatin1(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void ShowPopupMenu(int x, int y) {
    if (PlatformWindowObject) PlatformWindowObject->Popup->exec(QPoint(x, y));
}

void SetCursorVisible(bool visible) {
    if (!PlatformWindowObject) return;
    if (visible)
        PlatformWindowObject->unsetCursor();
    else
        PlatformWindowObject->setCursor(Qt::BlankCursor);
}

void PumpMessages() {
    DeletePending();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    DeletePending();
}

// Blocks in the event dispatcher until an event arrives or the timer ends the wait.
void WaitMessages(int timeoutMs) {
    DeletePending();
    static QTimer* timer = nullptr;
    if (!timer) {
        timer = new QTimer(qApp);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, [] {});
    }
    timer->start(std::max(1, timeoutMs));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    timer->stop();
    DeletePending();
}

// Sleeps outside the event loop: the events that come meanwhile wait for the pump that follows. What the
// window has drawn goes to the display server first, as the dispatcher sends it before it blocks.
void WaitIdle(int microseconds) {
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

void MessageBox(const char* text, const char* caption, bool owned, bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::NoIcon, QString::fromUtf8(caption),
                    QString::fromUtf8(text), QMessageBox::Ok, owned ? PlatformWindowObject : nullptr);
    box.exec();
}

// The about box closes only through its OK button.
class AboutDialog : public QDialog {
  public:
    using QDialog::QDialog;
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

void About(const char* text, const uint8_t* sound, uint32_t soundLength) {
    AboutDialog dialog(PlatformWindowObject);
    dialog.setWindowTitle(QStringLiteral("About Talo"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QString::fromUtf8(text), &dialog);
    label->setObjectName(QStringLiteral("AboutText"));
    layout->addWidget(label);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("AboutOk"));
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(0); });
    if (sound) PlatformPlayWav(sound, soundLength);
    dialog.exec();
    PlatformPlayWav(nullptr, 0);
}

} // namespace

PlatformMainWindow::PlatformMainWindow(AppWindowProcedure procedure) : Procedure(procedure) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFocusPolicy(Qt::StrongFocus);
    Picture = new PlatformPictureWidget(this);
    setCentralWidget(Picture);
    Picture->setFixedSize(640, 480);
}

bool PlatformMainWindow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool pressed = event->type() == QEvent::KeyPress;
        const int scanCode = PlatformInputScanCodeFromQt(*key);
        if (!key->isAutoRepeat()) PlatformInputKeyEvent(scanCode, pressed);
        if (pressed) AppTranslateAccelerator(VirtualKeyFromQt(key->key()), ModifiersFromQt(*key), scanCode);
        return true; // Tab and the other keys never move the focus
    }
    case QEvent::ShortcutOverride:
        // Every key is the program's, except Alt with a letter that no accelerator takes: that opens a
        // menu by its mnemonic.
        if (OpensMenu(*static_cast<QKeyEvent*>(event)))
            event->ignore();
        else
            event->accept();
        return true;
    case QEvent::WindowDeactivate:
    case QEvent::FocusOut: PlatformInputFocusLost(); break;
    case QEvent::WindowActivate: Procedure(AppMessage::Activate, 1, 0); break;
    default: break;
    }
    return QMainWindow::event(event);
}

void PlatformMainWindow::closeEvent(QCloseEvent* event) {
    // The window procedure decides; its default destroys the window.
    event->ignore();
    Procedure(AppMessage::Close, 0, 0);
}

void PlatformMainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        const int kind = isMinimized() ? kAppSizeMinimized : kAppSizeRestored;
        Procedure(AppMessage::Size, kind, 0);
    }
    QMainWindow::changeEvent(event);
}

void PlatformMainWindow::moveEvent(QMoveEvent*) {
    Procedure(AppMessage::Move, 0, 0);
}

PlatformPictureWidget::PlatformPictureWidget(PlatformMainWindow* owner) : QWidget(owner), Owner(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    Gpu = PlatformGlPictureCreate(this);
    if (!Gpu) Shared = PlatformSharedPictureCreate(this);
}

void PlatformPictureWidget::DrawOnProcessor() {
    for (QWidget** picture : {&Gpu, &Shared}) {
        if (!*picture) continue;
        (*picture)->hide();
        (*picture)->deleteLater();
        *picture = nullptr;
    }
    update();
}

void PlatformPictureWidget::resizeEvent(QResizeEvent*) {
    for (QWidget* picture : {Gpu, Shared})
        if (picture) picture->setGeometry(rect());
}

namespace {

// The format of the image that the window is painted into; 16-bit and 32-bit screens are scaled to
// directly, any other is served 32-bit pixels.
QImage::Format ScreenFormat(const QWidget* widget) {
    QBackingStore* store = widget->backingStore();
    const QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (device && device->devType() == QInternal::Image &&
        static_cast<const QImage*>(device)->format() == QImage::Format_RGB16)
        return QImage::Format_RGB16;
    return QImage::Format_RGB32;
}

} // namespace

QRect PlatformPictureWidget::PictureRect() const {
    if (PlatformFrontPicture.isNull()) return {};
    const QRect area = rect();
    const QSize picture = PlatformFrontPicture.size();
    if (picture == area.size()) return area;
    const QSize scaled = picture.scaled(area.size(), Qt::KeepAspectRatio);
    return {(area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2, scaled.width(),
            scaled.height()};
}

void PlatformPictureWidget::ShowFrontPicture() {
    // A paint in progress shows it now.
    if (Painting) return;
    if (Gpu) {
        Gpu->update();
        return;
    }
    if (Shared) {
        if (PlatformSharedPictureShow(Shared)) return;
        DrawOnProcessor();
        return;
    }
    const QRect target = PictureRect();
    if (target == Shown)
        update(target);
    else
        update();
}

// The colours come from Qt's own conversion of every 16-bit pixel, so the scaled picture shows exactly
// the colours that a painter would.
void PlatformPictureWidget::ChooseColours(QImage::Format to) {
    const QImage::Format from = PlatformFrontPicture.format();
    if (from == ColoursFrom && to == ColoursTo) return;
    QImage every(256, 256, from);
    for (int y = 0; y < 256; ++y) {
        auto* line = reinterpret_cast<uint16_t*>(every.scanLine(y));
        for (int x = 0; x < 256; ++x)
            line[x] = static_cast<uint16_t>(y << 8 | x);
    }
    const QImage converted = every.convertToFormat(to);
    Colours16.clear();
    Colours32.clear();
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            if (to == QImage::Format_RGB16)
                Colours16.push_back(reinterpret_cast<const uint16_t*>(converted.constScanLine(y))[x]);
            else
                Colours32.push_back(reinterpret_cast<const uint32_t*>(converted.constScanLine(y))[x]);
        }
    ColoursFrom = from;
    ColoursTo = to;
    // A rule that gives every entry of the table serves in its place.
    const auto follows = [](const auto& table, auto rule) {
        for (uint32_t p = 0; p < table.size(); ++p)
            if (table[p] != rule(p)) return false;
        return !table.empty();
    };
    if (from == QImage::Format_RGB16 && follows(Colours32, PlatformRgb565To32))
        ColourForm = PlatformScaleColours::Rgb565To32;
    else if (from == QImage::Format_RGB555 && follows(Colours32, PlatformRgb555To32))
        ColourForm = PlatformScaleColours::Rgb555To32;
    else if (follows(Colours16, [](uint32_t p) { return p; }))
        ColourForm = PlatformScaleColours::Same16;
    else
        ColourForm = PlatformScaleColours::Table;
}

void PlatformPictureWidget::ScaleFrontPicture(uchar* bits, qsizetype pitch, QSize size, QImage::Format to) {
    ChooseColours(to);
    const auto* source = reinterpret_cast<const uint16_t*>(PlatformFrontPicture.constBits());
    const ptrdiff_t sourcePitch = PlatformFrontPicture.bytesPerLine();
    const int width = PlatformFrontPicture.width(), height = PlatformFrontPicture.height();
    if (to == QImage::Format_RGB16)
        PlatformScalePicture(source, sourcePitch, width, height, ColourForm, Colours16.data(),
                             reinterpret_cast<uint16_t*>(bits), pitch, size.width(), size.height(), &Tables);
    else
        PlatformScalePicture(source, sourcePitch, width, height, ColourForm, Colours32.data(),
                             reinterpret_cast<uint32_t*>(bits), pitch, size.width(), size.height(), &Tables);
}

namespace {

// The image that the painter paints into, when the picture can be written straight into it: a raster
// image of the screen's format at one pixel per pixel, reached through a whole-pixel shift (filled in).
QImage* DirectTarget(QPainter& painter, QImage::Format format, QPoint* shift) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->devicePixelRatio() != 1.0) return nullptr;
    const QImage::Format has = image->format();
    const bool fits = format == QImage::Format_RGB16
                          ? has == QImage::Format_RGB16
                          : has == QImage::Format_RGB32 || has == QImage::Format_ARGB32_Premultiplied ||
                                has == QImage::Format_ARGB32;
    if (!fits) return nullptr;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate) return nullptr;
    const int dx = static_cast<int>(transform.dx()), dy = static_cast<int>(transform.dy());
    if (dx != transform.dx() || dy != transform.dy()) return nullptr;
    *shift = QPoint(dx, dy);
    return image;
}

} // namespace

void PlatformPictureWidget::SendPaintMessage() {
    Painting = true;
    Owner->Procedure(AppMessage::Paint, 0, 0);
    Painting = false;
}

void PlatformPictureWidget::paintEvent(QPaintEvent* event) {
    if (Gpu || Shared) return; // it covers the widget and paints itself
    SendPaintMessage();
    QPainter painter(this);
    const QRect target = PictureRect();
    // Black around the picture (in full screen) and wherever there is none.
    for (const QRect& bar : event->region().subtracted(QRegion(target)))
        painter.fillRect(bar, Qt::black);
    Shown = target;
    if (target.isEmpty()) return;
    const QImage::Format format = ScreenFormat(this);
    // The picture is written straight into the window's image when the paint covers all of it; else
    // it is scaled into an image of the screen's format, which the painter copies as it stands.
    QPoint shift;
    QImage* direct = QRegion(target).subtracted(event->region()).isEmpty()
                         ? DirectTarget(painter, format, &shift)
                         : nullptr;
    const QRect at = target.translated(shift);
    if (direct && direct->rect().contains(at)) {
        painter.end();
        // constBits: the image belongs to the window, it must not be detached from it.
        uchar* bits = const_cast<uchar*>(direct->constBits()) + at.top() * direct->bytesPerLine() +
                      at.left() * (format == QImage::Format_RGB16 ? 2 : 4);
        ScaleFrontPicture(bits, direct->bytesPerLine(), target.size(), format);
        return;
    }
    if (Scaled.size() != target.size() || Scaled.format() != format) Scaled = QImage(target.size(), format);
    ScaleFrontPicture(Scaled.bits(), Scaled.bytesPerLine(), target.size(), format);
    painter.drawImage(target.topLeft(), Scaled);
}

void PlatformPictureWidget::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at = event->globalPos();
    Owner->Procedure(AppMessage::ContextMenu, at.x(), at.y());
}

void PlatformInstallWindow() {
    PlatformWindow.Create = CreateWindow;
    PlatformWindow.Destroy = DestroyWindow;
    PlatformWindow.SetTitle = SetTitle;
    PlatformWindow.SetClientSize = SetClientSize;
    PlatformWindow.SetMenuCheck = SetMenuCheck;
    PlatformWindow.SetMenuEnabled = SetMenuEnabled;
    PlatformWindow.ShowPopupMenu = ShowPopupMenu;
    PlatformWindow.SetCursorVisible = SetCursorVisible;
    PlatformWindow.PumpMessages = PumpMessages;
    PlatformWindow.WaitMessages = WaitMessages;
    PlatformWindow.WaitIdle = WaitIdle;
    PlatformWindow.MessageBox = MessageBox;
    PlatformWindow.About = About;
    PlatformWindow.PatchDialog = PlatformShowPatchDialog;
    PlatformWindow.SetMenuText = SetMenuText;
    if (!SignalPoll) {
        SignalPoll = new QTimer(qApp);
        QObject::connect(SignalPoll, &QTimer::timeout, EndModalWindowsOnSignal);
        SignalPoll->start(kSignalPollMilliseconds);
    }
    if (!FocusReturn) {
        FocusReturn = new FocusReturnFilter(qApp);
        qApp->installEventFilter(FocusReturn);
    }
}

void PlatformUninstallWindow() {
    delete SignalPoll;
    SignalPoll = nullptr;
    delete FocusReturn; // its destruction removes the filter
    FocusReturn = nullptr;
    if (PlatformWindowObject) {
        delete PlatformWindowObject;
        PlatformWindowObject = nullptr;
    }
    DeletePending();
}
