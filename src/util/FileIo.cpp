#include "util/FileIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/VbError.h"

namespace fs = std::filesystem;

namespace tv::fileio {
namespace {

// An open descriptor that closes itself.
class Fd {
  public:
    Fd(const fs::path& path, int flags, mode_t mode, bool creating)
        : fd_(::open(path.c_str(), flags | O_CLOEXEC, mode)) {
        if (path.empty()) raise(err::kBadFileName);
        if (fd_ < 0) raiseFileError(errno, creating);
    }
    ~Fd() { ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    void lock(int operation) {
        while (::flock(fd_, operation) != 0)
            if (errno != EINTR) raiseFileError(errno, false);
    }

    std::string readAll() {
        std::string bytes;
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::pread(fd_, buffer, sizeof buffer, bytes.size());
            if (got == 0) return bytes;
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) raiseFileError(errno, false);
            bytes.append(buffer, got);
        }
    }

    void writeAll(std::string_view bytes, off_t at) {
        while (!bytes.empty()) {
            const ssize_t put = at < 0 ? ::write(fd_, bytes.data(), bytes.size())
                                       : ::pwrite(fd_, bytes.data(), bytes.size(), at);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) raiseFileError(errno, true);
            bytes.remove_prefix(put);
            if (at >= 0) at += put;
        }
    }

    void truncate(off_t length) {
        if (::ftruncate(fd_, length) != 0) raiseFileError(errno, true);
    }

    void chmod(mode_t mode) {
        if (::fchmod(fd_, mode) != 0) raiseFileError(errno, true);
    }

  private:
    int fd_;
};

}  // namespace

void raiseFileError(int errnoValue, bool creating) {
    switch (errnoValue) {
        case ENOENT:
            raise(creating ? err::kPathNotFound : err::kFileNotFound);
        case ENOTDIR:
            raise(err::kPathNotFound);
        case ENAMETOOLONG:
            raise(err::kBadFileName);
        default:
            raise(err::kPathFileAccess);
    }
}

std::string readAll(const fs::path& path) {
    return Fd(path, O_RDONLY, 0, false).readAll();
}

std::optional<std::string> readLocked(const fs::path& path) {
    const int probe = ::access(path.c_str(), F_OK);
    if (probe != 0 && errno == ENOENT) return std::nullopt;
    Fd file(path, O_RDONLY, 0, false);
    file.lock(LOCK_SH);
    return file.readAll();
}

void append(const fs::path& path, std::string_view bytes) {
    Fd(path, O_WRONLY | O_CREAT | O_APPEND, 0666, true).writeAll(bytes, -1);
}

void replace(const fs::path& path, std::string_view bytes) {
    Fd(path, O_WRONLY | O_CREAT | O_TRUNC, 0666, true).writeAll(bytes, -1);
}

bool update(const fs::path& path, const UpdateOptions& options,
            const std::function<bool(std::string&)>& change) {
    if (!options.create && ::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return false;
    Fd file(path, O_RDWR | (options.create ? O_CREAT : 0), options.privateToUser ? 0600 : 0666,
            true);
    file.lock(LOCK_EX);
    std::string bytes = file.readAll();
    const size_t before = bytes.size();
    if (!change(bytes)) return true;
    if (options.privateToUser) file.chmod(0600);
    file.writeAll(bytes, 0);
    if (bytes.size() < before) file.truncate(static_cast<off_t>(bytes.size()));
    return true;
}

void makePrivateFolder(const fs::path& folder) {
    if (folder.empty() || fs::is_directory(folder)) return;
    makePrivateFolder(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) raiseFileError(errno, true);
}

}  // namespace tv::fileio
