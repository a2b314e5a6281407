#pragma once
// Table text files of the data access module, in the stores' code page (CP950) with CR LF line
// ends: a whole table dumped tab-separated, a query result exported as comma-separated SQL
// literals (the daily backup), and such a file inserted into a table. Failures are reported
// under the routine's name, the file is closed and false comes back; what was written or
// inserted before the failure stays.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/Ado.h"
#include "runtime/Variant.h"

namespace tv {

// Header line of the field names, then one line of literals per row from the recordset's row
// on: text quoted (trimmed, ' doubled), dates '<yyyy/mm/dd hh:mm:ss>' or NULL, numbers as
// numbers (Null 0), anything else as its text. A first column "RNo" is left out. Text holding
// commas or line breaks is written as it is inside its quotes; QuotedLines reads it back whole.
// An empty recordset gives false and leaves the file alone. The recordset ends at its end.
// keepNulls writes every Null as NULL, so that a reload gives back Null and not '' or 0.
bool SaveRST2CSV(Recordset& rs, const Variant& file, bool append = false, bool keepNulls = false);

// Every row of the table as one line of tab-separated values in their text form (date-time
// stamps as yyyy/mm/dd HH:mm:ss, Null as nothing), no header, no quoting. elapsed, when given,
// receives the time taken in days.
bool DumpTable(Connection& conn, const Variant& table, const Variant& file,
               double* elapsed = nullptr);

// Whether a value of a table text file is one SQL literal: quoted text with its inner quotes
// doubled, or a bare word of letters, digits, ".", "+", "-" (no "--").
bool isSqlLiteral(std::string_view value);
// Whether a name may stand in a statement as a table or column name.
bool isColumnName(std::string_view name);

// Inserts each value line of a file in the form SaveRST2CSV writes into the table, on gConn:
// the header names the columns (quote marks around a name are taken off), an empty value is
// NULL, #date# is taken as 'date'. Every value must be one SQL literal (quoted text, a date in
// #, or a bare number or word); anything else ends the import as a failure. count is the
// number of value lines, set only when all went in. The third argument is not read.
bool LoadTextToDB(const Variant& file, const Variant& table, const Variant& unused, int64_t& count);

}  // namespace tv
