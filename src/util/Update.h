#pragma once
// Bringing a store's local EXE and DAT folders up to date from a central copy by plain file
// copies, one folder level deep, one run-log line per file touched.
//
// Folders are Windows texts or Linux paths (mapped). On Linux a program has no ".exe": the
// running program is its name with or without ".exe", in any case, and UpdateEXE sends to EXE
// the names ending in "EXE" and the executable files without an extension. Hidden files are
// the dot files.

#include <string_view>

namespace tv {

void basBase_UpdateAP(std::string_view source, std::string_view local = {});
// True when the whole listing was processed; a failure is reported and stops the folder.
bool UpdateDirFiles(std::string_view source, std::string_view target);
void UpdateEXE(std::string_view source, std::string_view local = {});

}  // namespace tv
