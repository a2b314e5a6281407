#pragma once
// torvane-cli queries: the saved queries of an Access file.

#include <iosfwd>
#include <string>
#include <vector>

namespace tv {

// `queries --db PATH [--password TEXT]`: per saved query a line "name<TAB>type", a line
// "-- cannot be run here: <why>" where a query that reads rows cannot be served, its SQL, and an
// empty line. Returns the exit code.
int runQueriesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tv
