#include "runtime/ErrReport.h"

#include <fcntl.h>
#include <unistd.h>

#include "runtime/Cp950.h"
#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbError.h"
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

std::string report(const Variant& tag) {
    const std::string message = errorMessage(tag);
    appendToErrorLog(message);
    return message;
}

}  // namespace

std::string errorMessage(const Variant& tag) {
    const ErrObject& e = Err();
    std::string text;
    ignoreErrors([&] { text = tag.text(); });
    return "處理程序: (" + text + ")" + kCrLf + "執行錯誤, 代碼: " + signed_(e.Number) + kCrLf +
           "訊息: " + kCrLf + "     " + e.Description + kCrLf + kCrLf;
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
