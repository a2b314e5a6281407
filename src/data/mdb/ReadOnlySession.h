#pragma once
// The session over the in-memory copy of an Access file: reads only, with the tables filled as
// statements first need them.

#include <memory>
#include <vector>

#include "data/Driver.h"
#include "data/mdb/LazyTables.h"
#include "data/mdb/SavedQueries.h"

struct sqlite3;

namespace tv::driver::mdb {

// Serves `copy` through `inner` (a session over it) and refuses every write — statements,
// schema changes, the updatable recordset, running a saved action query — with Jet's "Cannot
// update. Database or object is read-only." (-2147467259).
std::unique_ptr<Session> readOnlySession(std::unique_ptr<Session> inner, sqlite3* copy,
                                         const std::vector<SavedQuery>& queries,
                                         LazyTables::Fetch fetch);

}  // namespace tv::driver::mdb
