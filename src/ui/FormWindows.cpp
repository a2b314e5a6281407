#include "ui/FormWindows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "ui/Twips.h"

namespace tv {

void EmbedForm(QWidget& child, QWidget& container) {
    const bool shown = child.isVisible();
    child.setParent(&container, Qt::Widget);
    child.setVisible(shown);
}

void ShowFormIn(QWidget& child, QWidget& container) {
    host().doEvents();
    EmbedForm(child, container);
    host().doEvents();
    child.setGeometry(0, 0, container.width(), container.height());
    child.show();
}

void FormBottomRight(QWidget& form) {
    ignoreErrors([&] {
        QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
        const QSize area = screen->geometry().size();
        const QSize size = form.frameGeometry().size();
        form.move(area.width() - size.width(), area.height() - size.height() - twipsToPixels(375));
    });
}

void CopyFormImage(QWidget& form) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(form.grab().toImage());
}

}  // namespace tv
