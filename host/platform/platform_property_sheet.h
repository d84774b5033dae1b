// host/platform/platform_property_sheet.h: the configuration sheet on Qt: a modal dialog with one tab per
// page and OK, Cancel and Apply, built from ConfigPageLayouts and driven by the page procedures.
#pragma once
#include <QDialog>

#include "host/config_sheet.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

class PlatformPropertySheet : public QDialog {
  public:
    explicit PlatformPropertySheet(QWidget* owner);

    QTabWidget* Pages() const { return pages_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* ApplyButton() const { return apply_; }
    QLineEdit* Text(int page, int field) const { return widgets_[page].Texts[field]; }
    QPushButton* BrowseButton(int page, int field) const { return widgets_[page].Browse[field]; }
    QCheckBox* Check(int page, int field) const { return widgets_[page].Checks[field]; }
    QAbstractButton* ReadAheadChoice(int choice) const;
    QAbstractButton* NamingChoice(int choice) const;
    QComboBox* TypeList(int row) const { return widgets_[3].Types[row]; }
    QComboBox* DeviceList(int row) const { return widgets_[3].Devices[row]; }
    QPushButton* CaptureButton(int row) const { return widgets_[3].Capture[row]; }
    bool PageOpened(int page) const { return opened_[page]; }

  private:
    struct PageWidgets {
        QLineEdit* Texts[kConfigMaxTexts] = {};
        QPushButton* Browse[kConfigMaxTexts] = {};
        QCheckBox* Checks[kConfigMaxChecks] = {};
        QButtonGroup* ReadAhead = nullptr;
        QButtonGroup* Naming = nullptr;
        QComboBox* Types[kConfigPortRows] = {};
        QComboBox* Devices[kConfigPortRows] = {};
        QPushButton* Capture[kConfigPortRows] = {};
    };
    QWidget* BuildTextPage(int page);
    QWidget* BuildControllersPage();
    void OpenPage(int page);
    void Send(int page, ConfigPageEvent event, int control);
    void ReadWidgets(int page);
    void WriteWidgets(int page);
    void ApplyOpenedPages();

    QTabWidget* pages_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    PageWidgets widgets_[kConfigPageCount];
    ConfigPageControls controls_[kConfigPageCount] = {};
    bool opened_[kConfigPageCount] = {};
    bool changed_[kConfigPageCount] = {};
};

// The main window the sheet and the capture windows belong to; null while there is none.
QWidget* PlatformOwnerWindow();
// Puts the sheet and the capture windows into their tables.
void PlatformInstallPropertySheet();
