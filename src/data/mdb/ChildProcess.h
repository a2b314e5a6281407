#pragma once
// Work on untrusted input in a child process, so that a fault of a library reading it (an
// endless loop, memory without bound, a crash) ends the child and never the caller.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "data/Ado.h"

namespace tv::driver::mdb {

struct ChildLimits {
    int cpuSeconds;              // RLIMIT_CPU of the child
    uint64_t extraAddressSpace;  // RLIMIT_AS: the child's size at its start plus this
    int wallSeconds;             // killed when it has not finished by then
};

// What came back: the bytes `work` returned, or the data error it raised.
struct ChildResult {
    std::optional<std::string> bytes;
    std::optional<Error> error;
};

// Runs `work` in a forked child within `limits`. An empty result (neither bytes nor error)
// means the child crashed, ran out of a limit or raised anything other than a DataError.
ChildResult runInChild(const std::function<std::string()>& work, const ChildLimits& limits);

}  // namespace tv::driver::mdb
