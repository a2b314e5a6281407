#include "runtime/Progress.h"

#include <utility>

namespace tv {
namespace {

StatementHook statementHook;

}  // namespace

Progress& noProgress() {
    struct Unwatched : Progress {
        bool report(double) override { return true; }
    };
    static Unwatched unwatched;
    return unwatched;
}

void setStatementHook(StatementHook hook) {
    statementHook = std::move(hook);
}

bool statementWorking() {
    return !statementHook || statementHook();
}

}  // namespace tv
