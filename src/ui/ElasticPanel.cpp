#include "ui/ElasticPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace tv {

ElasticPanel::ElasticPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
}

void ElasticPanel::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void ElasticPanel::setFloodPercent(int percent) {
    floodPercent_ = std::clamp(percent, 0, 100);
    repaint();
}

void ElasticPanel::setFloodColor(const QColor& color) {
    floodColor_ = color;
    update();
}

void ElasticPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect();
    if (floodPercent_ > 0) {
        QRect bar = inside;
        bar.setWidth(inside.width() * floodPercent_ / 100);
        painter.fillRect(bar, floodColor_);
    }
    if (!caption_.isEmpty()) {
        painter.setPen(floodPercent_ > 0 ? QColor(Qt::white) : palette().color(QPalette::WindowText));
        painter.drawText(inside.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, caption_);
    }
}

void ElasticPanel::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace tv
