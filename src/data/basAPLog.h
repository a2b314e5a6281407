#pragma once
// Activity log (table xxAPLOG) and code table (table xxCODE) of the data access module, over
// the main connection gConn. Failures are reported under the routine's name.

#include <optional>
#include <string>

#include "runtime/Variant.h"

namespace tv {

// One row of who (gUserID at gLoginWS) did what in which program; every value is stored as
// text trimmed of outer blanks, FileDate from the database's clock. Without a remark the
// column is left to the table's default.
void WriteAPLog(const Variant& progId, const Variant& actionId, const Variant& message,
                const std::optional<Variant>& remark = std::nullopt);

// True when the code is in the list; dscp then takes its description ("" for Null), else it is
// left as it was.
bool getCodeDscp(const Variant& codeType, const Variant& code, std::string& dscp);

// The value as text; Null is reported and gives "".
std::string FieldDscp(const Variant& value);

}  // namespace tv
