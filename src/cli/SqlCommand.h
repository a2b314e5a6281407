#pragma once
// torvane-cli sql: one Jet SQL statement on a store database or any connection string, for
// looking into a store file from a shell.

#include <iosfwd>
#include <string>
#include <vector>

namespace tv {

// Opens the store database at a path the way the checks do, reporting a failure on err.
using StoreOpener = bool (*)(const std::string& path, std::ostream& err);

// args: "sql", then --db PATH or --connect STRING, and the statement. Rows go to out as
// TAB-separated lines under a line of field names; "N records affected" and failures go to err.
// Returns the exit code.
int runSqlCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  StoreOpener openStore);

}  // namespace tv
