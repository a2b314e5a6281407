#pragma once
// The regional settings the run time formats dates with. Defaults are those of the stores'
// systems; nothing reads the Linux locale.

#include <string>

namespace tv {

struct Regional {
    std::string shortDate = "yyyy/M/d";
    std::string dateSep = "/";
    std::string timeSep = ":";
    std::string longTime = "HH:mm:ss";
};

Regional& regional();

}  // namespace tv
