#pragma once
// A result grid as a printed report: the preview window's document with the report title, the
// program identifier and the page stamping.

#include <string>

#include "forms/frmPrint.h"
#include "grid/FlexGrid.h"

namespace tv {

// Renders the grid into the preview window's control, titled "資料列印", and ends the
// document (which stamps every page). Returns the window, ready to be shown or exported.
frmPrint& renderGridReport(const FlexGrid& grid);

}  // namespace tv
