// The Game Genie dialog: a code field, a description field, a list of the codes in which the selected
// lines are the enabled codes, and the buttons Add, Delete, Disable All and OK. The patches are taken
// out of the cartridge while it is open and put back, as chosen, on OK, the only way it closes.
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include "host/platform/platform_internal.h"
#include "media/patch_codes.h"

namespace {

// Edits the global PatchTable through a modal list whose rows stand for the table's entries by
// position, up to the entry that holds the end mark. The constructor fills the list and selects
// the enabled rows; from then on the selection alone carries which codes are on. Adding and
// deleting change the table at once, while the Enabled flags are written back only on OK, just
// before the patches are applied. Rows and entries therefore have to stay in the same order
// throughout.
class PatchDialog : public QDialog {
  public:
    explicit PatchDialog(QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Game Genie"));
        auto* layout = new QGridLayout(this);
        Code = new QLineEdit(this);
        Code->setObjectName(QStringLiteral("PatchCode"));
        Code->setMaxLength(15);
        Description = new QLineEdit(this);
        Description->setObjectName(QStringLiteral("PatchDescription"));
        Description->setMaxLength(kPatchDescriptionSize - 1);
        List = new QListWidget(this);
        List->setObjectName(QStringLiteral("PatchList"));
        // In this mode a click toggles one line and leaves the others alone, so choosing one code
        // does not disable the rest.
        List->setSelectionMode(QAbstractItemView::MultiSelection);
        layout->addWidget(new QLabel(QStringLiteral("Code:"), this), 0, 0);
        layout->addWidget(Code, 0, 1);
        layout->addWidget(new QLabel(QStringLiteral("Description:"), this), 1, 0);
        layout->addWidget(Description, 1, 1);
        layout->addWidget(List, 2, 0, 1, 2);
        auto* add = Button(QStringLiteral("Add"), layout, 0);
        auto* remove = Button(QStringLiteral("Delete"), layout, 1);
        auto* disable = Button(QStringLiteral("Disable All"), layout, 2);
        auto* ok = Button(QStringLiteral("OK"), layout, 3);
        connect(add, &QPushButton::clicked, this, [this] { Add(); });
        connect(remove, &QPushButton::clicked, this, [this] { Delete(); });
        connect(disable, &QPushButton::clicked, this, [this] { List->clearSelection(); });
        connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
        // Enabled codes are the selected lines; then the cartridge shows no patch while the dialog is open.
        for (int i = 0; PatchTable && PatchTable[i].Address != kPatchEndMark; ++i) {
            AddLine(PatchTable[i]);
            // AddLine has just appended row i, so the item exists.
            List->item(i)->setSelected(PatchTable[i].Enabled != 0);
        }
        PatchRemoveAll();
    }
    // Qt calls this on Escape. Left empty, it keeps the dialog from closing while the patches are
    // still out of the cartridge.
    void reject() override {}

  protected:
    // Refuses the window's close button for the same reason.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

  private:
    // The dialog is the Qt parent of these widgets and deletes them.
    QLineEdit* Code;
    QLineEdit* Description;
    QListWidget* List;

    QPushButton* Button(const QString& text, QGridLayout* layout, int column) {
        auto* button = new QPushButton(text, this);
        // The object name is the text without spaces: "Disable All" becomes PatchDisableAll.
        button->setObjectName(QStringLiteral("Patch") + QString(text).remove(QLatin1Char(' ')));
        // Otherwise Enter in a text field would press one of the buttons.
        button->setAutoDefault(false);
        // Here column runs from 0 to 3 over two grid columns below the list: 2 gives row 4, column
        // 0.
        layout->addWidget(button, 3 + column / 2, column % 2);
        return button;
    }

    void AddLine(const PatchCode& code) {
        char line[128];
        PatchFormatCode(code, line, sizeof line);
        List->addItem(QString::fromLatin1(line));
    }

    void Add() {
        // Held in named variables so that the bytes outlive the pointers passed below.
        const QByteArray code = Code->text().toLatin1();
        const QByteArray description = Description->text().toLatin1();
        PatchCode* added = PatchAddCode(code.constData(), description.constData());
        if (!added) {
            QMessageBox::warning(this, QStringLiteral("Error:"),
                                 QStringLiteral("Invalid code, or too many codes."));
            return;
        }
        // The new line starts unselected, so OK stores the code as disabled unless the user
        // selects it first.
        AddLine(*added);
    }

    // After a deletion neither index moves, because the next row and entry slide into the freed
    // place. With rows 0 and 1 of three selected, row 0 goes twice, then both indices step past
    // the one left.
    void Delete() {
        int line = 0;
        for (int i = 0; PatchTable && PatchTable[i].Address != kPatchEndMark && line < List->count();) {
            if (List->item(line)->isSelected()) {
                // takeItem hands the item over to the caller, hence the delete.
                delete List->takeItem(line);
                PatchDeleteCode(&PatchTable[i]);
            } else {
                ++i;
                ++line;
            }
        }
    }

    void Accept() {
        for (int i = 0; PatchTable && PatchTable[i].Address != kPatchEndMark && i < List->count(); ++i)
            PatchTable[i].Enabled = List->item(i)->isSelected() ? 1 : 0;
        // Comes after the loop so that the flags already hold the user's choice.
        PatchApplyAll();
        // Ends exec directly, without passing through the empty reject.
        done(0);
    }
};

} // namespace

// Blocks until OK. With no main window the parent is null and the dialog stands alone.
void PlatformShowPatchDialog() {
    PatchDialog dialog(PlatformWindowObject);
    dialog.exec();
}
