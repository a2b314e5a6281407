#pragma once
// Long work inside an event handler: the status line's flood bar shows how far it got and the
// windows keep painting, while the user's clicks and keys wait, except Esc, which asks the
// work to stop, also in the middle of a statement. Lives for the duration of the work.

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "runtime/Progress.h"

namespace tv {

class ElasticPanel;

class LongWork : public QObject, public Progress {
  public:
    // `what` names the work on the status line ("檢查中").
    LongWork(ElasticPanel& statusLine, const QString& what);
    ~LongWork() override;
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    bool report(double done) override;
    bool stopRequested() const { return stopRequested_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void show(int percent);

    ElasticPanel& statusLine_;
    const QString what_;
    const QString captionBefore_;
    QElapsedTimer sinceEvents_;
    double done_ = 0;
    int percent_ = -1;
    bool stopRequested_ = false;
};

}  // namespace tv
