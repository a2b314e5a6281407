#include "ui/LongWork.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "runtime/Host.h"
#include "ui/ElasticPanel.h"

namespace tv {
namespace {

// Often enough for a window that feels alive, rarely enough to cost the work nothing.
constexpr int kEventsEveryMs = 50;

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

}  // namespace

LongWork::LongWork(ElasticPanel& statusLine, const QString& what)
    : statusLine_(statusLine), what_(what), captionBefore_(statusLine.caption()) {
    QCoreApplication::instance()->installEventFilter(this);
    setStatementHook([this] { return report(done_); });
    host().setMousePointer(MousePointer::Hourglass);
    sinceEvents_.start();
    show(0);
}

LongWork::~LongWork() {
    setStatementHook({});
    QCoreApplication::instance()->removeEventFilter(this);
    statusLine_.setFloodPercent(0);
    statusLine_.setCaption(captionBefore_);
    host().setMousePointer(MousePointer::Default);
}

bool LongWork::report(double done) {
    done_ = std::clamp(done, 0.0, 1.0);
    if (sinceEvents_.elapsed() >= kEventsEveryMs) {
        show(static_cast<int>(std::floor(done_ * 100)));
        QCoreApplication::processEvents();
        sinceEvents_.restart();
    }
    return !stopRequested_;
}

void LongWork::show(int percent) {
    if (percent == percent_) return;
    percent_ = percent;
    statusLine_.setCaption(QStringLiteral("%1 %2% … 按 Esc 中斷").arg(what_).arg(percent));
    statusLine_.setFloodPercent(percent);
}

// Input waits until the work is done: a second click on a button must not start the work
// again inside itself, and closing a window would pull the grid from under it.
bool LongWork::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        stopRequested_ = true;
        return true;
    }
    if (!isUserInput(event->type())) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Close) event->ignore();
    return true;
}

}  // namespace tv
