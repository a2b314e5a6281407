#include "ui/FormHelpers.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "runtime/Format.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "util/PathMap.h"

namespace tv {
namespace {

void setText(QWidget* control, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setEditText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        rich->setPlainText(text);
}

void setLocked(QWidget* control, bool locked) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) line->setReadOnly(locked);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->setReadOnly(locked);
    if (auto* rich = qobject_cast<QTextEdit*>(control)) rich->setReadOnly(locked);
}

}  // namespace

QColor qbColor(int index) {
    static constexpr QRgb kPalette[16] = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    };
    return QColor(kPalette[index & 15]);
}

void setBackColor(QWidget& control, const QColor& color) {
    QPalette palette = control.palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    control.setAutoFillBackground(true);
    control.setPalette(palette);
}

std::string fileDateText(const std::string& path) {
    const QDateTime modified =
        QFileInfo(QString::fromStdString(mapPath(path).string())).lastModified();
    return generalDate(VbDate::fromParts(modified.date().year(), modified.date().month(),
                                         modified.date().day(), modified.time().hour(),
                                         modified.time().minute(), modified.time().second()));
}

void ClearInputs(QWidget& form) {
    for (QWidget* control : form.findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if (name.startsWith("txt") || name.startsWith("cbo"))
            ignoreErrors([&] { setText(control, {}); });
    }
}

void LockTextByTabStop(QWidget& form) {
    for (QWidget* control : form.findChildren<QWidget*>()) {
        if (!control->objectName().startsWith("txt")) continue;
        const bool tabStop = control->focusPolicy() & Qt::TabFocus;
        setLocked(control, !tabStop);
        setBackColor(*control, tabStop ? kEditableBack : kReadOnlyBack);
    }
}

void FlashControl(QWidget& control) {
    ignoreErrors([&] {
        const QPalette own = control.palette();
        const bool ownFill = control.autoFillBackground();
        const QColor flash = qbColor(12);
        QPalette lit = own;
        lit.setColor(QPalette::Window, flash);
        lit.setColor(QPalette::Base, flash);
        // Red text would vanish on the red flash: it turns white while lit.
        for (const auto role : {QPalette::WindowText, QPalette::Text})
            if (own.color(role).rgb() == flash.rgb()) lit.setColor(role, Qt::white);
        for (int i = 0; i < 2; ++i) {
            control.setAutoFillBackground(true);
            control.setPalette(lit);
            host().pauseWithEvents(200);
            control.setPalette(own);
            control.setAutoFillBackground(ownFill);
            host().pauseWithEvents(200);
        }
        // Qt would give the focus even to a label, taking it from the field being typed in.
        if (control.focusPolicy() != Qt::NoFocus) control.setFocus();
    });
}

void setControlIndex(QWidget& control, const char* name, int index) {
    control.setObjectName(name);
    control.setProperty("index", index);
}

QWidget* controlAt(QWidget& form, const char* name, int index) {
    for (QWidget* control : form.findChildren<QWidget*>(name))
        if (control->property("index").toInt() == index) return control;
    return nullptr;
}

}  // namespace tv
