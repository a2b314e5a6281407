#pragma once
// What a kind of database offers the ADO layer: one Session per open connection, forward-only
// Cursors over results, and (where the database can) an updatable single-table result.
// Drivers report failures by throwing DataError, which the Connection lists in its Errors.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/Ado.h"
#include "data/ConnectionString.h"
#include "runtime/VbError.h"

namespace tv::driver {

// A run-time error from the database, with the provider's error list.
class DataError : public VbError {
  public:
    explicit DataError(std::vector<Error> errors);
    const std::vector<Error>& errors() const { return errors_; }

  private:
    std::vector<Error> errors_;
};

[[noreturn]] void fail(int32_t number, const std::string& description, const std::string& source,
                       const std::string& sqlState = {}, int32_t nativeError = 0);

struct Column {
    std::string name;
    int type = ado::adVarWChar;
    int64_t definedSize = 0;
};

using Row = std::vector<Variant>;

class Cursor {
  public:
    virtual ~Cursor() = default;
    virtual const std::vector<Column>& columns() const = 0;
    // Reads the next row; false when the result is exhausted (the cursor then lets go of any
    // read lock it held).
    virtual bool next(Row& row) = 0;
};

// The rows of a one-table SELECT, all read, each with its row key, and the writes back into
// that table under a write lock that does not wait.
class EditCursor {
  public:
    virtual ~EditCursor() = default;
    virtual const std::vector<Column>& columns() const = 0;
    virtual const std::vector<Row>& rows() const = 0;
    // Takes the write lock, failing at once when another connection holds it.
    virtual void lock() = 0;
    // The row as it is now under the lock (another writer may have changed it since it was
    // read); raises when it is gone.
    virtual Row reread(size_t rowIndex) = 0;
    // Writes the assigned columns (index → value); returns the index of the row written, a new
    // one for an insert.
    virtual size_t write(std::optional<size_t> rowIndex, const std::map<int, Variant>& values) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

// A stored procedure's rows (if any); its output parameters are written back in place.
struct CallResult {
    std::unique_ptr<Cursor> cursor;
    int64_t recordsAffected = -1;
};

struct Options {
    std::string provider;     // as given
    std::vector<Pair> pairs;  // the connection's keys in order, Provider left out
    int connectionTimeout = 15;
    std::string value(std::string_view key) const { return findValue(pairs, key); }
};

class Session {
  public:
    virtual ~Session() = default;
    // Runs one statement with positional "?" parameters. A statement that returns rows gives
    // a cursor (recordsAffected = -1); any other gives nullptr.
    virtual std::unique_ptr<Cursor> execute(const std::string& sql,
                                            const std::vector<Variant>& params,
                                            int64_t* recordsAffected, int timeoutSeconds) = 0;
    // Runs a statement that returns no rows once per row of params (each row's values in
    // order, row after row); gives the rows affected in all. By default one run per row.
    virtual int64_t executeRows(const std::string& sql, std::span<const Variant> params,
                                size_t rows, int timeoutSeconds);
    virtual std::unique_ptr<EditCursor> openEditable(const std::string& sql) = 0;
    virtual std::vector<Parameter> describeProcedure(const std::string& name) = 0;
    virtual CallResult callProcedure(const std::string& name, std::vector<Parameter>& params,
                                     int timeoutSeconds) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Read-only facts of the open database for the connection's Properties.
    virtual std::vector<Property> facts() const = 0;
    virtual void setCommandTimeout(int seconds) = 0;
};

// The driver that serves the provider, or 3706.
std::unique_ptr<Session> open(const Options& options);

std::unique_ptr<Session> openJetSqlite(const Options& options);
std::unique_ptr<Session> openOdbc(const Options& options);

}  // namespace tv::driver
