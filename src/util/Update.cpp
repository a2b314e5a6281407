#include "util/Update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/FileExists.h"
#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbString.h"
#include "util/FileIo.h"
#include "util/PathMap.h"
#include "util/Paths.h"
#include "util/TextFiles.h"
#include "util/UniqueFd.h"

namespace fs = std::filesystem;

namespace tv {
namespace {

std::string withoutTail(std::string_view folder) {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.remove_suffix(1);
    return std::string(folder);
}

std::string localFolder(std::string_view local) {
    return withoutTail(local.empty() ? std::string_view(app().path) : local);
}

// Joins with the separator the folder text already uses.
std::string join(const std::string& folder, std::string_view name) {
    const bool windows =
        folder.find('\\') != std::string::npos || (folder.size() == 2 && folder[1] == ':');
    return folder + (windows ? '\\' : '/') + std::string(name);
}

// A drive root ("C:"), or the Linux root that the cut tail left empty.
bool refusedRoot(const std::string& source, const std::string& local) {
    auto root = [](const std::string& folder) { return folder.empty() || folder.back() == ':'; };
    if (!root(source) && !root(local)) return false;
    gPrompt = "Can Not Use root dir for update..";
    MsgBox(gPrompt, mb::OKOnly);
    return true;
}

void log(const std::string& line) {
    gPrompt = line;
    WriteLog(line);
}

void ensureFolder(const std::string& folder) {
    ignoreErrors([&] {
        if (!fs::exists(mapPath(folder))) MakePath(folder);
    });
}

bool isOwnProgram(std::string_view name) {
    const std::string& exe = app().exeName;
    return !exe.empty() && (equalsNoCase(name, exe) || equalsNoCase(name, exe + ".exe"));
}

// The folder's plain files; subfolders and hidden (dot) files are left out.
std::vector<std::string> plainFiles(const std::string& folder) {
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(mapPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.front() != '.' && it->is_regular_file()) names.push_back(name);
    }
    if (error) fileio::raiseFileError(error.value(), false);
    return names;
}

std::optional<struct stat> fileStatus(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

std::string timeText(const timespec& time) {
    struct tm local {};
    localtime_r(&time.tv_sec, &local);
    return generalDate(VbDate::fromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                         local.tm_hour, local.tm_min, local.tm_sec));
}

void check(bool done) {
    if (!done) fileio::raiseFileError(errno, true);
}

void copyBytes(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        check(got >= 0);
        if (got == 0) return;
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote = ::write(to, buffer + put, got - put);
            if (wrote < 0 && errno == EINTR) continue;
            check(wrote >= 0);
            put += wrote;
        }
    }
}

// The copy is written to a hidden file beside the target and renamed over it only when whole,
// so that an interrupted update leaves the old file, never a half-written one. Mode and
// modification time follow the source, which the next run's comparison relies on.
void copyKeepingTime(const fs::path& source, const fs::path& target) {
    const UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) fileio::raiseFileError(errno, false);
    struct stat info {};
    check(::fstat(in.get(), &info) == 0);
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    check(fd >= 0);
    const UniqueFd out(fd);
    try {
        copyBytes(in.get(), out.get());
        const timespec times[2] = {info.st_atim, info.st_mtim};
        check(::fchmod(out.get(), info.st_mode & 07777) == 0);
        check(::futimens(out.get(), times) == 0);
        check(::fsync(out.get()) == 0);
        check(::rename(temp.c_str(), target.c_str()) == 0);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

// A file for the EXE folder: a name ending in "EXE", or an executable without an extension.
bool isProgram(std::string_view name, const struct stat& info) {
    if (UCase(Right(name, 3)) == "EXE") return true;
    return name.find('.') == std::string_view::npos && (info.st_mode & S_IXUSR);
}

void updateEntry(const std::string& source, const std::string& local, const std::string& name) {
    const auto from = fileStatus(mapPath(join(source, name)));
    if (!from) return;
    const std::string target = join(join(local, isProgram(name, *from) ? "EXE" : "DAT"), name);
    const auto to = fileStatus(mapPath(target));
    if (!to || later(from->st_mtim, to->st_mtim))
        ignoreErrors([&] { copyKeepingTime(mapPath(join(source, name)), mapPath(target)); });
    log(name + ", UpdateTime:" + timeText(from->st_mtim) +
        ", LocalTime:" + (to ? timeText(to->st_mtim) : "0"));
}

}  // namespace

void basBase_UpdateAP(std::string_view sourceText, std::string_view localText) {
    ignoreErrors([&] {
        if (sourceText.empty() || !DirExists(std::string(sourceText))) return;
        const std::string source = withoutTail(sourceText), local = localFolder(localText);
        if (refusedRoot(source, local)) return;
        ensureFolder(join(local, "LOG"));
        for (const char* sub : {"EXE", "DAT"}) {
            const std::string from = join(source, sub), to = join(local, sub);
            if (!DirExists(from)) continue;
            ensureFolder(to);
            if (!UpdateDirFiles(from, to)) log("Update Dir Failed:" + from);
        }
    });
}

bool UpdateDirFiles(std::string_view sourceText, std::string_view targetText) {
    return guarded("UpdateDirFiles", false, [&] {
        const std::string source = withoutTail(sourceText), target = withoutTail(targetText);
        for (const std::string& name : plainFiles(source)) {
            if (isOwnProgram(name)) continue;
            const fs::path from = mapPath(join(source, name));
            const auto sourceInfo = fileStatus(from);
            if (!sourceInfo) fileio::raiseFileError(errno, false);
            const std::string to = join(target, name);
            const auto targetInfo = FileExists(to) ? fileStatus(mapPath(to)) : std::nullopt;
            if (targetInfo && sameTime(targetInfo->st_mtim, sourceInfo->st_mtim)) continue;
            copyKeepingTime(from, mapPath(to));
            log((targetInfo ? "UPDATE:" : "ADDNEW:") + to);
        }
        return true;
    });
}

void UpdateEXE(std::string_view sourceText, std::string_view localText) {
    ignoreErrors([&] {
        if (sourceText.empty() || !fs::exists(mapPath(sourceText))) return;
        const std::string source = withoutTail(sourceText), local = localFolder(localText);
        if (refusedRoot(source, local)) return;
        for (const char* sub : {"EXE", "DAT", "LOG"}) ensureFolder(join(local, sub));
        for (const std::string& name : plainFiles(source))
            if (!isOwnProgram(name)) updateEntry(source, local, name);
    });
}

}  // namespace tv
