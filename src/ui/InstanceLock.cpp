#include "ui/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace tv {
namespace {

std::filesystem::path lockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".cache" / "torvane";
}

int heldLock = -1;

}  // namespace

bool acquireInstanceLock(const std::string& programName) {
    std::error_code ec;
    const auto folder = lockFolder();
    std::filesystem::create_directories(folder, ec);
    const auto path = folder / (programName + ".lock");
    // The descriptor stays open (and locked) until the program ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock to take: do not keep the program from starting
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        releaseInstanceLock();
        heldLock = fd;
        return true;
    }
    ::close(fd);
    return false;
}

void releaseInstanceLock() {
    if (heldLock < 0) return;
    ::close(heldLock);
    heldLock = -1;
}

}  // namespace tv
