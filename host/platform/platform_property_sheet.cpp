// The configuration sheet "Talo Configuration" on Qt widgets. Each page's controls mirror a
// ConfigPageControls record: the widgets are read into it before an event reaches the page procedure
// and written back from it afterwards.
#include "host/platform/platform_property_sheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "host/config_file.h"
#include "host/platform/platform_internal.h"

namespace {

// The header's TypeList, DeviceList and CaptureButton index widgets_ with a literal 3, so this
// value and those accessors must change together.
constexpr int kControllersPage = 3;
constexpr int kSegaCdPage = 2;
// Rows 0 and 4 alone take input; BuildControllersPage greys out the others and gives them
// ConfigMultitapNote as a tooltip.
constexpr int kEnabledRows[2] = {0, 4};

bool RowEnabled(int row) {
    return row == kEnabledRows[0] || row == kEnabledRows[1];
}

// The sheet lives on the stack for one showing: exec blocks until it closes, and edits that were
// not applied vanish with it. The result is QDialog's code, 1 after OK and 0 after Cancel.
int ShowSheet() {
    PlatformPropertySheet sheet(PlatformOwnerWindow());
    return sheet.exec();
}

} // namespace

QWidget* PlatformOwnerWindow() {
    return PlatformWindowObject;
}

PlatformPropertySheet::PlatformPropertySheet(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Talo Configuration"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    for (int page = 0; page < kConfigPageCount; ++page) {
        QWidget* widget = page == kControllersPage ? BuildControllersPage() : BuildTextPage(page);
        pages_->addTab(widget, QString::fromUtf8(ConfigPageLayouts[page].Title));
    }
    layout->addWidget(pages_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    apply_ = buttons->addButton(QDialogButtonBox::Apply);
    apply_->setEnabled(false);
    layout->addWidget(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] {
        // OK applies the opened pages even while the Apply button is disabled, and does so before
        // the dialog closes.
        ApplyOpenedPages();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] { ApplyOpenedPages(); });
    // A page is filled from the settings the first time it is shown; the sheet starts on the first.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        // Qt passes -1 when no tab is current, which must not index opened_. A page already opened
        // is left alone, so edits survive switching tabs.
        if (page >= 0 && !opened_[page]) OpenPage(page);
    });
    // The first tab became current while the tabs were being added, before the handler above was
    // connected, so no signal will open it.
    OpenPage(0);
}

// The button ids are the choice numbers given in BuildTextPage; an id without a button yields
// null.
QAbstractButton* PlatformPropertySheet::ReadAheadChoice(int choice) const {
    return widgets_[kSegaCdPage].ReadAhead->button(choice);
}

QAbstractButton* PlatformPropertySheet::NamingChoice(int choice) const {
    return widgets_[kSegaCdPage].Naming->button(choice);
}

QWidget* PlatformPropertySheet::BuildTextPage(int page) {
    const ConfigPageLayout& layout = ConfigPageLayouts[page];
    // Slots beyond the layout's counts stay null, and that is how ReadWidgets and WriteWidgets
    // tell which controls a page has.
    PageWidgets& widgets = widgets_[page];
    // Made without a parent: the tab widget takes ownership in addTab, and the layouts give the
    // child controls their parent.
    auto* widget = new QWidget;
    auto* column = new QVBoxLayout(widget);
    auto* grid = new QGridLayout;
    for (int i = 0; i < layout.TextCount; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(layout.Texts[i].Label)), i, 0);
        widgets.Texts[i] = new QLineEdit;
        widgets.Texts[i]->setMaxLength(kSettingPathSize - 1);
        widgets.Texts[i]->setMinimumWidth(320);
        grid->addWidget(widgets.Texts[i], i, 1);
        // textEdited reports typing only, not setText, so WriteWidgets can refill the field
        // without starting another Send.
        connect(widgets.Texts[i], &QLineEdit::textEdited, this,
                [this, page, i] { Send(page, ConfigPageEvent::Edit, i); });
        widgets.Browse[i] = new QPushButton(QStringLiteral("Browse..."));
        grid->addWidget(widgets.Browse[i], i, 2);
        connect(widgets.Browse[i], &QPushButton::clicked, this,
                [this, page, i] { Send(page, ConfigPageEvent::Browse, i); });
    }
    column->addLayout(grid);
    for (int i = 0; i < layout.CheckCount; ++i) {
        widgets.Checks[i] = new QCheckBox(QString::fromUtf8(layout.Checks[i].Label));
        column->addWidget(widgets.Checks[i]);
        connect(widgets.Checks[i], &QCheckBox::clicked, this,
                [this, page, i] { Send(page, ConfigPageEvent::Check, i); });
    }
    if (page == kSegaCdPage) {
        auto addGroup = [&](const char* title, const char* const* labels, int count) {
            auto* box = new QGroupBox(QString::fromUtf8(title));
            auto* row = new QHBoxLayout(box);
            auto* group = new QButtonGroup(box);
            for (int choice = 0; choice < count; ++choice) {
                auto* button = new QRadioButton(QString::fromUtf8(labels[choice]));
                // Explicit ids from 0 let checkedId serve directly as the record's value, with -1
                // left to mean that nothing is checked.
                group->addButton(button, choice);
                row->addWidget(button);
            }
            // Both groups send the same event with control 0; the procedure finds the new choice
            // in the record, which Send has just read from the buttons.
            connect(group, &QButtonGroup::idClicked, this,
                    [this] { Send(kSegaCdPage, ConfigPageEvent::Choice, 0); });
            column->addWidget(box);
            return group;
        };
        widgets.ReadAhead = addGroup("CD Read-Ahead", ConfigReadAheadLabels, kConfigReadAheadChoices);
        widgets.Naming = addGroup("Backup RAM Files", ConfigNamingLabels, 2);
    }
    column->addStretch(1);
    return widget;
}

QWidget* PlatformPropertySheet::BuildControllersPage() {
    PageWidgets& widgets = widgets_[kControllersPage];
    auto* widget = new QWidget;
    auto* grid = new QGridLayout(widget);
    ConfigDeviceList devices;
    // The devices are listed once, while the sheet is built, and every row gets the same list in
    // the same order, so a combo box index is a position in that list.
    ConfigListDevices(devices);
    for (int row = 0; row < kConfigPortRows; ++row) {
        auto* label = new QLabel(QString::fromUtf8(ConfigPortLabels[row]));
        grid->addWidget(label, row, 0);
        widgets.Types[row] = new QComboBox;
        for (const char* type : ConfigTypeLabels)
            widgets.Types[row]->addItem(QString::fromUtf8(type));
        grid->addWidget(widgets.Types[row], row, 1);
        widgets.Devices[row] = new QComboBox;
        for (int position = 0; position < devices.Count; ++position)
            widgets.Devices[row]->addItem(QString::fromUtf8(devices.Names[position]));
        grid->addWidget(widgets.Devices[row], row, 2);
        widgets.Capture[row] = new QPushButton(QStringLiteral("Set Controls..."));
        grid->addWidget(widgets.Capture[row], row, 3);
        const bool enabled = RowEnabled(row);
        for (QWidget* control :
             {static_cast<QWidget*>(label), static_cast<QWidget*>(widgets.Types[row]),
              static_cast<QWidget*>(widgets.Devices[row]), static_cast<QWidget*>(widgets.Capture[row])}) {
            // A disabled row still has its widgets, so its values keep passing through ReadWidgets
            // and WriteWidgets like those of an enabled one.
            control->setEnabled(enabled);
            if (!enabled) control->setToolTip(QString::fromUtf8(ConfigMultitapNote));
        }
        // Connected only after the lists are filled: the first addItem moves the index from -1 to
        // 0 and would otherwise send Select for a page not yet opened.
        auto select = [this, row] { Send(kControllersPage, ConfigPageEvent::Select, row); };
        connect(widgets.Types[row], &QComboBox::currentIndexChanged, this, select);
        connect(widgets.Devices[row], &QComboBox::currentIndexChanged, this, select);
        connect(widgets.Capture[row], &QPushButton::clicked, this,
                [this, row] { Send(kControllersPage, ConfigPageEvent::Capture, row); });
    }
    grid->setRowStretch(kConfigPortRows, 1);
    return widget;
}

// The procedure fills the record first and the widgets follow. Nothing is read from the widgets
// beforehand, as they hold no settings yet, and the procedure's result is ignored, so opening a
// page does not enable Apply.
void PlatformPropertySheet::OpenPage(int page) {
    opened_[page] = true;
    ConfigPageProcs[page](ConfigPageEvent::Open, 0, controls_[page]);
    WriteWidgets(page);
    if (widgets_[page].Texts[0]) widgets_[page].Texts[0]->setFocus();
}

// Picking the second type in row 4, say, sets Types[4] to 1 in the record, then calls the
// procedure with Select and 4, then shows whatever the procedure left in the record.
void PlatformPropertySheet::Send(int page, ConfigPageEvent event, int control) {
    ReadWidgets(page);
    if (ConfigPageProcs[page](event, control, controls_[page])) {
        changed_[page] = true;
        apply_->setEnabled(true);
    }
    WriteWidgets(page);
}

void PlatformPropertySheet::ReadWidgets(int page) {
    const PageWidgets& widgets = widgets_[page];
    ConfigPageControls& controls = controls_[page];
    for (int i = 0; i < kConfigMaxTexts; ++i)
        if (widgets.Texts[i])
            ConfigStoreText(controls.Texts[i], kSettingPathSize,
                            widgets.Texts[i]->text().toUtf8().constData());
    for (int i = 0; i < kConfigMaxChecks; ++i)
        if (widgets.Checks[i]) controls.Checks[i] = widgets.Checks[i]->isChecked();
    // checkedId gives -1 when no button is checked, and WriteWidgets turns that back into an empty
    // group.
    if (widgets.ReadAhead) controls.ReadAhead = widgets.ReadAhead->checkedId();
    if (widgets.Naming) controls.Naming = widgets.Naming->checkedId();
    for (int row = 0; row < kConfigPortRows; ++row) {
        if (widgets.Types[row]) controls.Types[row] = widgets.Types[row]->currentIndex();
        if (widgets.Devices[row]) controls.Devices[row] = widgets.Devices[row]->currentIndex();
    }
}

void PlatformPropertySheet::WriteWidgets(int page) {
    const PageWidgets& widgets = widgets_[page];
    const ConfigPageControls& controls = controls_[page];
    for (int i = 0; i < kConfigMaxTexts; ++i) {
        // Only a text that changed is set: setting it moves the cursor of a field being edited.
        const QString text = QString::fromUtf8(controls.Texts[i]);
        if (widgets.Texts[i] && widgets.Texts[i]->text() != text) widgets.Texts[i]->setText(text);
    }
    // setChecked does not emit clicked, the signal connected to Send, so no blocker is needed
    // here.
    for (int i = 0; i < kConfigMaxChecks; ++i)
        if (widgets.Checks[i]) widgets.Checks[i]->setChecked(controls.Checks[i]);
    auto choose = [](QButtonGroup* group, int id) {
        // An exclusive group cannot show "none" while a button is checked.
        group->setExclusive(false);
        // With id 1 only the second button ends up checked; with -1 no id matches and all are
        // cleared. Exclusivity is then restored for the user's clicks.
        for (QAbstractButton* button : group->buttons())
            button->setChecked(group->id(button) == id);
        group->setExclusive(true);
    };
    if (widgets.ReadAhead) choose(widgets.ReadAhead, controls.ReadAhead);
    if (widgets.Naming) choose(widgets.Naming, controls.Naming);
    for (int row = 0; row < kConfigPortRows; ++row) {
        if (widgets.Types[row]) {
            // currentIndexChanged also fires for changes made by code. Unblocked, setting Types[0]
            // would run Send at once, and its ReadWidgets would overwrite the new Devices[0] in
            // the record with the old index still on screen.
            const QSignalBlocker blocker(widgets.Types[row]);
            widgets.Types[row]->setCurrentIndex(controls.Types[row]);
        }
        if (widgets.Devices[row]) {
            const QSignalBlocker blocker(widgets.Devices[row]);
            widgets.Devices[row]->setCurrentIndex(controls.Devices[row]);
        }
    }
}

void PlatformPropertySheet::ApplyOpenedPages() {
    for (int page = 0; page < kConfigPageCount; ++page) {
        // The record of a page never opened is still all zeros, and applying it would hand those
        // to the procedure in place of the settings.
        if (!opened_[page]) continue;
        ReadWidgets(page);
        ConfigPageProcs[page](ConfigPageEvent::Apply, 0, controls_[page]);
        changed_[page] = false;
    }
    // Apply stays disabled until a later Send has a procedure report a change.
    apply_->setEnabled(false);
}

void PlatformInstallPropertySheet() {
    // Each call through this entry builds a new sheet, so its pages are filled from the settings
    // afresh.
    ConfigSheet.Show = ShowSheet;
}
