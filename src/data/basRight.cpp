#include "data/basRight.h"

#include <array>
#include <vector>

#include "data/Globals.h"
#include "data/basADODB.h"
#include "data/basMsg.h"
#include "runtime/DateSql.h"
#include "runtime/ErrReport.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbString.h"
#include "util/ByteArrays.h"
#include "util/DevIde.h"
#include "util/Ini.h"
#include "util/Settings.h"

namespace tv {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kApp = "SYS";
constexpr const char* kSection = "VX";
constexpr std::array<const char*, 3> kHandOver = {"VXMENUCNTSTR", "GrpID", "UserID"};

struct FlagControls {
    const char* flag;
    std::vector<const char*> controls;
};

const std::array<FlagControls, 5> kFlagControls = {{
    {"AFlag", {"cmdAddnew"}},
    {"DFlag", {"cmdDelete"}},
    {"UFlag", {"cmdUpdate"}},
    {"QFlag", {"cmdQuery", "cmdBrowse"}},
    {"PFlag", {"cmdPrint"}},
}};

std::string rightSql(const Variant& grpId, const Variant& progId) {
    return "Select * from VX_Right " + std::string(" Where GrpID = ") + QuotStrV(grpId).text() +
           " And ProgID = " + QuotStrV(progId).text();
}

void enterDevelopmentMode() {
    gGrpID = kDevelopmentLogin;
    gUserID = kDevelopmentLogin;
    gMenuCntStr = developmentMenuConnection();
}

void takeHandOver() {
    gGrpID = GetSetting(kApp, kSection, "GrpID");
    gUserID = GetSetting(kApp, kSection, "UserID");
    for (const char* key : kHandOver) SaveSetting(kApp, kSection, key, "");
}

void hideRefused(Recordset& rs, FormControls& form) {
    for (const auto& [flag, controls] : kFlagControls) {
        if (rs(flag).Value().text() == "Y") continue;
        for (const char* control : controls) ignoreErrors([&] { form.hide(control); });
    }
}

// The checks of SetRight after the hand-over; errorText names a refusal.
bool checkRight(const Variant& progId, std::string& errorText, FormControls* form) {
    Connection menu;
    if (!ConnectADO(gMenuCntStr, menu)) {
        gPrompt = maskPasswords(VXMSG("Connect_VXMENU_Fail") + kCrLf + gMenuCntStr);
        MsgBox(gPrompt, mb::Critical);
        return false;
    }
    Recordset user = menu.Execute("Select * from VX_User " + std::string(" Where UserID = ") +
                                  QuotStrV(gUserID).text());
    if (user.Eof()) {
        errorText = LocalMsg("ErrorNoUserRec");
        return false;
    }
    Recordset right = menu.Execute(rightSql(gGrpID, progId));
    if (right.Eof()) {
        errorText = LocalMsg("ErrorNoRightRec");
        return false;
    }
    if (right("RFlag").Value().text() == "N") {
        errorText = LocalMsg("ErrorNoRunRight");
        return false;
    }
    if (form) hideRefused(right, *form);
    return true;
}

}  // namespace

std::string developmentMenuConnection() {
    std::string password = ReadINI(gParamINI, "PARAM", "MenuDBPwd");
    if (password.empty()) password = "7093";
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=..\\..\\EXE\\MZ72MENU.MDB;Jet "
           "OLEDB:Database Password=" +
           password + ";";
}

bool SetRight(const Variant& progId, std::string& errorText, FormControls* form) {
    errorText.clear();
    return guarded<bool>("SetRight", false, [&] {
        gMenuCntStr = GetSetting(kApp, kSection, "VXMENUCNTSTR");
        if (ChkDevIDE()) {
            enterDevelopmentMode();
            return true;
        }
        takeHandOver();
        return checkRight(progId, errorText, form);
    });
}

bool ChkRight(const Variant& grpId, const Variant& progId) {
    if (gGrpID == kDevelopmentLogin && gUserID == kDevelopmentLogin) return true;
    return guarded<bool>("ChkRight", false, [&] {
        gSQL = rightSql(grpId, progId);
        Recordset rs = gConn.Execute(gSQL);
        return !rs.Eof() && UCase(rs("RFlag").Value().text()) == "Y";
    });
}

bool UpdUserPwd(const Variant& password, const Variant& userId) {
    const std::string sql =
        "UPDATE " + std::string("VX_User") + " SET UserPwd = " + QuotStr(PwdCode(password.text())) +
        " , PwdUpdDate = " + gNowSQL + " WHERE UserID = " + QuotStrV(userId).text();
    return guardedRun("UpdUserPwd" + std::string(kCrLf) + "SQL: " + sql,
                      [&] { gConn.Execute(sql); });
}

}  // namespace tv
