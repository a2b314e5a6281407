#include "dialogs/basComDlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <optional>

#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "ui/QtHost.h"
#include "util/PathMap.h"

namespace tv {
namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString mappedFolder(const std::string& folder) {
    return folder.empty() ? QString() : QString::fromStdString(mapPath(folder).string());
}

void prepare(QFileDialog& dialog) {
    // Qt's own dialog looks the same on every desktop and reads in the program's language.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setResult(QDialog::Rejected);
}

// The dialog answers only when it was accepted with a file.
std::optional<QString> chosen(QFileDialog& dialog) {
    prepare(dialog);
    showModal(dialog);
    const QStringList files = dialog.selectedFiles();
    if (dialog.result() != QDialog::Accepted || files.isEmpty()) return std::nullopt;
    return files.first();
}

bool agreesToReplace(const QString& file, const std::string& title) {
    const std::string prompt =
        QFileInfo(file).fileName().toStdString() + " 已經存在。\n要取代它嗎?";
    return MsgBox(prompt, mb::YesNo | mb::Exclamation | mb::DefaultButton2, title) == mb::Yes;
}

// A typed name of a missing file is taken, as the dialogs always did; Save As asks before it
// lets an existing file be replaced and, on No, goes back to the dialog.
std::optional<QString> runFileDialog(QFileDialog::AcceptMode mode, const std::string& folder,
                                     const std::string& title) {
    QFileDialog dialog(gDlgOwner.data(), qs(title), mappedFolder(folder));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = qtFilters(gDlgFilter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    for (;;) {
        const auto file = chosen(dialog);
        if (!file || mode == QFileDialog::AcceptOpen || !QFileInfo::exists(*file) ||
            agreesToReplace(*file, title))
            return file;
    }
}

std::string openAt(const std::string& folder, std::string* fileTitle) {
    const auto file = runFileDialog(QFileDialog::AcceptOpen, folder, gOpenTitle);
    if (!file) return {};
    if (fileTitle) *fileTitle = QFileInfo(*file).fileName().toStdString();
    return file->toStdString();
}

}  // namespace

std::string CvtFilter(std::string_view filter) {
    std::string converted(filter);
    for (char& c : converted)
        if (c == '|') c = '\0';
    return converted;
}

QStringList qtFilters(std::string_view filter) {
    const QStringList items = qs(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const QString patterns = items[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        if (!patterns.isEmpty()) filters << items[i] + " (" + patterns + ")";
    }
    return filters;
}

bool SelectFile(const std::string& initialFolder, std::string& fileName, std::string* fileTitle) {
    return guarded("SelectFile", false, [&] {
        std::string title;
        std::string file = openAt(initialFolder, &title);
        if (file.empty()) return false;
        fileName = std::move(file);
        if (fileTitle) *fileTitle = std::move(title);
        return true;
    });
}

std::string ShowOpen() {
    return openAt({}, nullptr);
}

std::string ShowOpenAt(const std::string& initialFolder, std::string* fileTitle) {
    return openAt(initialFolder, fileTitle);
}

std::string ShowSave() {
    return runFileDialog(QFileDialog::AcceptSave, {}, gSaveTitle).value_or(QString()).toStdString();
}

std::string BrowseFolder() {
    QFileDialog dialog(gDlgOwner.data(), qs(gBrowseTitle));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, gBrowseDirsOnly);
    return chosen(dialog).value_or(QString()).toStdString();
}

void SelectDir(QWidget& owner, QLineEdit& textBox) {
    guardedRun("SelectDir", [&] {
        gDlgOwner = &owner;
        gBrowseTitle = "選擇轉入檔案目錄";
        gBrowseDirsOnly = true;
        const std::string folder = BrowseFolder();
        if (!folder.empty()) textBox.setText(QString::fromStdString(folder));
    });
}

std::string GetDisplayName(const std::string& path) {
    const QFileInfo info(QString::fromStdString(mapPath(path).string()));
    if (!info.exists()) return {};
    const QString name = info.fileName();
    return (name.isEmpty() ? info.absoluteFilePath() : name).toStdString();
}

}  // namespace tv
