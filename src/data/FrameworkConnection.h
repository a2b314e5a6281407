#pragma once
// The framework connection of the product family's programs: the connection string gCNT from
// the per-user settings the menu program keeps, or from the parameter file, with the database
// password gDBPwd added, opened into gConn. Results are variants holding True or False.
#include "runtime/Variant.h"

namespace tv {

// From the settings "VX_KIT"/"ADOCntStr" and "VX_KIT"/"DBPWD" (stored scrambled) of the
// application identifier (default: setting "SYS"/"VX"/"APID"); in the development environment
// from the parameter file. Ends the program after its box when no connection string is set or
// the connection fails.
Variant InitGCNT(const Variant& apId = Variant());

// From key "GCNT" of section "PARAM" in gParamINI; a string without "Password=" gets the
// password asked for, appended as ";Password=…;". Failures are logged only.
Variant SetINIGCNT();

// As SetINIGCNT, but the password is asked for only for SQL Server (SQLOLEDB).
Variant InitINIgCNT();

}  // namespace tv
