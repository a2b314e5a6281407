#pragma once
// A whole CP950 text file into and out of a text box (QPlainTextEdit, QTextEdit or QLineEdit).

#include <string_view>

#include <QWidget>

namespace tv {

// The file's text becomes the box's text; a failure is reported under "TxtLoadFile".
void TxtLoadFile(std::string_view file, QWidget& textBox);
// The file is replaced by the box's text and CR LF; a failure is reported under "TxtSaveFile".
void TxtSaveFile(std::string_view file, QWidget& textBox);

}  // namespace tv
