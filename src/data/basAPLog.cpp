#include "data/basAPLog.h"

#include "data/Globals.h"
#include "runtime/DateSql.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"

namespace tv {
namespace {

std::string q(const Variant& value) {
    return QuotStrV(value).text();
}

}  // namespace

void WriteAPLog(const Variant& progId, const Variant& actionId, const Variant& message,
                const std::optional<Variant>& remark) {
    guardedRun("WriteAPLog", [&] {
        const std::string sql = "INSERT INTO xxAPLOG ( " + std::string(" UserID, ") + " LoginWS, " +
                                " ProgID, " + " ActionID, " + " LogMsg, " +
                                (remark ? " Remark, " : "") + " FileDate " + " ) VALUES ( " +
                                q(gUserID) + ", " + q(gLoginWS) + ", " + q(progId) + ", " +
                                q(actionId) + ", " + q(message) + ", " +
                                (remark ? q(*remark) + ", " : "") + gNowSQL + ") ";
        gConn.Execute(sql);
    });
}

bool getCodeDscp(const Variant& codeType, const Variant& code, std::string& dscp) {
    Recordset rs;
    const bool found = guarded<bool>("getCodeDscp", false, [&] {
        gSQL = "Select * " + std::string(" from xxCODE ") +
               " WHERE CodeType = " + QuotStr(codeType) + "   AND Code = " + QuotStr(code);
        rs = gConn.Execute(gSQL);
        if (rs.Eof()) return false;
        dscp = rs("Dscp").Value().text();
        return true;
    });
    ignoreErrors([&] {
        if (rs.State() != ado::adStateClosed) rs.Close();
    });
    return found;
}

std::string FieldDscp(const Variant& value) {
    return guarded<std::string>("basADODB_FieldDscp", "", [&] { return value.str(); });
}

}  // namespace tv
