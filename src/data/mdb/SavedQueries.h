#pragma once
// The saved queries of an Access file. Jet keeps no SQL text for a saved query: its design lies
// in rows of MSysQueries (one row per table, join, output column, condition, group and sort
// key), from which the SQL that Access shows in its SQL view is rebuilt here.

#include <string>
#include <string_view>
#include <vector>

namespace tv::driver::mdb {

// One MSysQueries row of a query, in the order the file holds them.
struct QueryRow {
    int attribute = 0;
    int flag = 0;
    std::string name1;
    std::string name2;
    std::string expression;
};

// The query type in the row of attribute 1.
enum class QueryType {
    Select = 1,
    MakeTable = 2,
    Append = 3,
    Update = 4,
    Delete = 5,
    Crosstab = 6,
    DataDefinition = 7,
    PassThrough = 8,
    Union = 9,
};

struct SavedQuery {
    std::string name;
    QueryType type = QueryType::Select;
    std::string sql;      // Jet SQL, lines ending in CR LF, as Access shows it
    std::string problem;  // why a query that reads rows cannot be run here; "" if it can
    std::vector<QueryRow> design;
};

// "Select", "Update", … ; "Unknown" for a type Jet does not define.
std::string_view typeName(QueryType type);
// Whether running the query reads rows (select, union, crosstab) rather than changing the
// database or going to a server.
bool readsRows(QueryType type);

SavedQuery rebuildQuery(std::string name, const std::vector<QueryRow>& rows);

// A crosstab as a plain select: the row headings, then one column per pivot value, each the
// TRANSFORM aggregate over the rows of that value ("<>" for rows whose pivot is Null). Jet
// fixes the columns when the query runs; the file does not change while it is open, so the
// values given are its pivot values now. `pivotValues` are Jet SQL literals ("Null" for Null),
// `captions` the column names. "" when the TRANSFORM value is not one aggregate call.
std::string crosstabAsSelect(const std::vector<QueryRow>& rows,
                             const std::vector<std::string>& pivotValues,
                             const std::vector<std::string>& captions);

// SELECT DISTINCT of the crosstab's pivot expression over its tables and WHERE, sorted; "" when
// the crosstab has no single pivot.
std::string crosstabPivotValues(const std::vector<QueryRow>& rows);

}  // namespace tv::driver::mdb
