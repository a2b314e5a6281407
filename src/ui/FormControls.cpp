#include "ui/FormControls.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include "runtime/FileExists.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "ui/FormHelpers.h"
#include "util/Ini.h"

namespace tv {
namespace {

// A text box of the form, not the editor inside a combo or spin box.
bool isTextBox(const QWidget* control) {
    const QObject* parent = control->parent();
    if (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent))
        return false;
    return qobject_cast<const QLineEdit*>(control) ||
           qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control);
}

void setReadOnly(QWidget* control, bool locked) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) line->setReadOnly(locked);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->setReadOnly(locked);
    if (auto* rich = qobject_cast<QTextEdit*>(control)) rich->setReadOnly(locked);
}

QLineEdit* lineEditOf(QWidget& control) {
    if (auto* combo = qobject_cast<QComboBox*>(&control)) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(&control);
}

void moveFocus(bool forward) {
    QWidget* current = QApplication::focusWidget();
    if (!current) return;
    auto takesTab = [current](QWidget* w) {
        return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() &&
               w->isVisible() && w->window() == current->window();
    };
    QWidget* next = current;
    do {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    } while (next != current && !takesTab(next));
    if (next != current) next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void setCaption(QWidget* control, const QString& caption) {
    if (auto* label = qobject_cast<QLabel*>(control)) label->setText(caption);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(caption);
    if (auto* frame = qobject_cast<QGroupBox*>(control)) frame->setTitle(caption);
}

}  // namespace

void basBase_CBOMatch(QComboBox& combo, int& keyAscii, int compareMode) {
    if (keyAscii <= 32) return;
    guardedRun("basBase_CBOMatch", [&] {
        QLineEdit* edit = combo.lineEdit();
        if (!edit) throw VbError(438, describeError(438));
        const QString text = edit->text();
        const int selStart =
            edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const QString typed = text.left(selStart) + QChar(keyAscii) +
                              text.mid(selStart + edit->selectedText().size());
        keyAscii = 0;
        const Qt::CaseSensitivity cs =
            compareMode == kCompareText ? Qt::CaseInsensitive : Qt::CaseSensitive;
        int found = -1;
        for (int i = 0; i < combo.count() && found < 0; ++i)
            if (combo.itemText(i).startsWith(typed, cs)) found = i;
        combo.setCurrentIndex(found);
        combo.setEditText(found < 0 ? typed : combo.itemText(found));
        edit->setSelection(static_cast<int>(typed.size()), 9999);
    });
}

ComboMatchFilter::ComboMatchFilter(QComboBox& combo, int compareMode)
    : QObject(&combo), combo_(combo), compareMode_(compareMode) {
    combo.installEventFilter(this);
    if (combo.lineEdit()) combo.lineEdit()->installEventFilter(this);
}

bool ComboMatchFilter::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() != 1) return false;
    // Beyond ASCII a character is double-byte in the stores' code page: a negative code.
    int key = text[0].unicode() < 0x80 ? text[0].unicode() : -1;
    basBase_CBOMatch(combo_, key, compareMode_);
    return key == 0;
}

void UnlockControls(QWidget& form) {
    for (QWidget* control : form.findChildren<QWidget*>()) {
        if (isTextBox(control)) {
            const bool tabStop = control->focusPolicy() & Qt::TabFocus;
            setReadOnly(control, !tabStop);
            setBackColor(*control, tabStop ? kEditableBack : kReadOnlyBack);
        } else if (qobject_cast<QComboBox*>(control)) {
            control->setEnabled(true);
            setBackColor(*control, kEditableBack);
        } else if (qobject_cast<QRadioButton*>(control)) {
            control->setEnabled(true);
        }
    }
}

void LockControls(QWidget& form) {
    for (QWidget* control : form.findChildren<QWidget*>()) {
        const QString prefix = control->objectName().left(3);
        if (prefix == "txt") {
            setReadOnly(control, true);
            setBackColor(*control, kReadOnlyBack);
        } else if (prefix == "cbo") {
            control->setEnabled(false);
            setBackColor(*control, kReadOnlyBack);
        } else if (prefix == "opt" || prefix == "chk") {
            control->setEnabled(false);
        }
    }
}

void LoadCaption(QWidget& form) {
    ignoreErrors([&] {
        const std::string file = app().path + "/Caption.txt";
        if (!FileExists(file)) return;
        const std::string section = form.objectName().toStdString();
        auto read = [&](const QString& key) {
            return QString::fromStdString(ReadINI(file, section, key.toStdString()));
        };
        if (const QString caption = read("frmCaption"); !caption.isEmpty())
            form.setWindowTitle(caption);
        for (QWidget* control : form.findChildren<QWidget*>()) {
            const QString name = control->objectName();
            const QString prefix = name.left(3);
            if (prefix != "lbl" && prefix != "cmd" && prefix != "fra") continue;
            const QVariant index = control->property("index");
            const QString caption = read(index.isValid() ? name + index.toString() : name);
            if (!caption.isEmpty()) setCaption(control, caption);
        }
    });
}

void EnterToTab(int& keyCode, int) {
    EnterToTabV(keyCode);
}

void EnterToTabV(int keyCode) {
    if (keyCode == kKeyReturn || keyCode == kKeyDown) moveFocus(true);
    if (keyCode == kKeyUp) moveFocus(false);
}

void SelAllText(QWidget& control) {
    if (QLineEdit* edit = lineEditOf(control))
        edit->setSelection(0, static_cast<int>(edit->text().size()));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(&control))
        plain->selectAll();
    else if (auto* rich = qobject_cast<QTextEdit*>(&control))
        rich->selectAll();
}

void ListMoveSel(QListWidget& source, QListWidget& target) {
    for (int i = source.count() - 1; i >= 0; --i) {
        if (!source.item(i)->isSelected()) continue;
        QListWidgetItem* item = source.takeItem(i);
        target.addItem(item);
        item->setSelected(false);
    }
}

}  // namespace tv
