#pragma once
// File access shared by the utilities. Paths here are Linux paths (callers map Windows texts
// with mapPath first); every failure becomes the run-time error VB gave for it.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tv::fileio {

// Raises the run-time error for an errno value; `creating` tells a missing folder (76) from a
// missing file (53).
[[noreturn]] void raiseFileError(int errnoValue, bool creating);

// The whole file; a missing file raises 53.
std::string readAll(const std::filesystem::path& path);
// The whole file under a shared lock, nullopt when it does not exist.
std::optional<std::string> readLocked(const std::filesystem::path& path);

// Appends in one write (created with the usual 0666 & ~umask when missing).
void append(const std::filesystem::path& path, std::string_view bytes);
// Replaces the contents (created when missing).
void replace(const std::filesystem::path& path, std::string_view bytes);

struct UpdateOptions {
    bool create = true;          // create a missing file; else a missing file leaves nothing
    bool privateToUser = false;  // mode 0600, also forced on every write; else 0666 & ~umask
};

// Reads, changes and writes the file back in place under an exclusive lock, so that two
// programs updating it at once do not lose each other's entries. The change returns false to
// leave the file as it was. Returns false when the file is missing and may not be created.
bool update(const std::filesystem::path& path, const UpdateOptions& options,
            const std::function<bool(std::string&)>& change);

// Creates the folder and its missing parents with mode 0700 (the per-user stores).
void makePrivateFolder(const std::filesystem::path& folder);

}  // namespace tv::fileio
