#pragma once
// Helpers that data-entry forms call from their event handlers: type-ahead in combo boxes,
// view and edit modes, captions from a text file, Enter as Tab, list-to-list moves.

#include <QComboBox>
#include <QListWidget>
#include <QObject>
#include <QWidget>

namespace tv {

// Compare modes of the text search.
inline constexpr int kCompareBinary = 0, kCompareText = 1;

// Completes the combo's text from its list as a key replaces the selection; the key is set to 0
// when handled. Codes of 32 or less (control keys, and negative double-byte characters) are
// left to the combo box.
void basBase_CBOMatch(QComboBox& combo, int& keyAscii, int compareMode);

// Puts basBase_CBOMatch in front of an editable combo box's typing. Input-method text never
// arrives as a key press, so it reaches the box untouched.
class ComboMatchFilter : public QObject {
  public:
    ComboMatchFilter(QComboBox& combo, int compareMode);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QComboBox& combo_;
    int compareMode_;
};

// Edit mode, by control type: text boxes by their tab stop, combo and option buttons enabled.
void UnlockControls(QWidget& form);
// View mode, by name prefix: "txt" locked, "cbo" "opt" "chk" disabled.
void LockControls(QWidget& form);

// Captions of the form and its "lbl", "cmd" and "fra" controls from Caption.txt in the program's
// folder; a control-array member is looked up with its index after its name.
void LoadCaption(QWidget& form);

// VB key codes: Enter and Down move the focus on, Up moves it back.
inline constexpr int kKeyReturn = 13, kKeyUp = 38, kKeyDown = 40;
void EnterToTab(int& keyCode, int shift);
void EnterToTabV(int keyCode);

void SelAllText(QWidget& control);

// Every selected item, last first, to the target with its item data (Qt::UserRole).
void ListMoveSel(QListWidget& source, QListWidget& target);

}  // namespace tv
