#pragma once
// The three error reporters: build the message of the current error, append it to the error
// log and (two of them) show it. They never raise.

#include <string>

#include "runtime/Variant.h"

namespace tv {

// The four-line message text of the current error under the tag, ending with an empty line.
std::string errorMessage(const Variant& tag);

void ShowErrMsg(const Variant& tag);
// Returns mb::Yes or mb::No, 0 when the box cannot be shown.
int AskErrMsg(const Variant& tag);
void LogErrMsg(const Variant& tag);

}  // namespace tv
