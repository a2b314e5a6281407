#pragma once
// Serial and parallel ports by their DOS names: COMn is /dev/ttyS(n-1) and LPTn /dev/lp(n-1)
// unless a setting names another device.

#include <string>
#include <string_view>

namespace tv {

// The device of "COMn" or "LPTn" (any case, a trailing ":" allowed): a setting
// (setPortDevice), else $TORVANE_PORT_<NAME>, else the default; "" for any other name.
std::string portDevice(std::string_view port);
void setPortDevice(std::string_view port, std::string device);
void clearPortDevices();

// True when the port's device can be opened now.
bool ChkPort(std::string_view port);
// Sets COM1 to COM4 to 9600 baud, 8 data bits, no parity, 1 stop bit.
bool ResetCOM(std::string_view port);

}  // namespace tv
