// The host dialog hooks on Qt: file and folder choosers with their filter (the open chooser adds "All
// files (*)"), message boxes and the small choice among labelled options.
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>

#include "common/host_dialogs.h"
#include "host/platform/platform_internal.h"

namespace {

// "Genesis ROM Images" and "*.bin;*.smd" become "Genesis ROM Images (*.bin *.smd)".
QString Filter(const char* name, const char* pattern) {
    QString patterns = QString::fromUtf8(pattern ? pattern : "*");
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return QString::fromUtf8(name ? name : "") + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// The stored path may end in a pattern ("/games/*" or "/logs/*.wav"): the chooser starts in its folder.
QString StartPath(const char* path) {
    QString start = QString::fromUtf8(path);
    start.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (start.contains(QLatin1Char('*'))) start = start.left(start.lastIndexOf(QLatin1Char('/')) + 1);
    return start;
}

// A chosen path that does not fit the caller's buffer is refused rather than cut.
bool StoreChoice(const QString& chosen, char* path, size_t pathSize) {
    if (chosen.isEmpty()) return false;
    const QByteArray bytes = chosen.toUtf8();
    if (static_cast<size_t>(bytes.size()) + 1 > pathSize) {
        QMessageBox::warning(PlatformWindowObject, QStringLiteral("Path Too Long"),
                             QStringLiteral("The chosen path is too long:\n") + chosen);
        return false;
    }
    std::memcpy(path, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return true;
}

// Every open chooser also offers every file, as a second entry after its own filter: images are often
// named otherwise than the filter expects.
bool ChooseOpenFile(const char* title, const char* filterName, const char* filterPattern, char* path,
                    size_t pathSize) {
    const QString filters = Filter(filterName, filterPattern) + QStringLiteral(";;All files (*)");
    const QString chosen = QFileDialog::getOpenFileName(PlatformWindowObject, QString::fromUtf8(title),
                                                        StartPath(path), filters);
    return StoreChoice(chosen, path, pathSize);
}

bool ChooseSaveFile(const char* title, const char* filterName, const char* filterPattern,
                    const char* defaultExtension, char* path, size_t pathSize) {
    QFileDialog dialog(PlatformWindowObject, QString::fromUtf8(title), StartPath(path),
                       Filter(filterName, filterPattern));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (defaultExtension && defaultExtension[0]) dialog.setDefaultSuffix(QString::fromUtf8(defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    return StoreChoice(dialog.selectedFiles().first(), path, pathSize);
}

bool ChooseFolder(const char* title, char* path, size_t pathSize) {
    const QString chosen =
        QFileDialog::getExistingDirectory(PlatformWindowObject, QString::fromUtf8(title), StartPath(path));
    return StoreChoice(chosen, path, pathSize);
}

void ShowBox(const char* caption, const char* text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::Ok,
                    PlatformWindowObject);
    box.exec();
}

int ChooseOne(const char* title, const char* const* options, int count, int initial) {
    QDialog dialog(PlatformWindowObject);
    dialog.setWindowTitle(QString::fromUtf8(title));
    auto* layout = new QVBoxLayout(&dialog);
    QButtonGroup group(&dialog);
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(options[i]), &dialog);
        button->setChecked(i == initial);
        group.addButton(button, i);
        layout->addWidget(button);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return -1;
    return group.checkedId();
}

} // namespace

void PlatformInstallDialogs() {
    HostDialogs = {ChooseOpenFile, ChooseSaveFile, ChooseFolder, ShowBox, ChooseOne};
}
