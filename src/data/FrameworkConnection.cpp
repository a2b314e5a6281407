#include "data/FrameworkConnection.h"

#include <cstdlib>
#include <string>

#include "data/Globals.h"
#include "data/basADODB.h"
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
constexpr const char* kPasswordTitle = "資料庫連線密碼";
constexpr const char* kPasswordPlaceholder = "****";

// Found anywhere in the string, any case.
bool contains(const std::string& text, const char* what) {
    return InStr(UCase(text), what) > 0;
}

// At the second character or later, any case.
bool containsAfterFirst(const std::string& text, const char* what) {
    return InStr(UCase(text), what) > 1;
}

bool hasPassword(const std::string& connectionString) {
    return contains(connectionString, "PASSWORD=");
}

void appendPassword(const std::string& key) {
    gCNT += ";" + key + "=" + gDBPwd + ";";
}

// The answer of the password box (empty on Cancel) appended as ";Password=…;".
void askPassword() {
    gDBPwd =
        host().passwordBox(maskPasswords(gCNT), kPasswordTitle, kPasswordPlaceholder).value_or("");
    appendPassword("Password");
}

bool connectMain() {
    if (!ConnectADO(gCNT, gConn)) return false;
    SetDBType();
    return true;
}

// The program cannot work without its database: the box, then the end of the process.
[[noreturn]] void endWith(const std::string& prompt, int style) {
    gPrompt = maskPasswords(prompt);
    MsgBox(gPrompt, style);
    std::exit(EXIT_FAILURE);
}

// mayAsk: whether a string without a password gets one asked for.
bool connectFromIni(bool (*mayAsk)(const std::string&)) {
    gCNT = ReadINI(gParamINI, "PARAM", "GCNT");
    if (mayAsk(gCNT) && !hasPassword(gCNT)) askPassword();
    return connectMain();
}

}  // namespace

Variant InitGCNT(const Variant& apId) {
    return guarded<bool>("basADODB_InitGCNT", false, [&] {
        if (ChkDevIDE()) {
            gCNT = ReadINI(gParamINI, "PARAM", "GCNT");
            if (!connectMain()) endWith("連線失敗!" + std::string(kCrLf) + gCNT, mb::OKOnly);
            return true;
        }
        const std::string id = apId.isEmpty() ? GetSetting("SYS", "VX", "APID") : apId.text();
        gCNT = GetSetting("VX_KIT", "ADOCntStr", id);
        gDBPwd = Encrypt(GetSetting("VX_KIT", "DBPWD", id), frameworkKey());
        if (gCNT.empty())
            endWith("未設定連線字串!" + std::string(kCrLf) + "請系統管理人員檢查主選單系統設定",
                    mb::Critical);
        if (!hasPassword(gCNT))
            appendPassword(containsAfterFirst(gCNT, ".JET.") ? "Jet OLEDB:Database Password"
                                                             : "Password");
        if (!connectMain()) endWith("連線失敗!" + std::string(kCrLf) + gCNT + kCrLf, mb::Critical);
        return true;
    });
}

Variant SetINIGCNT() {
    return guarded<bool>(
        "basADODB_SetINIGCNT", false,
        [] { return connectFromIni([](const std::string&) { return true; }); }, LogErrMsg);
}

Variant InitINIgCNT() {
    return guarded<bool>(
        "basADODB_InitINIgCNT", false,
        [] {
            return connectFromIni(
                [](const std::string& cnt) { return containsAfterFirst(cnt, "SQLOLE"); });
        },
        LogErrMsg);
}

}  // namespace tv
