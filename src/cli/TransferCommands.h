#pragma once
// torvane-cli backup, reload and clear: a store's closed day into a backup file, such files into
// a central database, and a day out of the store's transaction tables.

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/SqlCommand.h"

namespace tv {

// args[0] names the command:
//   backup --db PATH --day DAY --file FILE
//   reload (--db PATH | --connect STRING) --file FILE [--replace]
//   clear --db PATH --day DAY [--yes]   (asks on in before it deletes, unless --yes)
// A line per loaded section goes to err. Returns 0 done, 1 failed or declined, 2 bad arguments.
int runTransferCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                       std::istream& in, StoreOpener openStore);

}  // namespace tv
