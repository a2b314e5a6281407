#include "ui/QtHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

namespace tv {
namespace {

struct ButtonSet {
    QMessageBox::StandardButton buttons[3];
};

// VB's button sets in the order of their style numbers.
constexpr ButtonSet kButtonSets[] = {
    {{QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::NoButton}},
    {{QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::NoButton}},
    {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}},
    {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}},
    {{QMessageBox::Yes, QMessageBox::No, QMessageBox::NoButton}},
    {{QMessageBox::Retry, QMessageBox::Cancel, QMessageBox::NoButton}},
};

int vbAnswer(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return mb::OK;
        case QMessageBox::Cancel:
            return mb::Cancel;
        case QMessageBox::Abort:
            return mb::Abort;
        case QMessageBox::Retry:
            return mb::Retry;
        case QMessageBox::Ignore:
            return mb::Ignore;
        case QMessageBox::Yes:
            return mb::Yes;
        case QMessageBox::No:
            return mb::No;
        default:
            return 0;
    }
}

QMessageBox::Icon qtIcon(int style) {
    switch (style & mb::IconMask) {
        case mb::Critical:
            return QMessageBox::Critical;
        case mb::Question:
            return QMessageBox::Question;
        case mb::Exclamation:
            return QMessageBox::Warning;
        case mb::Information:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int QtHost::msgBox(const std::string& prompt, int style, const std::string& title) {
    const int set = style & mb::ButtonsMask;
    if (set > mb::RetryCancel) return 0;
    QMessageBox box(qtIcon(style), QString::fromStdString(title), QString::fromStdString(prompt),
                    QMessageBox::NoButton, QApplication::activeWindow());
    const auto& buttons = kButtonSets[set].buttons;
    for (const auto button : buttons)
        if (button != QMessageBox::NoButton) box.addButton(button);
    const auto which = static_cast<size_t>((style & mb::DefaultMask) / mb::DefaultButton2);
    if (which < 3 && buttons[which] != QMessageBox::NoButton) box.setDefaultButton(buttons[which]);
    // The pointer must not stay an hourglass over a question.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    QApplication::restoreOverrideCursor();
    return vbAnswer(answer);
}

namespace {

std::optional<std::string> askText(const std::string& prompt, const std::string& title,
                                   const std::string& defaultText, QLineEdit::EchoMode echo) {
    bool ok = false;
    const QString text = QInputDialog::getText(
        QApplication::activeWindow(), QString::fromStdString(title), QString::fromStdString(prompt),
        echo, QString::fromStdString(defaultText), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

}  // namespace

std::optional<std::string> QtHost::inputBox(const std::string& prompt, const std::string& title,
                                            const std::string& defaultText) {
    return askText(prompt, title, defaultText, QLineEdit::Normal);
}

std::optional<std::string> QtHost::passwordBox(const std::string& prompt, const std::string& title,
                                               const std::string& defaultText) {
    return askText(prompt, title, defaultText, QLineEdit::Password);
}

void QtHost::beep() {
    QApplication::beep();
}

void QtHost::doEvents() {
    QCoreApplication::processEvents();
}

void QtHost::setMousePointer(MousePointer pointer) {
    if (pointer == pointer_) return;
    if (pointer == MousePointer::Hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    pointer_ = pointer;
}

void QtHost::pauseWithEvents(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (waitsEnded_) return;
        if (timer.elapsed() < milliseconds) QThread::msleep(5);
    } while (timer.elapsed() < milliseconds);
}

void QtHost::showModal(QWidget& window) {
    runModalLoop(window);
}

void runModalLoop(QWidget& window) {
    const Qt::WindowModality before = window.windowModality();
    window.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QPointer<QWidget> guard(&window);
    window.show();
    // The window ends the loop by hiding itself (VB's Hide) or by being closed.
    while (guard && window.isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (guard) window.setWindowModality(before);
}

void showModal(QWidget& window) {
    if (auto* qt = dynamic_cast<QtHost*>(&host()))
        qt->showModal(window);
    else
        runModalLoop(window);
}

}  // namespace tv
