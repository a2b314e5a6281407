#include "data/basNo.h"

#include "data/Globals.h"
#include "runtime/DateSql.h"
#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"

namespace tv {
namespace {

bool takeNumber(const Variant& code, const Variant& key, int64_t& number, std::string* formatted) {
    return guarded<bool>("getNoMDB", false, [&] {
        gSQL = "Select * From xxNO" + std::string(" Where NoCode = ") + QuotStrV(code).text() +
               "   And NoBy = " + QuotStrV(key).text();
        Recordset rs;
        rs.Open(gSQL, gConn, ado::adOpenDynamic, ado::adLockPessimistic);
        if (rs.Eof()) {
            rs.AddNew();
            rs("NoCode") = code;
            rs("NoBy") = key;
            rs("NoNext") = Variant(int64_t{2});
            rs("FileDate") = Variant(Now());
            rs("UpdDate") = Variant(Now());
            number = 1;
        } else {
            // The first assignment takes the lock and reads the row again, so NoNext is the
            // value no other workstation can move any more.
            rs("UpdDate") = Variant(Now());
            number = rs("NoNext").Value().toLong();
            rs("NoNext") = Variant(number + 1);
        }
        rs.Update();
        rs.Close();
        if (formatted) *formatted = formatSeriesNo(key, number);
        return true;
    });
}

bool drawFromServer(const Variant& code, const Variant& key, std::string& formatted,
                    int64_t* number) {
    return guarded<bool>("getNoNext", false, [&] {
        Command cmd;
        cmd.ActiveConnection(gConn);
        cmd.CommandText("getNoNext");
        cmd.CommandType(ado::adCmdStoredProc);
        cmd.CommandTimeout(5);
        cmd.Parameters().Refresh();
        cmd.Parameters()[1].Value = code;
        cmd.Parameters()[2].Value = key;
        cmd.Execute();
        formatted = cmd.Parameters()["@pNoStr"].Value.text();
        if (number) *number = cmd.Parameters()["@pNoNext"].Value.toLong();
        return true;
    });
}

}  // namespace

std::string formatSeriesNo(const Variant& key, int64_t number) {
    return key.text() + FormatNumber(static_cast<double>(number), number <= 999 ? "-000" : "0000");
}

bool getNoMDB(const Variant& code, const Variant& key, int64_t& number) {
    return takeNumber(code, key, number, nullptr);
}

bool getNoMDB(const Variant& code, const Variant& key, int64_t& number, std::string& formatted) {
    return takeNumber(code, key, number, &formatted);
}

bool getNoNext(const Variant& code, const Variant& key, std::string& formatted) {
    return drawFromServer(code, key, formatted, nullptr);
}

bool getNoNext(const Variant& code, const Variant& key, std::string& formatted, int64_t& number) {
    return drawFromServer(code, key, formatted, &number);
}

}  // namespace tv
