#pragma once
// A check box whose caption wraps onto further lines when it does not fit, as the original
// check boxes of the windows do.

#include <QCheckBox>

namespace tv {

class WrapCheckBox : public QCheckBox {
    Q_OBJECT

  public:
    using QCheckBox::QCheckBox;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tv
