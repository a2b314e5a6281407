#include "util/SystemNames.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tv {
namespace {

std::function<std::string()>& logonSource() {
    static std::function<std::string()> source;
    return source;
}

std::string systemLogonName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->pw_name;
}

}  // namespace

std::string GetLogonName() {
    return logonSource() ? logonSource()() : systemLogonName();
}

std::string GetPCName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

void setLogonNameSource(std::function<std::string()> source) {
    logonSource() = std::move(source);
}

}  // namespace tv
