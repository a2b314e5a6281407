#include "store/fdMZ7.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "data/Globals.h"
#include "data/basADODB.h"
#include "runtime/DateSql.h"
#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbString.h"
#include "util/Settings.h"

namespace tv {
namespace {

// An xxPARAM entry into its setting; the fallback when the entry is missing or empty.
template <class Target>
void readParam(const char* key, Target& target, const Variant& fallback) {
    if (!getParamValue(key, target)) target = fallback.text();
}

// The business date from "OPDATE"; a missing or bad one is reset to today.
VbDate loadBusinessDate() {
    readParam("OPDATE", gOPDate, "");
    if (IsDate(Variant(gOPDate))) return Variant(gOPDate).toDate();
    const VbDate today = Today();
    gOPDate = FormatDate(today, "YYYY/MM/DD");
    // A read-only store file keeps its bad date: SetParamValue has reported that, and telling
    // the user it was reset would be untrue.
    if (!SetParamValue("OPDATE", gOPDate)) return today;
    gPrompt = "營業日期設定錯誤" + std::string("\r\n") + "重設為: " + gOPDate;
    MsgBox(gPrompt, mb::Exclamation | mb::OKOnly);
    return today;
}

void loadTerminal() {
    gPOSID = GetSetting("MZ7", "SYS", "POSID");
    if (!gPOSID.empty()) return;
    gPOSID = "WS01";
    SaveSetting("MZ7", "SYS", "POSID", gPOSID);
}

// A table or column name as one identifier.
std::string bracketed(const Variant& name) {
    const std::string text = name.text();
    if (text.find(']') != std::string::npos) raise(err::kInvalidCall);
    return "[" + text + "]";
}

}  // namespace

void InitMZ7() {
    guardedRun("fdMZ7_InitMZ7", [] {
        const VbDate day = loadBusinessDate();
        gOPDate = FormatDate(day, "YYYY/MM/DD");
        gOPDate8 = FormatDate(day, "YYYYMMDD");
        readParam("StoreID", gStoreID, gCustName);
        readParam("InputCustCount", gInputCustCount, "N");
        readParam("ShowTableTime", gShowTableTime, "N");
        readParam("SlipRemark", gSlipRemark, gCorpName);
        loadTerminal();
        readParam("ImgFilePath", gImgFilePath, ".\\ImgFile");
        std::string logo;
        if (getParamValue("LogoFile", logo)) gLogoFile = app().path + "\\..\\DAT\\" + logo;
    });
}

std::string getPriceCap(const Variant& typeNo, const Variant& level) {
    static constexpr std::array<const char*, 3> kColumns = {"Price1Cap", "Price2Cap", "Price3Cap"};
    std::string caption;
    guardedRun("getPriceCap", [&] {
        gSQL = "Select * FROM MENUTYPE" + std::string(" WHERE TypeNo = ") +
               doubleText(Val(typeNo.text()));
        Recordset rs = gConn.Execute(gSQL);
        const std::string which = level.text();
        if (rs.Eof() || which.size() != 1 || which[0] < '1' || which[0] > '3') return;
        caption = rs(kColumns[static_cast<size_t>(which[0] - '1')]).Value().text();
    });
    return caption;
}

bool getShiftName(const Variant& shiftID, std::string& name) {
    return guarded<bool>("getShiftName", false, [&] {
        gSQL = "Select * " + std::string(" from SHIFT ") + " WHERE ShiftID = " + QuotStr(shiftID);
        Recordset rs = gConn.Execute(gSQL);
        const bool found = !rs.Eof();
        if (found) name = rs("ShiftName").Value().text();
        rs.Close();
        return found;
    });
}

bool getMainPayType(std::string& card, std::string& charge, std::string& voucher) {
    card = "信用卡";
    charge = "簽帳消費";
    voucher = "禮卷消費";
    return guarded<bool>("fdMZ7_getMainPayType", false, [&] {
        const std::array<std::string*, 3> byCode = {&card, &charge, &voucher};
        gSQL = "SELECT Code, Dscp" + std::string(" From XXCODE") + " WHERE CodeType = 'PayType'" +
               "   AND Code in ('1', '2', '3')" + " ORDER BY Code";
        for (Recordset rs = gConn.Execute(gSQL); !rs.Eof(); rs.MoveNext()) {
            const std::string code = rs("Code").Value().text();
            if (code == "1" || code == "2" || code == "3")
                *byCode[static_cast<size_t>(code[0] - '1')] = rs("Dscp").Value().text();
        }
        return true;
    });
}

bool FieldCheck(const Variant& table, const Variant& field) {
    return guardedRun("FieldCheck", [&] {
        gSQL = "SELECT " + bracketed(field) + " FROM " + bracketed(table) + " WHERE 1 = 0";
        gConn.Execute(gSQL).Close();
    });
}

void ShowPathEntry() {
    guardedRun("fdMZ7_ShowPathEntry", [] {
        int position = 0;
        for (int i = 0; environ[i] && *environ[i]; ++i) {
            if (std::string_view(environ[i]).starts_with("PATH=")) {
                position = i + 1;
                break;
            }
        }
        const char* path = std::getenv("PATH");
        if (position && path && *path)
            MsgBox("PATH entry = " + std::to_string(position) +
                   " and length = " + std::to_string(Len(path)));
        else
            MsgBox("No PATH environment variable exists.");
    });
}

}  // namespace tv
