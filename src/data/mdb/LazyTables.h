#pragma once
// The rows of an Access file's tables are copied when a statement first names a table,
// directly or through a saved query, so that opening a large file reads only its catalogue and
// a check reads only the tables it uses.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/mdb/SavedQueries.h"

struct sqlite3;

namespace tv::driver::mdb {

// The names a Jet statement mentions outside function calls, in lower case; none when it
// cannot be read (it then fails on its own).
std::vector<std::string> namesIn(const std::string& jetSql);

class LazyTables {
  public:
    // The named tables with their rows, as a serialized database holding just those.
    using Fetch = std::function<std::string(const std::vector<std::string>& tables)>;

    // `copy` holds every user table, still empty, and the views of the saved queries.
    LazyTables(sqlite3* copy, const std::vector<SavedQuery>& queries, Fetch fetch);

    // Fills the tables the statement needs and makes the crosstabs it names. Writes to the
    // copy: the caller lets them through. Raises the crosstab's error when it cannot be made.
    void prepareFor(const std::string& jetSql);

    // What was filled inside a transaction that is rolled back is empty again.
    void committed();
    void rolledBack();

  private:
    void collect(const std::string& jetSql, std::set<std::string>& tables,
                 std::vector<SavedQuery*>& crosstabs, std::set<std::string>& seen);
    void fill(const std::set<std::string>& tables);

    sqlite3* copy_;
    Fetch fetch_;
    std::map<std::string, std::string> empty_;   // lower-case name -> name
    std::map<std::string, SavedQuery> queries_;  // lower-case name -> query
    std::set<std::string> madeCrosstabs_;
    std::vector<std::string> filledInTransaction_;
    std::vector<std::string> madeInTransaction_;
};

}  // namespace tv::driver::mdb
