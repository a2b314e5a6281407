#pragma once
// Number series of the data access module: consecutive numbers per number code and sub-series
// key, kept in table xxNO of the main database or handed out by the database server, and the
// printable document number.

#include <string>

#include "runtime/Variant.h"

namespace tv {

// Takes the series' next number under the updatable recordset's row lock and moves NoNext on;
// a series without a row starts at 1. A workstation that meets the lock held by another is
// refused at once (reported under "getNoMDB", false), so no number is handed out twice.
bool getNoMDB(const Variant& code, const Variant& key, int64_t& number);
// The same, and formatted = key followed by "-001" … "-999", then "1000", "1001" …
bool getNoMDB(const Variant& code, const Variant& key, int64_t& number, std::string& formatted);

// Takes the series' next number from the server's stored procedure "getNoNext", with the
// procedure's parameter list fetched from the server: formatted = its "@pNoStr", number = its
// "@pNoNext". Failures are reported under "getNoNext" and give false.
bool getNoNext(const Variant& code, const Variant& key, std::string& formatted);
bool getNoNext(const Variant& code, const Variant& key, std::string& formatted, int64_t& number);

// The printable number of a series: key & "-000" up to 999, key & "0000" from 1000 on.
std::string formatSeriesNo(const Variant& key, int64_t number);

}  // namespace tv
