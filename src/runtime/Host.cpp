#include "runtime/Host.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

namespace tv {
namespace {

Host* currentHost = nullptr;

ConsoleHost& consoleHost() {
    static ConsoleHost console;
    return console;
}

}  // namespace

void Host::sleepMs(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Host::pauseWithEvents(int milliseconds) {
    doEvents();
    sleepMs(milliseconds);
    doEvents();
}

void Delay(float seconds) {
    host().sleepMs(static_cast<int>(seconds * 1000.0f));
}

Host& host() {
    return currentHost ? *currentHost : consoleHost();
}

void setHost(Host* newHost) {
    currentHost = newHost;
}

AppInfo& app() {
    static AppInfo info;
    return info;
}

void initAppInfo(const std::string& title) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    AppInfo& info = app();
    info.path = exe.parent_path().string();
    info.exeName = exe.stem().string();
    info.title = title;
    info.major = TORVANE_VERSION_MAJOR;
    info.minor = TORVANE_VERSION_MINOR;
    info.revision = TORVANE_VERSION_PATCH;
}

int MsgBox(const std::string& prompt, int style, const std::string& title) {
    return host().msgBox(prompt, style, title.empty() ? app().title : title);
}

int defaultAnswer(int style) {
    static constexpr int kButtons[][3] = {
        {mb::OK, mb::OK, mb::OK},           {mb::OK, mb::Cancel, mb::Cancel},
        {mb::Abort, mb::Retry, mb::Ignore}, {mb::Yes, mb::No, mb::Cancel},
        {mb::Yes, mb::No, mb::No},          {mb::Retry, mb::Cancel, mb::Cancel},
    };
    const int buttons = style & mb::ButtonsMask;
    const int which = (style & mb::DefaultMask) / mb::DefaultButton2;
    if (buttons > mb::RetryCancel || which > 2) return mb::OK;
    return kButtons[buttons][which];
}

ConsoleHost::ConsoleHost(std::ostream& out) : out_(out) {}
ConsoleHost::ConsoleHost() : out_(std::cerr) {}

int ConsoleHost::msgBox(const std::string& prompt, int style, const std::string& title) {
    out_ << (title.empty() ? std::string() : title + ": ") << prompt << '\n';
    return defaultAnswer(style);
}

std::optional<std::string> ConsoleHost::inputBox(const std::string& prompt,
                                                 const std::string& title,
                                                 const std::string& defaultText) {
    msgBox(prompt, mb::OKOnly, title);
    return defaultText;
}

int ScriptedHost::msgBox(const std::string& prompt, int style, const std::string& title) {
    boxes.push_back({prompt, style, title});
    if (answers.empty()) return defaultAnswer(style);
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedHost::inputBox(const std::string& prompt,
                                                  const std::string& title,
                                                  const std::string& defaultText) {
    boxes.push_back({prompt, -1, title});
    return nextInput(defaultText);
}

std::optional<std::string> ScriptedHost::passwordBox(const std::string& prompt,
                                                     const std::string& title,
                                                     const std::string& defaultText) {
    boxes.push_back({prompt, kPasswordBox, title});
    return nextInput(defaultText);
}

std::optional<std::string> ScriptedHost::nextInput(const std::string& defaultText) {
    if (inputs.empty()) return defaultText;
    auto answer = inputs.front();
    inputs.pop_front();
    return answer;
}

}  // namespace tv
