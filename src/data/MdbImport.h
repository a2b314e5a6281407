#pragma once
// Access files (.mdb, Jet 3 and Jet 4) under the Jet providers. libmdb reads the file once, at
// open, into an in-memory SQLite copy that the SQLite driver serves with its Jet semantics; the
// copy refuses every write, so a change can never be lost without the caller knowing it.

#include <filesystem>
#include <memory>
#include <string>

#include "data/Driver.h"

struct sqlite3;

namespace tv::driver {

// Whether the file carries the Jet signature ("Standard Jet DB" from byte 4).
bool isJetFile(const std::filesystem::path& path);

// Checks the database password against the one in the file's header, then copies every user
// table into a new in-memory SQLite database whose declared column types are the ones the
// SQLite driver maps to Jet's field types (Text VARCHAR(n) COLLATE NOCASE, Memo MEMO, Byte,
// Integer SHORT, Long, Single and Double DOUBLE, Currency, Date/Time DATETIME as
// 'YYYY-MM-DD HH:MM:SS', Yes/No BIT, Replication ID GUID text, OLE and Binary BLOB).
// Saved queries, linked tables and system tables are not copied. Jet 3 text is read in code
// page 950 unless the environment's MDB_JET3_CHARSET names another.
// Raises DataError: "Not a valid password." (-2147217843), a file it cannot read, a damaged file.
sqlite3* importMdb(const std::filesystem::path& path, const std::string& dataSource,
                   const std::string& password);

// Serves the copy through `inner` (a session over `copy`) and refuses every write — statements,
// schema changes, the updatable recordset — with Jet's "Cannot update. Database or object is
// read-only." (-2147467259).
std::unique_ptr<Session> readOnlySession(std::unique_ptr<Session> inner, sqlite3* copy);

}  // namespace tv::driver
