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

// Sends a note from the child to the caller while the work goes on.
using Report = std::function<void(const std::string& note)>;

// Runs `work` in a forked child within `limits`; each note it reports reaches `onNote` in the
// caller as it arrives. An empty result (neither bytes nor error) means the child crashed, ran
// out of a limit or raised anything other than a DataError.
ChildResult runInChild(const std::function<std::string(const Report&)>& work,
                       const ChildLimits& limits, const Report& onNote);

}  // namespace tv::driver::mdb
