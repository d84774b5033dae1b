// host/platform/platform_internal.h: what the pieces of the Qt layer share.
#pragma once
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QWidget>
#include <cstdint>
#include <map>

#include "host/app_platform.h"
#include "host/platform/platform_scale.h"

class PlatformPictureWidget;

// The main window: a menu bar over the picture, whose size is the client area.
class PlatformMainWindow : public QMainWindow {
  public:
    explicit PlatformMainWindow(AppWindowProcedure procedure);
    AppWindowProcedure Procedure;
    PlatformPictureWidget* Picture = nullptr;
    QMenu* Popup = nullptr;
    std::map<int, QAction*> Actions; // menu items by command identifier

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
};

class PlatformPictureWidget : public QWidget {
  public:
    explicit PlatformPictureWidget(PlatformMainWindow* owner);
    PlatformMainWindow* Owner;
    bool Painting = false;
    // The window procedure's paint message, during which a new front picture waits for this paint.
    void SendPaintMessage();
    // Where the front picture shows: the whole widget at its own size, else scaled with its aspect kept,
    // centred on black. Empty while there is no picture.
    QRect PictureRect() const;
    // A new front picture: the shared-memory picture shows it at once, the graphics card's on its next
    // paint; else the widget repaints its rectangle (the whole widget when that rectangle moved).
    void ShowFrontPicture();
    // The front picture scaled to size, in the pixels of format (16-bit or 32-bit), at bits.
    void ScaleFrontPicture(uchar* bits, qsizetype pitch, QSize size, QImage::Format to);
    // The graphics card's picture over the whole widget, or null when the processor draws it.
    QWidget* Gpu = nullptr;
    // Else, on an X desktop, the processor's picture shown from shared memory over the whole widget, or
    // null when the widget paints it.
    QWidget* Shared = nullptr;
    // Neither of them: the widget paints the picture from now on.
    void DrawOnProcessor();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void ChooseColours(QImage::Format to);
    QImage Scaled; // the front picture at its shown size, in the screen's format
    QRect Shown;   // the picture's rectangle at the last paint
    PlatformScaleTables Tables;
    QImage::Format ColoursFrom = QImage::Format_Invalid, ColoursTo = QImage::Format_Invalid;
    std::vector<uint32_t> Colours32; // the screen's pixel of every 16-bit pixel
    std::vector<uint16_t> Colours16;
    PlatformScaleColours ColourForm = PlatformScaleColours::Table;
};

// The one main window, null before it is created and once it is destroyed.
extern PlatformMainWindow* PlatformWindowObject;
// The back surface and the picture last shown.
extern QImage PlatformBackSurface;
extern QImage PlatformFrontPicture;

void PlatformInstallWindow();
void PlatformInstallDisplay();
void PlatformInstallAudio();
void PlatformInstallDialogs();
void PlatformUninstallAudio();
void PlatformUninstallWindow();
// The graphics card's picture for the widget, or null when this desktop has no context that a graphics
// card renders (a software renderer counts only once allowed; the tests allow it).
QWidget* PlatformGlPictureCreate(PlatformPictureWidget* owner);
void PlatformGlAllowSoftware(bool allowed);
// The picture shown from memory shared with the X server, or null when this is no X desktop or its server
// cannot share memory with us or show our pixels.
QWidget* PlatformSharedPictureCreate(PlatformPictureWidget* owner);
// Shows the front picture now; false when it cannot be shown that way any more.
bool PlatformSharedPictureShow(QWidget* picture);
// Returns once the server has shown everything sent to it.
void PlatformSharedPictureSync(QWidget* picture);
// How many frames so far found the server still reading the last one and waited for it.
int PlatformSharedPictureWaits(QWidget* picture);

// Plays a WAV file image once (the about box), or stops it for null.
void PlatformPlayWav(const uint8_t* data, uint32_t length);
// The Game Genie dialog.
void PlatformShowPatchDialog();
