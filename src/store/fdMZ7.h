#pragma once
// The store data module: the settings of the store database in use (business date, store and
// terminal identifiers, display switches, picture paths) and small lookups in its menu, shift
// and code tables. InitMZ7 loads the settings once the database is open on gConn.

#include <string>

#include <cstdint>
#include <functional>

#include "data/Ado.h"
#include "runtime/Variant.h"

namespace tv {

// Store settings (the logo picture path is gLogoFile of the settings loader, runtime/Globals.h).
inline std::string gOPDate;  // the open business day, "YYYY/MM/DD"
inline Variant gOPDate8;     // the same day, "YYYYMMDD"
inline std::string gStoreID;
inline std::string gInputCustCount;
inline std::string gShowTableTime;
inline std::string gSlipRemark;
inline std::string gPOSID;  // this terminal: per-user setting MZ7/SYS/POSID
inline Variant gImgFilePath;

// Loads the settings from xxPARAM and the per-user settings. A business date that is missing or
// no date is reset to today, written back and told in a box.
void InitMZ7();

// The caption of price level "1", "2" or "3" of a menu type; "" for an unknown type or level.
std::string getPriceCap(const Variant& typeNo, const Variant& level);
// True when the shift exists; name then receives its name.
bool getShiftName(const Variant& shiftID, std::string& name);
// The captions of pay types 1 to 3 (credit card, charge account, gift voucher), each left at
// its default when the code table lacks it; true when the table was read through.
bool getMainPayType(std::string& card, std::string& charge, std::string& voucher);
// True when the table has the field (its select runs); false after a report otherwise.
bool FieldCheck(const Variant& table, const Variant& field);
// Tells in a box where PATH stands in the process environment and how long it is.
void ShowPathEntry();

// Appends the day's rows of the eight transaction tables to a backup file, one section each
// (tag line "TABLECSV_<table>", header, value lines), tables without rows left out. False when
// the day has no M_CHECK row (the file is then untouched) or a query failed.
bool DailTXNbackup(const Variant& opDate, const Variant& fileName);

// What a reload does with a store day the database holds already.
enum class DayLoad {
    Append,   // insert the rows again
    Refuse,   // the section fails, naming the store and day
    Replace,  // remove the store's day from the table first, in the section's transaction
};

struct ReloadOptions {
    DayLoad dayLoad = DayLoad::Append;
    // Called after each section is committed: table and rows inserted.
    std::function<void(const std::string& table, int64_t rows)> progress;
};

// Inserts the sections of a backup file on conn, one transaction per section. Tag lines
// "TABLECSV:" and "TABLECSV_" both start a section. A failing section is rolled back and
// reported; the sections before it stay. True when the whole file went in.
bool LoadCSVtables(const Variant& fileName, Connection& conn,
                   const ReloadOptions& options = ReloadOptions());

// Deletes the business day from the eight transaction tables in one transaction on gConn.
// False, silently, when the argument is no date; false after a report when a delete fails, and
// then nothing is deleted.
bool ClearTxnData(const Variant& opDate);

}  // namespace tv
