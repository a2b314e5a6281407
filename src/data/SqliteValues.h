#pragma once
// Values between SQLite and the ADO layer under Jet's rules: field types from declared column
// types, dates stored as 'YYYY-MM-DD HH:MM:SS' text, Jet's True as -1.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/jet/JetSql.h"
#include "runtime/Variant.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tv::driver {

// How a column's stored values are read back.
enum class ReadAs { Natural, Date, Text, Whole, Real, Money, Flag, Blob };

struct SqliteType {
    int adoType;
    int64_t definedSize;
    ReadAs read;
};

// The field type of a declared column type ("VARCHAR(30)", "DATETIME", …); Natural with type
// adEmpty when the type is unknown or missing (computed columns), to be inferred from a value.
SqliteType typeOfDeclared(const char* declaredType);

// The field type the translation's hint gives a computed column: Jet's result type of the
// function (Count a Long, Avg a Double, CCur a Currency …), or for Sum, Min, Max, First and
// Last the type of the column they run over; adEmpty when the hint tells nothing.
SqliteType typeOfHinted(const jet::FieldHint& hint, const jet::Schema& schema);

// The field type of a computed column, inferred from its first value.
SqliteType typeOfValue(sqlite3_stmt* stmt, int column);

Variant readColumn(sqlite3_stmt* stmt, int column, ReadAs read);

// Reads one column of a result row after row like readColumn, keeping the last stored text of
// a date column and its value: results grouped or ordered by day repeat the same date text
// over many rows, and that text is then read into a date once per run.
class ColumnReader {
  public:
    explicit ColumnReader(ReadAs read) : read_(read) {}
    ReadAs readAs() const { return read_; }
    Variant read(sqlite3_stmt* stmt, int column);

  private:
    ReadAs read_;
    bool known_ = false;
    std::string text_;
    Variant value_;
};

// The date columns of the database's tables and views, for the translator.
jet::Schema readSchema(sqlite3* db);

// Binds a Variant to a "?" parameter (1-based): Null and Empty as NULL, True as -1, dates as
// 'YYYY-MM-DD HH:MM:SS', currency as a real.
int bindVariant(sqlite3_stmt* stmt, int index, const Variant& value);

// Opens a SQLite file the way every database of the program is opened: the first call also
// turns off SQLite's memory statistics, which take a process-wide lock on every allocation and
// which nothing here reads (once SQLite has started, the setting stays as it is).
int openSqlite(const std::string& path, sqlite3** db, int flags);

}  // namespace tv::driver
