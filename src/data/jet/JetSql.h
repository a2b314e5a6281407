#pragma once
// Jet SQL on SQLite: statements arrive as the program writes them for the Jet provider and are
// translated into SQLite SQL; the VB functions and operators Jet offers are registered on each
// SQLite connection as application functions.
//
// Dates live in the database as the text "YYYY-MM-DD HH:MM:SS", always in full, so that equality
// and ranges compare right. A #…# literal becomes such a text; the registered functions read
// any value in exactly that form as a date (so a Text column holding that form is taken for a
// date as well) and return dates in it.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/VbDate.h"

struct sqlite3;

namespace tv::jet {

// What the translator knows of the database: the date columns. A name counts as a date column
// when every table or view with a column of that name declares it a date; each table's columns
// in order serve an INSERT without a column list.
class Schema {
  public:
    void addColumn(std::string_view table, std::string_view column, bool isDate);
    bool isDateColumn(std::string_view column) const;
    // Whether each column of the table is a date, in the table's order; empty when unknown.
    std::vector<bool> tableDates(std::string_view table) const;

    // Text columns whose collation tells case apart (any but NOCASE and JETTEXT): their
    // groups, orders and comparisons with other columns are told JETTEXT.
    void addTextColumn(std::string_view column, bool caseBlind);
    bool isCaseSensitiveText(std::string_view column) const;

    // The declared type of a column name, when every table and view with it declares the same.
    std::optional<std::string> declaredType(std::string_view column) const;
    void addDeclaredType(std::string_view column, std::string_view type);

    // Runs a translated query on the database, giving every column of every row as text (Null
    // as ""), in reading order: a crosstab without IN takes its columns from the data.
    std::function<std::vector<std::string>(const std::string& sql)> query;

  private:
    std::map<std::string, bool> dateNames_;  // lower-case name → a date wherever it occurs
    std::map<std::string, std::vector<bool>> tables_;
    std::map<std::string, std::optional<std::string>> types_;  // nullopt: types differ
    std::map<std::string, bool> caseSensitive_;  // lower-case name → somewhere case-sensitive
};

// What the translation tells of each field of a row-returning statement beyond its SQL: the
// function that computes it and, for an aggregate, the column it runs over, so that the field
// has Jet's type (CCur a Currency, Sum over a Double a Double even when it is Null).
struct FieldHint {
    std::string function;  // "Sum", "CCur" …; empty for anything else
    std::string column;    // the bare column under an aggregate, or empty
};

// Translates one Jet SELECT, INSERT, UPDATE or DELETE; any other statement (DDL) is passed on
// unchanged. Raises a VbError (-2147217900, Jet's syntax-error number) for a statement it cannot
// read, a misdated #…# literal, or a function Jet does not offer ("Undefined function 'Nz' in
// expression."). With the schema, a text compared with a date column is read as a date, as Jet
// converts it, and a value written to a date column goes through JETDATE.
std::string translate(std::string_view jetSql, const Schema& schema = {});
// The same, with a hint per field of the outer select (none when it has a "*").
std::string translate(std::string_view jetSql, const Schema& schema, std::vector<FieldHint>* hints);

// The collation translated statements compare text with: without regard to case, beyond ASCII
// too, as Jet compares; registered by registerFunctions.
inline constexpr std::string_view kTextCollation = "JETTEXT";

// Registers the functions translated statements call (Left, Mid, Format, DateAdd, the rounding
// integer division, Null-safe concatenation …) and JETDATE (below).
void registerFunctions(sqlite3* db);

// JETDATE(x), registered by registerFunctions, gives the stored form of a value written to a
// DATETIME column: NULL stays NULL, a number is a VB date serial (days since 1899-12-30), a text
// is read as CDate reads it (regional year-month-day order first); anything else raises Jet's
// -2147217913 "Data type mismatch in criteria expression.".
//
// An error raised inside a registered function reaches the caller as an SQLite error whose
// message is "#<number>#<description>", for example "#11#Division by zero" or
// "#-2147217913#Data type mismatch in criteria expression.". functionError recovers it.
struct FunctionError {
    int32_t number = 0;
    std::string description;
};
std::optional<FunctionError> functionError(std::string_view sqliteMessage);

// The stored text of a date, and the date of a text in exactly that form.
std::string storedDateText(VbDate date);
using StoredDate = std::array<char, 19>;  // the stored text without a terminating zero
void putStoredDate(VbDate date, StoredDate& text);
std::optional<VbDate> parseStoredDate(std::string_view text);

}  // namespace tv::jet
