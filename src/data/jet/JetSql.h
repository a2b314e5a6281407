#pragma once
// Jet SQL on SQLite: statements arrive as the program writes them for the Jet provider and are
// translated into SQLite SQL; the VB functions and operators Jet offers are registered on each
// SQLite connection as application functions.
//
// Dates live in the database as the text "YYYY-MM-DD HH:MM:SS", always in full, so that equality
// and ranges compare right. A #…# literal becomes such a text; the registered functions read
// any value in exactly that form as a date (so a Text column holding that form is taken for a
// date as well) and return dates in it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/VbDate.h"

struct sqlite3;

namespace tv::jet {

// Translates one Jet SELECT, INSERT, UPDATE or DELETE; any other statement (DDL) is passed on
// unchanged. Raises a VbError (-2147217900, Jet's syntax-error number) for a statement it cannot
// read, a misdated #…# literal, or a function Jet does not offer ("Undefined function 'Nz' in
// expression.").
std::string translate(std::string_view jetSql);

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
std::optional<VbDate> parseStoredDate(std::string_view text);

}  // namespace tv::jet
