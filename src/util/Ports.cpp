#include "util/Ports.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "runtime/Globals.h"
#include "runtime/Host.h"
#include "runtime/VbString.h"
#include "util/TextFiles.h"
#include "util/UniqueFd.h"

namespace tv {
namespace {

std::map<std::string, std::string>& settings() {
    static std::map<std::string, std::string> devices;
    return devices;
}

std::string portName(std::string_view port) {
    std::string name = UCase(port);
    if (!name.empty() && name.back() == ':') name.pop_back();
    return name;
}

// The port's device opened, -1 when it cannot be.
int openPort(const std::string& device) {
    return device.empty() ? -1 : ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

bool setLine9600N81(int fd) {
    termios line{};
    if (fd < 0 || ::tcgetattr(fd, &line) != 0) return false;
    cfsetispeed(&line, B9600);
    cfsetospeed(&line, B9600);
    line.c_cflag = (line.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | CS8 | CREAD | CLOCAL;
    return ::tcsetattr(fd, TCSANOW, &line) == 0;
}

}  // namespace

std::string portDevice(std::string_view port) {
    const std::string name = portName(port);
    const std::string kind = name.substr(0, 3);
    const std::string digits = name.substr(std::min<size_t>(3, name.size()));
    if ((kind != "COM" && kind != "LPT") || digits.empty() ||
        digits.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(digits.c_str()) < 1)
        return {};
    if (const auto set = settings().find(name); set != settings().end()) return set->second;
    if (const char* variable = std::getenv(("TORVANE_PORT_" + name).c_str())) return variable;
    const int number = std::atoi(digits.c_str()) - 1;
    return (kind == "COM" ? "/dev/ttyS" : "/dev/lp") + std::to_string(number);
}

void setPortDevice(std::string_view port, std::string device) {
    settings()[portName(port)] = std::move(device);
}

void clearPortDevices() {
    settings().clear();
}

bool ChkPort(std::string_view port) {
    return UniqueFd(openPort(portDevice(port))).get() >= 0;
}

bool ResetCOM(std::string_view port) {
    static const std::string kResettable[] = {"COM1", "COM2", "COM3", "COM4"};
    if (std::find(std::begin(kResettable), std::end(kResettable), port) == std::end(kResettable)) {
        gPrompt = "只能重設COM1-COM4通訊埠";
        MsgBox(gPrompt, mb::OKOnly | mb::Exclamation);
        return false;
    }
    if (setLine9600N81(UniqueFd(openPort(portDevice(port))).get())) return true;
    gPrompt = "重設COM通訊埠失敗";
    WriteLog(gPrompt);
    return false;
}

}  // namespace tv
