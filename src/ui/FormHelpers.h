#pragma once
// Helpers that act on every control of a form, found by the name prefixes of the controls.

#include <QColor>
#include <QWidget>
#include <string>

namespace tv {

inline const QColor kReadOnlyBack(0xE0, 0xE0, 0xE0);
inline const QColor kEditableBack(0xFF, 0xFF, 0xC0);

// VB's 16-colour palette (QBColor).
QColor qbColor(int index);

// Every "txt…" or "cbo…" control gets an empty text.
void ClearInputs(QWidget& form);
// Every "txt…" control: locked and grey when it is no tab stop, else editable and yellow.
void LockTextByTabStop(QWidget& form);
// Twice light red for 0.2 s and back for 0.2 s, events running; then the focus, for a control
// that can take it.
void FlashControl(QWidget& control);

// A member of a control array: its name and its index property.
void setControlIndex(QWidget& control, const char* name, int index);
QWidget* controlAt(QWidget& form, const char* name, int index);

void setBackColor(QWidget& control, const QColor& color);

// The file's last change in the general date form (the program file's date in the headers).
std::string fileDateText(const std::string& path);

}  // namespace tv
