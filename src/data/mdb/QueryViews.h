#pragma once
// Saved queries inside the in-memory copy of an Access file: the ones that read rows become
// views of their name through the Jet translator, and the list of all of them travels with the
// copy (in a table the session takes out again before anyone can read it).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/mdb/SavedQueries.h"

struct sqlite3;

namespace tv::driver::mdb {

// A name as an SQLite identifier, in double quotes.
std::string sqliteName(std::string_view name);

using QueryDesign = std::pair<std::string, std::vector<QueryRow>>;  // name, MSysQueries rows

// Rebuilds each query's SQL and makes a view for every select and union query (queries built
// on other queries work in any order, since a view is resolved when it is read). A query that
// cannot be served keeps the reason in its `problem`. Crosstabs are left to addCrosstab.
void addSavedQueries(sqlite3* copy, const std::vector<QueryDesign>& designs);

// The crosstab as a view over the pivot values its tables hold now; false (with the reason in
// its `problem`) when it cannot be made. Needs the Jet functions registered on `copy`.
bool addCrosstab(sqlite3* copy, SavedQuery& crosstab);

// The list addSavedQueries left in the copy, removed from it.
std::vector<SavedQuery> takeSavedQueries(sqlite3* copy);

}  // namespace tv::driver::mdb
