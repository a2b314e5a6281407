#include "data/basLock.h"

#include <functional>
#include <optional>
#include <vector>

#include "data/Globals.h"
#include "data/basMsg.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbString.h"

namespace tv {
namespace {

constexpr int64_t kNameSize = 255;

// How one of the two kinds of lock addresses its row and talks to the user.
struct LockKind {
    std::string where;  // " WHERE …" with one "?" when the row is chosen by a key
    Variant key;        // the value for that "?"; Empty for a row number
    std::function<void()> tellMissing;
    std::function<bool(const std::string& holder, const std::string& since)> askTakeOver;
    const std::string& owner;
};

Command command(const std::string& sql, const std::vector<Variant>& values) {
    gSQL = sql;
    Command cmd;
    cmd.ActiveConnection(gConn);
    cmd.CommandText(sql);
    for (const Variant& value : values)
        cmd.Parameters().Append(
            cmd.CreateParameter({}, ado::adVarWChar, ado::adParamInput, kNameSize, value));
    return cmd;
}

std::vector<Variant> withKey(const LockKind& kind, std::vector<Variant> values) {
    if (!kind.key.isEmpty()) values.push_back(kind.key);
    return values;
}

struct Holder {
    std::string name;
    std::string since;
};

// The row's holder; nullopt when the condition picks no row or more than one.
std::optional<Holder> readHolder(const std::string& table, const LockKind& kind) {
    Recordset rs =
        command("SELECT EditInfo, EditTime " + std::string(" FROM ") + table + kind.where,
                withKey(kind, {}))
            .Execute();
    if (rs.Eof()) return std::nullopt;
    Holder holder{rs("EditInfo").Value().text(), rs("EditTime").Value().text()};
    rs.MoveNext();
    const bool single = rs.Eof();
    rs.Close();
    if (!single) return std::nullopt;
    return holder;
}

// Writes the owner into the row if it still has the holder that was seen (or is free).
bool takeFrom(const std::string& table, const LockKind& kind, const std::string& seen) {
    int64_t affected = 0;
    command("UPDATE " + table + " SET " + " EditInfo = ?, " + " EditTime = " + gNowSQL +
                kind.where + " AND (EditInfo IS NULL OR EditInfo = '' OR EditInfo = ?)",
            kind.key.isEmpty() ? std::vector<Variant>{kind.owner, seen}
                               : std::vector<Variant>{kind.owner, kind.key, seen})
        .Execute(&affected);
    return affected == 1;
}

// Until the row is taken, the user declines or the row is gone: a conditional update that
// finds the row changed since it was read shows the prompt again with the new holder.
bool takeLock(const Variant& table, const LockKind& kind) {
    const std::string name = table.text();
    std::optional<std::string> lostTo;
    for (;;) {
        const auto holder = readHolder(name, kind);
        if (!holder) {
            kind.tellMissing();
            return false;
        }
        // A row that refuses the update without having changed would ask for ever.
        if (lostTo == holder->name) return false;
        if (!holder->name.empty() && !kind.askTakeOver(holder->name, holder->since)) return false;
        if (takeFrom(name, kind, holder->name)) return true;
        lostTo = holder->name;
    }
}

bool release(const Variant& table, const LockKind& kind) {
    command("UPDATE " + table.text() + " SET " + " EditInfo = '', " + " EditTime = " + gNowSQL +
                kind.where,
            withKey(kind, {}))
        .Execute();
    return true;
}

// A row number written as the number it is: text that is no number is refused (13).
std::string byRowNumber(const Variant& rno) {
    return " WHERE RNo = " + doubleText(rno.toDouble());
}

// " WHERE <key column> = ?": the table's first column other than RNo.
std::string byKey(const Variant& table) {
    Recordset rs = gConn.Execute("SELECT * FROM " + table.text() + " WHERE 1 = 0");
    const Fields fields = rs.Fields();
    // Names compare without case, as in Jet: a server may give them in lower case.
    const int column = fields.Count() > 1 && UCase(fields[0].Name()) == "RNO" ? 1 : 0;
    const std::string name = fields[column].Name();
    rs.Close();
    return " WHERE " + name + " = ?";
}

// The key has to be a value; Empty would stand for "no key" in the statement helpers.
Variant keyValue(const Variant& key) {
    return key.isEmpty() ? Variant(std::string()) : key;
}

}  // namespace

bool TXChkLock(const Variant& table, const Variant& rno) {
    return guarded<bool>("TXChkLock", false, [&] {
        const LockKind kind{
            byRowNumber(rno), Variant(),
            [] {
                gPrompt = VXMSG("ErrorRNo");
                MsgBox(gPrompt, mb::OKOnly);
            },
            [](const std::string& holder, const std::string& since) {
                gPrompt = "<TXChkLOCK>" + std::string("\r\n") + "本筆記錄已被工作站(" + holder +
                          ")鎖定編輯" + "\r\n" + "    鎖定時間:" + since + "\r\n" +
                          "    是否要繼續執行作業?";
                return MsgBox(gPrompt, mb::Exclamation | mb::YesNo, "資料使用中") == mb::Yes;
            },
            gLoginWS};
        return takeLock(table, kind);
    });
}

bool TXChkLockByKey(const Variant& table, const Variant& key) {
    return guarded<bool>("TXChkLockByKey", false, [&] {
        const LockKind kind{byKey(table), keyValue(key),
                            [] {
                                gPrompt = "ErrorKey";
                                MsgBox(gPrompt, mb::OKOnly);
                            },
                            [](const std::string& holder, const std::string& since) {
                                gPrompt = "<TXChkLOCKByKey>" + std::string("\r\n") + "USERID" +
                                          holder + "\r\n" + "EDITTIME" + since + "\r\n" +
                                          "ConfirmEXEC?";
                                return MsgBox(gPrompt, mb::Question | mb::YesNo) == mb::Yes;
                            },
                            gUserID};
        return takeLock(table, kind);
    });
}

bool TXUnLock(const Variant& table, const Variant& rno) {
    return guarded<bool>("TXUnLock", false, [&] {
        return release(table, {byRowNumber(rno), Variant(), {}, {}, gLoginWS});
    });
}

bool TXUnLockByKEY(const Variant& table, const Variant& key) {
    return guarded<bool>("TXUnLockByKEY", false, [&] {
        return release(table, {byKey(table), keyValue(key), {}, {}, gUserID});
    });
}

}  // namespace tv
