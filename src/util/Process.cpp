#include "util/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "runtime/Host.h"
#include "runtime/VbError.h"
#include "runtime/VbString.h"
#include "util/PathMap.h"

namespace fs = std::filesystem;

namespace tv {
namespace {

constexpr int kWindowStyles[] = {vbwin::Hide,           vbwin::NormalFocus,
                                 vbwin::MinimizedFocus, vbwin::MaximizedFocus,
                                 vbwin::NormalNoFocus,  vbwin::MinimizedNoFocus};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The program name: up to the first blank outside quotes; quotes dropped, nothing escaped.
std::string programToken(std::string_view& line) {
    std::string token;
    bool quoted = false;
    size_t at = 0;
    for (; at < line.size() && (quoted || !isBlank(line[at])); ++at) {
        if (line[at] == '"')
            quoted = !quoted;
        else
            token += line[at];
    }
    line.remove_prefix(at);
    return token;
}

// One argument by the C run time's rules.
std::string argumentToken(std::string_view& line) {
    std::string token;
    bool quoted = false;
    size_t at = 0;
    while (at < line.size() && (quoted || !isBlank(line[at]))) {
        size_t backslashes = 0;
        while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
        if (at < line.size() && line[at] == '"') {
            token.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                token += '"';
            } else if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                token += '"';
                ++at;
            } else {
                quoted = !quoted;
            }
            ++at;
        } else {
            token.append(backslashes, '\\');
            if (backslashes == 0 && at < line.size()) token += line[at++];
        }
    }
    line.remove_prefix(at);
    return token;
}

void skipBlanks(std::string_view& line) {
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
}

// The name as given, and without a trailing ".EXE": the family's programs carry none here.
std::vector<std::string> nameForms(const std::string& name) {
    std::vector<std::string> forms{name};
    if (name.size() > 4 && UCase(name.substr(name.size() - 4)) == ".EXE")
        forms.push_back(name.substr(0, name.size() - 4));
    return forms;
}

// Where a program may be: a path as given, or a bare name in the program's folder and then
// along PATH (never the current folder).
std::vector<fs::path> programPlaces(const std::string& name) {
    std::vector<fs::path> places;
    const auto forms = nameForms(name);
    if (name.find_first_of("/\\:") != std::string::npos) {
        for (const std::string& form : forms) places.push_back(mapPath(form));
        return places;
    }
    if (!app().path.empty())
        for (const std::string& form : forms) places.push_back(mapPath(app().path + "\\" + form));
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        if (const std::string_view dir = dirs.substr(0, colon); !dir.empty())
            for (const std::string& form : forms) places.push_back(fs::path(dir) / form);
        dirs.remove_prefix(colon == std::string_view::npos ? dirs.size() : colon + 1);
    }
    return places;
}

// The first place holding an executable file; 53 when there is none, 75 when the only ones
// found may not be run.
fs::path findProgram(const std::string& name) {
    bool denied = false;
    for (const fs::path& place : programPlaces(name)) {
        struct stat info {};
        if (::stat(place.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::access(place.c_str(), X_OK) == 0) return place;
        denied = true;
    }
    raise(denied ? err::kPathFileAccess : err::kFileNotFound);
}

// The parent's environment with the window style set for the child.
std::vector<std::string> childEnvironment(int windowStyle) {
    const std::string prefix = std::string(kWindowStyleVariable) + "=";
    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry)
        if (!std::string_view(*entry).starts_with(prefix)) variables.emplace_back(*entry);
    variables.push_back(prefix + std::to_string(windowStyle));
    return variables;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// A started program is on its own, as on Windows: own session, default signals, and none of
// this program's open files.
pid_t spawn(const fs::path& program, std::vector<std::string> arguments, int windowStyle) {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::vector<std::string> environment = childEnvironment(windowStyle);
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    pid_t pid = 0;
    const int rc =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc == ENOENT) raise(err::kFileNotFound);
    if (rc != 0) raise(err::kPathFileAccess);
    return pid;
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> tokens;
    skipBlanks(line);
    if (line.empty()) return tokens;
    tokens.push_back(programToken(line));
    for (skipBlanks(line); !line.empty(); skipBlanks(line)) tokens.push_back(argumentToken(line));
    return tokens;
}

int64_t Shell(std::string_view commandLine, int windowStyle) {
    if (std::find(std::begin(kWindowStyles), std::end(kWindowStyles), windowStyle) ==
        std::end(kWindowStyles))
        raise(err::kInvalidCall);
    return startProgram(splitCommandLine(commandLine), windowStyle);
}

int64_t startProgram(std::vector<std::string> arguments, int windowStyle) {
    if (arguments.empty() || arguments.front().empty()) raise(err::kInvalidCall);
    const fs::path program = findProgram(arguments.front());
    arguments.front() = program.string();
    return spawn(program, std::move(arguments), windowStyle);
}

}  // namespace tv
