#pragma once
// The three error reporters: build the message of the current error, append it to the error
// log and (two of them) show it. They never raise.

#include <string>
#include <string_view>

#include "runtime/Variant.h"

namespace tv {

// The text with the value of every password key of a connection string ("Password=", "Pwd=",
// "Jet OLEDB:Database Password=", any case) replaced by "****", so that no box or log shows it.
std::string maskPasswords(std::string_view text);
// The four-line message text of the current error under the tag, ending with an empty line.
std::string errorMessage(const Variant& tag);

void ShowErrMsg(const Variant& tag);
// Returns mb::Yes or mb::No, 0 when the box cannot be shown.
int AskErrMsg(const Variant& tag);
void LogErrMsg(const Variant& tag);

}  // namespace tv
