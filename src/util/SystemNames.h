#pragma once
// The user's logon name and the computer's name.

#include <functional>
#include <string>

namespace tv {

// The login name of the user running the program.
std::string GetLogonName();
// The host name.
std::string GetPCName();

// Tests replace where the logon name comes from; an empty source puts the system's back.
void setLogonNameSource(std::function<std::string()> source);

}  // namespace tv
