#pragma once
// The two consistency checks over a store's orders. Each builds its statements in gSQL, runs
// them on gConn and appends one grid row per result row; the main window and the command line
// share them. Failures raise; the caller reports them under its own tag. Each tells its
// progress and returns false when the user stopped it: the grid then holds the rows listed so
// far (for the gift check, every store and day up to the stop, each with its total row).

#include <string>

#include "grid/FlexGrid.h"
#include "runtime/Progress.h"

namespace tv {

// Set meals (S1) against their set-meal items (A1), per business day and order.
// A date text that is no date fails with error 13 before anything runs.
bool runSetMealCheck(FlexGrid& grid, const std::string& firstDay, const std::string& lastDay,
                     bool differencesOnly, Progress& progress = noProgress());

// Herbal-jelly desserts and the gift vouchers due, per day, store and order, with a total row
// per store and day; order rows only with `orderRows`.
bool runGiftCheck(FlexGrid& grid, const std::string& firstDay, const std::string& lastDay,
                  bool orderRows, Progress& progress = noProgress());

// The statement of the set-meal check for the given dialect values and inputs.
std::string setMealStatement(const std::string& firstDay, const std::string& lastDay,
                             bool differencesOnly);

}  // namespace tv
