#include "data/mdb/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string_view>

#include "data/Driver.h"

namespace tv::driver::mdb {

namespace {

// What the child writes: notes ('N' and the text) while it works, then its answer: 'K' and the
// bytes, or 'E' and the error's fields; each field as an 8-byte length and its bytes.
constexpr char kNote = 'N';
constexpr char kBytes = 'K';
constexpr char kError = 'E';

void putField(std::string& out, const std::string& field) {
    const uint64_t size = field.size();
    out.append(reinterpret_cast<const char*>(&size), sizeof size);
    out += field;
}

std::optional<std::string> takeField(std::string_view& in) {
    uint64_t size = 0;
    if (in.size() < sizeof size) return std::nullopt;
    std::memcpy(&size, in.data(), sizeof size);
    in.remove_prefix(sizeof size);
    if (in.size() < size) return std::nullopt;
    std::string field(in.substr(0, size));
    in.remove_prefix(size);
    return field;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

uint64_t addressSpaceNow() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void childMain(int fd, const std::function<std::string(const Report&)>& work,
                            const ChildLimits& limits) {
    const rlim_t cpu = static_cast<rlim_t>(limits.cpuSeconds);
    const rlimit cpuLimit{cpu, cpu + 1};
    const rlim_t space = addressSpaceNow() + limits.extraAddressSpace;
    const rlimit spaceLimit{space, space};
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CPU, &cpuLimit);
    setrlimit(RLIMIT_AS, &spaceLimit);
    setrlimit(RLIMIT_CORE, &noCore);
    const Report report = [fd](const std::string& note) {
        std::string frame(1, kNote);
        putField(frame, note);
        if (!writeAll(fd, frame)) _exit(1);
    };
    std::string answer;
    try {
        const std::string bytes = work(report);
        answer = kBytes;
        putField(answer, bytes);
    } catch (const DataError& e) {
        const Error& error = e.errors().front();
        answer = kError;
        putField(answer, std::to_string(error.Number));
        for (const std::string* field : {&error.Description, &error.Source, &error.SQLState})
            putField(answer, *field);
    } catch (...) {
        _exit(1);
    }
    _exit(writeAll(fd, answer) ? 0 : 1);
}

// Hands the notes at the start of `data` to `onNote` and drops them.
void takeNotes(std::string& data, const Report& onNote) {
    size_t used = 0;
    while (used < data.size() && data[used] == kNote) {
        std::string_view rest = std::string_view(data).substr(used + 1);
        const size_t before = rest.size();
        const auto note = takeField(rest);
        if (!note) break;
        onNote(*note);
        used += 1 + before - rest.size();
    }
    data.erase(0, used);
}

// The child's answer: everything it writes after its notes until it closes the pipe, or
// nullopt when the time is up.
std::optional<std::string> readUntilClosed(int fd, std::chrono::steady_clock::time_point end,
                                           const Report& onNote) {
    std::string data;
    char buffer[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return data;
        data.append(buffer, static_cast<size_t>(n));
        takeNotes(data, onNote);
    }
}

ChildResult decode(std::string_view answer) {
    ChildResult result;
    if (answer.empty()) return result;
    const char kind = answer.front();
    answer.remove_prefix(1);
    if (kind == kBytes) {
        result.bytes = takeField(answer);
        return result;
    }
    Error error;
    const auto number = takeField(answer);
    const auto description = takeField(answer);
    const auto source = takeField(answer);
    const auto sqlState = takeField(answer);
    if (kind != kError || !number || !description || !source || !sqlState) return result;
    error.Number = static_cast<int32_t>(std::stol(*number));
    error.Description = *description;
    error.Source = *source;
    error.SQLState = *sqlState;
    result.error = error;
    return result;
}

}  // namespace

ChildResult runInChild(const std::function<std::string(const Report&)>& work,
                       const ChildLimits& limits, const Report& onNote) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        childMain(fds[1], work, limits);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return {};
    }
    const auto answer = readUntilClosed(fds[0], end, onNote);
    close(fds[0]);
    if (!answer) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!answer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return decode(*answer);
}

}  // namespace tv::driver::mdb
