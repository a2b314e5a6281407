#pragma once
// Placing forms: inside another window, at the screen's bottom right, and as a picture on the
// clipboard.

#include <QWidget>

namespace tv {

// The child becomes a plain child widget of the container.
void EmbedForm(QWidget& child, QWidget& container);
// Embeds the child filling the container from its top left and shows it, events running.
void ShowFormIn(QWidget& child, QWidget& container);
// The form's bottom right at the screen's, 375 twips clear of the bottom for the task bar.
void FormBottomRight(QWidget& form);
// The form's picture replaces the clipboard's contents.
void CopyFormImage(QWidget& form);

}  // namespace tv
