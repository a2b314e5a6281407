#pragma once
// The framework's settings loader, the size checks of its two logs, and the hand-over of the
// login to a program started from the menu.

#include <string_view>

#include "runtime/Variant.h"

namespace tv {

// Fills the module-level settings from the parameter INI file (default "VXPARAM.INI" in the
// program's ..\DAT folder, or in `folder`), sets the log paths and checks the logs' sizes.
// A failure is reported under "InitGlobal" and leaves the later settings as they were.
void InitGlobal(std::string_view iniName = {}, std::string_view folder = {});

// Deletes the run log (error log) when it is larger than the size in KB (default 100); every
// failure is ignored.
void ChkLogSize(const Variant& sizeKB = Variant());
void ChkErrSize(const Variant& sizeKB = Variant());

// Hands the menu connection, group and user over through the settings store ("SYS" / "VX") and
// starts the command line with a normal focused window. False (after a report under
// "SetVXRun") when that fails.
bool SetVXRun(std::string_view commandLine);

}  // namespace tv
