#include "runtime/ErrReport.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <utility>

#include "runtime/Cp950.h"
#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbError.h"
#include "runtime/VbString.h"
#include "util/PathMap.h"

namespace tv {
namespace {

constexpr const char* kCrLf = "\r\n";

// VB's Str(): a blank stands where a non-negative number's sign would be.
std::string signed_(int32_t number) {
    return (number < 0 ? "" : " ") + std::to_string(number);
}

// Appends one record; every failure is swallowed, the record is simply not written.
void appendToErrorLog(const std::string& message) {
    if (gErrFile.empty()) return;
    ignoreErrors([&] {
        const std::string record =
            toCp950(FormatDate(Now(), "**記錄時間 - YY/MM/DD, HH:MM:SS ") + kCrLf + message);
        const int fd =
            ::open(mapPath(gErrFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        [[maybe_unused]] const auto written = ::write(fd, record.data(), record.size());
        ::close(fd);
    });
}

// Where a connection-string value that starts at `at` ends: a quoted or braced value at its
// closing mark, any other at the next ";" or line end.
size_t valueEnd(const std::string& text, size_t at) {
    static constexpr std::pair<char, char> kQuotes[] = {{'"', '"'}, {'\'', '\''}, {'{', '}'}};
    if (at < text.size())
        for (const auto& [open, close] : kQuotes)
            if (text[at] == open) {
                size_t closing = text.find(close, at + 1);
                // A doubled closing mark belongs to the value.
                while (closing != std::string::npos && closing + 1 < text.size() &&
                       text[closing + 1] == close)
                    closing = text.find(close, closing + 2);
                return closing == std::string::npos ? text.size() : closing + 1;
            }
    const size_t end = text.find_first_of(";\r\n", at);
    return end == std::string::npos ? text.size() : end;
}

std::string report(const Variant& tag) {
    const std::string message = errorMessage(tag);
    appendToErrorLog(message);
    return message;
}

}  // namespace

std::string maskPasswords(std::string_view text) {
    static constexpr std::string_view kKeys[] = {"password", "pwd"};
    const std::string lower = LCase(text);
    std::string out;
    size_t copied = 0;
    for (size_t at = 0; at < lower.size(); ++at) {
        for (std::string_view key : kKeys) {
            if (lower.compare(at, key.size(), key) != 0) continue;
            size_t value = lower.find_first_not_of(' ', at + key.size());
            if (value == std::string::npos || lower[value] != '=') continue;
            value = lower.find_first_not_of(' ', value + 1);
            if (value == std::string::npos) value = lower.size();
            const size_t end = valueEnd(lower, value);
            if (end == value) continue;
            out.append(text.substr(copied, value - copied)).append("****");
            copied = end;
            at = end - 1;
            break;
        }
    }
    return out.append(text.substr(std::min(copied, text.size())));
}

std::string errorMessage(const Variant& tag) {
    const ErrObject& e = Err();
    std::string text;
    ignoreErrors([&] { text = tag.text(); });
    return maskPasswords("處理程序: (" + text + ")" + kCrLf +
                         "執行錯誤, 代碼: " + signed_(e.Number) + kCrLf + "訊息: " + kCrLf +
                         "     " + e.Description + kCrLf + kCrLf);
}

void ShowErrMsg(const Variant& tag) {
    ignoreErrors([&] {
        host().beep();
        const std::string message = report(tag);
        ignoreErrors([&] { MsgBox(message, mb::OKOnly | mb::Exclamation); });
        host().setMousePointer(MousePointer::Default);
    });
}

int AskErrMsg(const Variant& tag) {
    int answer = 0;
    ignoreErrors([&] {
        host().beep();
        const std::string message = report(tag);
        ignoreErrors([&] {
            answer = MsgBox(message + "  是否要繼續執行作業?", mb::YesNo | mb::Exclamation);
        });
        host().setMousePointer(MousePointer::Default);
    });
    return answer;
}

void LogErrMsg(const Variant& tag) {
    ignoreErrors([&] { report(tag); });
}

}  // namespace tv
