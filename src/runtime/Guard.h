#pragma once
// "One error handler per routine": run a body, and on a run-time error make it the current
// error, report it under the routine's tag and return the failure value.

#include <string>
#include <utility>

#include "runtime/ErrReport.h"
#include "runtime/VbError.h"

namespace tv {

using Reporter = void (*)(const Variant& tag);

template <class R, class Body>
R guarded(const std::string& tag, R failure, Body&& body, Reporter report = ShowErrMsg) {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        captureCurrentException();
        report(Variant(tag));
        return failure;
    }
}

// For routines without a result; returns whether the body ran through.
template <class Body>
bool guardedRun(const std::string& tag, Body&& body, Reporter report = ShowErrMsg) {
    return guarded<bool>(
        tag, false,
        [&] {
            std::forward<Body>(body)();
            return true;
        },
        report);
}

// For helpers that must not disturb their caller: failures are dropped.
template <class Body>
void ignoreErrors(Body&& body) {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace tv
