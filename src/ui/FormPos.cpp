#include "ui/FormPos.h"

#include <cstdint>
#include <string>

#include "runtime/Guard.h"
#include "runtime/Variant.h"
#include "ui/Twips.h"
#include "util/Settings.h"

namespace tv {
namespace {

constexpr int kInvalidPropertyValue = 380;

struct StateCode {
    int code;
    Qt::WindowState state;
};
constexpr StateCode kStates[] = {
    {0, Qt::WindowNoState}, {1, Qt::WindowMinimized}, {2, Qt::WindowMaximized}};

int stateCode(const QWidget& form) {
    if (form.windowState() & Qt::WindowMinimized) return 1;
    if (form.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return 2;
    return 0;
}

void setStateCode(QWidget& form, int64_t code) {
    for (const StateCode& entry : kStates)
        if (entry.code == code) return form.setWindowState(entry.state);
    raise(kInvalidPropertyValue, "Invalid property value");
}

// The rectangle the window has when it is neither minimised nor maximised.
QRect normalRect(const QWidget& form) {
    const QRect normal = form.normalGeometry();
    return stateCode(form) != 0 && normal.isValid() ? normal : form.geometry();
}

std::string sectionOf(const QWidget& form) {
    return form.objectName().toStdString();
}

}  // namespace

void LoadFormPos(std::string_view appName, QWidget& form) {
    const std::string section = sectionOf(form);
    const auto read = [&](const char* key, int current) {
        const int64_t value =
            Variant(GetSetting(appName, section, key, std::to_string(current))).toLong();
        if (value < INT32_MIN || value > INT32_MAX) raise(err::kOverflow);
        return static_cast<int>(value);
    };
    int remembered = 0;
    ignoreErrors([&] {
        remembered = stateCode(form);
        if (remembered != 0) form.setWindowState(Qt::WindowNoState);
    });
    ignoreErrors([&] {
        const QRect now = form.geometry();
        const auto left = read("Left", pixelsToTwips(now.x()));
        const auto top = read("Top", pixelsToTwips(now.y()));
        const auto width = read("Width", pixelsToTwips(now.width()));
        const auto height = read("Height", pixelsToTwips(now.height()));
        form.setGeometry(twipsRect(left, top, width, height));
    });
    ignoreErrors([&] { setStateCode(form, read("WindowState", remembered)); });
}

void SaveFormPos(std::string_view appName, QWidget& form) {
    const std::string section = sectionOf(form);
    const QRect rect = normalRect(form);
    const std::pair<const char*, int> values[] = {{"Left", pixelsToTwips(rect.x())},
                                                  {"Top", pixelsToTwips(rect.y())},
                                                  {"Width", pixelsToTwips(rect.width())},
                                                  {"Height", pixelsToTwips(rect.height())},
                                                  {"WindowState", stateCode(form)}};
    for (const auto& [key, value] : values)
        SaveSetting(appName, section, key, std::to_string(value));
}

}  // namespace tv
