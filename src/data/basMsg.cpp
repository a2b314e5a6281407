#include "data/basMsg.h"

#include <filesystem>

#include "runtime/ErrReport.h"
#include "runtime/FileExists.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbString.h"
#include "util/Ini.h"

namespace tv {
namespace {

constexpr const char* kDefaultName = "VXMSG.MDB";
constexpr int64_t kIdSize = 30;
constexpr int kLookupTimeout = 5;

// The name from the parameter file is always taken inside the program's folder; an installed
// program (/usr/bin) has its catalogue in the package's data folder (/usr/share/torvane).
std::string cataloguePath() {
    std::string name = ReadINI(gParamINI, "PARAM", "VXMSG");
    if (name.empty()) name = kDefaultName;
    const std::string beside = app().path + "\\" + name;
    const std::filesystem::path data =
        std::filesystem::path(app().path).parent_path() / "share" / "torvane";
    const std::string installed = data.string() + "\\" + name;
    return !FileExists(beside) && FileExists(installed) ? installed : beside;
}

// Runs the prepared lookup once with an identifier that matches nothing (MsgID = NULL is never
// true), so that a catalogue without its table fails here and not at the first message.
void probe(Command& lookup) {
    lookup.Parameters().Item(0).Value = Variant::Null();
    Recordset rs = lookup.Execute();
    rs.Close();
}

std::string lookup(const Variant& id, const Variant& p1, const Variant& p2, const Variant& p3) {
    gMsgCmd.Parameters().Item(0).Value = id;
    gMsgRst = gMsgCmd.Execute();
    if (gMsgRst.Eof()) {
        gMsgRst.Close();
        return id.str();
    }
    std::string text = gMsgRst.Fields("MsgText").Value().text();
    // A read left open would keep writers out of the catalogue file.
    gMsgRst.Close();
    static constexpr const char* kMarks[] = {"%%1", "%%2", "%%3"};
    const Variant* values[] = {&p1, &p2, &p3};
    for (int i = 0; i < 3 && !values[i]->isEmpty(); ++i)
        text = Replace(text, kMarks[i], values[i]->str());
    return text;
}

}  // namespace

bool InitMsgDB() {
    return guarded(std::string("InitMsgDB"), false, [] {
        const std::string path = cataloguePath();
        if (!FileExists(path)) {
            gPrompt = "Error Open MSGDB:" + path;
            MsgBox(gPrompt, mb::OKOnly | mb::Information);
            return false;
        }
        Connection conn;
        conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;data source=" + path + ";");
        Command cmd;
        cmd.ActiveConnection(conn);
        cmd.CommandText("Select * From Msg Where MsgID = ?");
        cmd.CommandTimeout(kLookupTimeout);
        cmd.Parameters().Append(
            cmd.CreateParameter({}, ado::adVarChar, ado::adParamInput, kIdSize));
        probe(cmd);
        gMsgConn = conn;
        gMsgCmd = cmd;
        gMsgRst = Recordset();
        return true;
    });
}

std::string LocalMsg(const Variant& id, const Variant& p1, const Variant& p2, const Variant& p3) {
    return guarded<std::string>(
        "LocalMsg", "", [&] { return lookup(id, p1, p2, p3); }, LogErrMsg);
}

std::string VXMSG(const Variant& id, const Variant& p1, const Variant& p2, const Variant& p3) {
    return guarded<std::string>(
        "VXMSG", "", [&] { return lookup(id, p1, p2, p3); }, LogErrMsg);
}

}  // namespace tv
