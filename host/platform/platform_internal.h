// host/platform/platform_internal.h: what the pieces of the Qt layer share.
#pragma once
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QWidget>
#include <cstdint>
#include <map>

#include "host/app_platform.h"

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

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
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
// Wakes the main thread's event wait; safe from any thread.
void PlatformWakeMainThread();
// Plays a WAV file image once (the about box), or stops it for null.
void PlatformPlayWav(const uint8_t* data, uint32_t length);
// The Game Genie dialog.
void PlatformShowPatchDialog();
