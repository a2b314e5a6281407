#pragma once
// Record edit locks of the data access module: an advisory lock kept in the row itself, in
// EditInfo (who holds it, "" or Null = free) and EditTime (when it was last taken or released,
// from the database's clock). Statements are built in gSQL, the texts of the boxes in gPrompt.
// Failures are reported under the routine's name and give false; none reaches the caller.
//
// Taking a lock is one conditional update: the row is written only while it is still free or
// still held by the name the user was shown and agreed to take over. When another workstation
// got in first, the user is shown the held-row prompt again with the new holder's name.
//
// The key of TXChkLockByKey and TXUnLockByKEY is a value of the table's key column: its first
// column other than RNo (MenuNo, ShiftID, TypeNo …). The key is passed to the database as a
// parameter and never becomes part of the statement. It must pick exactly one row: a key that
// picks none or several is answered with "ErrorKey" and false.

#include "runtime/Variant.h"

namespace tv {

// EditInfo takes the workstation name gLoginWS; true when the row exists and is now held.
bool TXChkLock(const Variant& table, const Variant& rno);
// EditInfo takes the user identifier gUserID; true when the row exists and is now held.
bool TXChkLockByKey(const Variant& table, const Variant& key);
// Frees the row whoever holds it; true when the statement ran.
bool TXUnLock(const Variant& table, const Variant& rno);
bool TXUnLockByKEY(const Variant& table, const Variant& key);

}  // namespace tv
