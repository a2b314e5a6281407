#pragma once
// The message catalogue: user messages of the framework by identifier, in the database
// "VXMSG.MDB" beside the program (table Msg: MsgID, MsgText), with up to three placeholders
// "%%1", "%%2", "%%3" filled in by the caller's values.

#include <string>

#include "data/Ado.h"
#include "runtime/Variant.h"

namespace tv {

// Held for the rest of the run once InitMsgDB succeeded.
inline Connection gMsgConn;
inline Command gMsgCmd;
inline Recordset gMsgRst;

// Opens the catalogue named by key "VXMSG" of section "PARAM" in gParamINI (default
// "VXMSG.MDB"), always inside the program's folder or, when it is not there, inside the installed
// data folder ../share/torvane beside it, and prepares the lookup.
bool InitMsgDB();

// The message text with the placeholders filled in; the identifier itself when the catalogue
// has no such message. A value left Empty counts as not given: its placeholder stays, and the
// later values are not used. Failures go to the error log only and give "".
std::string LocalMsg(const Variant& id, const Variant& p1 = Variant(),
                     const Variant& p2 = Variant(), const Variant& p3 = Variant());
// The same lookup, logged under its own tag.
std::string VXMSG(const Variant& id, const Variant& p1 = Variant(), const Variant& p2 = Variant(),
                  const Variant& p3 = Variant());

}  // namespace tv
