#include "ui/TextBoxFiles.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "runtime/Cp950.h"
#include "runtime/Guard.h"
#include "runtime/VbString.h"
#include "util/FileIo.h"
#include "util/PathMap.h"

namespace tv {
namespace {

constexpr int kNoSuchMember = 438;

// The box's text with CR LF line ends, as the run time's text boxes held it.
std::string textOf(QWidget& box) {
    QString text;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(&box))
        text = plain->toPlainText();
    else if (auto* rich = qobject_cast<QTextEdit*>(&box))
        text = rich->toPlainText();
    else if (auto* line = qobject_cast<QLineEdit*>(&box))
        text = line->text();
    else
        raise(kNoSuchMember, "Object doesn't support this property or method");
    return Replace(text.toStdString(), "\n", "\r\n");
}

void setTextOf(QWidget& box, const std::string& crlfText) {
    const QString text = QString::fromStdString(Replace(crlfText, "\r\n", "\n"));
    if (auto* plain = qobject_cast<QPlainTextEdit*>(&box))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(&box))
        rich->setPlainText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(&box))
        line->setText(text);
    else
        raise(kNoSuchMember, "Object doesn't support this property or method");
}

}  // namespace

void TxtLoadFile(std::string_view file, QWidget& textBox) {
    guardedRun("TxtLoadFile",
               [&] { setTextOf(textBox, fromCp950(fileio::readAll(mapPath(file)))); });
}

void TxtSaveFile(std::string_view file, QWidget& textBox) {
    guardedRun("TxtSaveFile",
               [&] { fileio::replace(mapPath(file), toCp950(textOf(textBox)) + "\r\n"); });
}

}  // namespace tv
