#pragma once
// torvane-cli: the checks of the main window for scripts and cron jobs.

#include <iosfwd>
#include <string>
#include <vector>

namespace tv {

// Runs one command line (without the program name); returns the exit code.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tv
