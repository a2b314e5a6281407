#pragma once
// The layout panel of the control pack: a framed panel with a caption and a flood bar that
// fills FloodPercent of its width. Used for bands and the status line.

#include <QColor>
#include <QFrame>
#include <QString>

namespace tv {

class ElasticPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int FloodPercent READ floodPercent WRITE setFloodPercent)
    Q_PROPERTY(QColor FloodColor READ floodColor WRITE setFloodColor)
    Q_PROPERTY(int Align READ align WRITE setAlign)

public:
    explicit ElasticPanel(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    int floodPercent() const { return floodPercent_; }
    void setFloodPercent(int percent);
    QColor floodColor() const { return floodColor_; }
    void setFloodColor(const QColor& color);
    // The layout setting; kept for the caller, the panels follow the window through Qt layouts.
    int align() const { return align_; }
    void setAlign(int align) { align_ = align; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    int floodPercent_ = 0;
    QColor floodColor_ = QColor(0, 0, 255);
    int align_ = 0;
};

}  // namespace tv
