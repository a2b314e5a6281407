#pragma once
// Long work tells how far it got and learns whether the user asked it to stop. The window shows
// it on its status line; the command line and tests let the work run to its end.

#include <functional>

namespace tv {

class Progress {
  public:
    virtual ~Progress() = default;
    // `done` runs from 0 to 1. False: the user asked to stop, and the work ends where its
    // result stays consistent.
    virtual bool report(double done) = 0;
};

// Nobody watches: every report answers "go on".
Progress& noProgress();

// A statement can work a long time before its first row. The database drivers call
// `statementWorking` every so often meanwhile; the hook set here (the window's long work) keeps
// the windows painting and answers false when the user asked to stop, which ends the statement
// with an error. Without a hook it answers true.
using StatementHook = std::function<bool()>;
void setStatementHook(StatementHook hook);
bool statementWorking();

}  // namespace tv
