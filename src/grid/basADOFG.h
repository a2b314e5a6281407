#pragma once
// Grid helpers: grids filled from statements on gConn or from open recordsets, rows added and
// deleted with a per-row status for a later save, and grids written to text and CSV files.
//
// Every routine reports its own failures (ShowErrMsg) and returns its failure value; none
// raises. A count argument, when given, receives the number of rows as the routine's table says.

#include <string>

#include "data/Ado.h"
#include "grid/FlexGrid.h"
#include "runtime/Variant.h"

namespace tv {

// The status each loaded or edited row carries in RowData.
namespace rowstatus {
inline constexpr int kLoaded = 9;    // read from the database, unchanged
inline constexpr int kAdded = 1;     // added in the grid, not stored yet
inline constexpr int kChanged = 2;   // loaded, its sequence number rewritten
inline constexpr int kDeleted = -1;  // loaded, marked deleted (kept one twip high)
}  // namespace rowstatus

// Loaders: True when rows were loaded. Each leaves Redraw on and (except FGLoadRST) closes the
// recordset it opened.

// Empties the grid down to its fixed rows, one column per field; the count gets rows + 1.
bool FGLoad(FlexGrid& grid, const std::string& pvSQL, Variant* count = nullptr);
// As FGLoad, date fields shown with DBDateDisp (FileDate and UpdDate keep their time); with
// append the rows go after the existing ones.
bool LoadFG(FlexGrid& grid, const std::string& pvSQL, bool append = false);
// Title row of field names and column data types from the field types.
bool FGList(FlexGrid& grid, const std::string& pvSQL, Variant* count = nullptr);
// From a recordset open on its first record; left open after its last one.
bool FGLoadRST(FlexGrid& grid, Recordset& rs, Variant* count = nullptr);
// The current row is replaced by the statement's rows; the last of them becomes current.
bool FGLoadRow(FlexGrid& grid, const std::string& pvSQL, Variant* count = nullptr);
bool LoadFGRow(FlexGrid& grid, const std::string& pvSQL, Variant* count = nullptr);

// Row editing. seqCol is the column holding the running sequence number, negative for none.
void FGAddItem(FlexGrid& grid, int seqCol);
void FGDelItem(FlexGrid& grid, int seqCol);

// Export to a new file (an existing one is never replaced): every row TAB-separated, or CSV
// with text columns as SQL literals and a leading "RNo" column left out. CP950, CR LF.
bool SaveFG2File(const FlexGrid& grid, const std::string& fileName);
bool SaveFG2CSV(const FlexGrid& grid, const std::string& fileName);

}  // namespace tv
