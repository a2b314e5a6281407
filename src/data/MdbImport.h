#pragma once
// Access files (.mdb, Jet 3 and Jet 4) under the Jet providers. libmdb reads the file into an
// in-memory SQLite copy (its catalogue at open, a table's rows when first needed) that the
// SQLite driver serves with its Jet semantics; the copy refuses every write, so a change can
// never be lost without the caller knowing it.
// libmdb runs in a child process with limits on time and memory: a damaged file that sends it
// into an endless loop or a crash costs the caller nothing but the error.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Driver.h"
#include "data/mdb/SavedQueries.h"

struct sqlite3;

namespace tv::driver {

// Whether the file carries the Jet signature ("Standard Jet DB" from byte 4).
bool isJetFile(const std::filesystem::path& path);

// Opens the file as a read-only session: the password checked against the one in the file's
// header, every user table made in a new in-memory SQLite database, and served by the session
// `serve` makes over it (it takes the database). The declared column types are the ones the
// SQLite driver maps to Jet's field types (Text VARCHAR(n) COLLATE NOCASE, Memo MEMO, Byte,
// Integer SHORT, Long, Single and Double DOUBLE, Currency, Date/Time DATETIME as
// 'YYYY-MM-DD HH:MM:SS', Yes/No BIT, Replication ID GUID text, OLE and Binary BLOB). A table's
// rows are copied when a statement first names it, directly or through a saved query. Saved
// select and union queries are views of their names, a crosstab is made when first named
// (SavedQueries.h); linked tables and system tables are not copied. Jet 3 text is read in code
// page 950 unless the environment's MDB_JET3_CHARSET names another.
//
// Every write — statements, schema changes, the updatable recordset, running a saved action
// query — is refused with Jet's "Cannot update. Database or object is read-only."
// (-2147467259).
// Raises DataError: "Not a valid password." (-2147217843), a file it cannot read, a damaged file,
// and "Unrecognized database format" for a file that crashes the reader or runs it out of its
// time or memory; the statement that first needs a table raises the same for its rows, a date
// outside the years 100 to 9999 among them.
using ServeCopy = std::function<std::unique_ptr<Session>(sqlite3* copy)>;
std::unique_ptr<Session> openMdb(const std::filesystem::path& path, const std::string& dataSource,
                                 const std::string& password, const ServeCopy& serve);

// Progress of reading a table's rows, for the caller to show: called every 10,000 rows and when
// the table is done, in the thread that runs the statement; it must not throw. An empty
// function (the default) shows nothing.
using MdbProgress =
    std::function<void(const std::string& table, int64_t rowsRead, int64_t rowsInTable)>;
void setMdbProgress(MdbProgress callback);

// Every saved query of the file with its type and rebuilt SQL, in name order.
std::vector<mdb::SavedQuery> savedQueries(const std::filesystem::path& path,
                                          const std::string& dataSource,
                                          const std::string& password);

}  // namespace tv::driver
