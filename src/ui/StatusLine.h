#pragma once
// Short notices on a window's status line: the text, a brief flood and beeps.

#include <QWidget>

#include "runtime/Variant.h"

namespace tv {

// The control must have the Caption and FloodPercent properties (a layout panel).
void DispElaMsg(QWidget& statusLine, const Variant& message, int beeps = 2);

}  // namespace tv
