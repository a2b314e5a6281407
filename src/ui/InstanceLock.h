#pragma once
// The previous-instance flag: a per-user lock file held for the life of the process.

#include <string>

namespace tv {

// Takes the lock named after the program; false when another running copy holds it.
bool acquireInstanceLock(const std::string& programName);
// Lets a new copy start while this one is still on its way out.
void releaseInstanceLock();

}  // namespace tv
