#include "store/DemoMenu.h"

#include <sqlite3.h>

#include <memory>
#include <string>

#include "data/SqliteValues.h"
#include "runtime/VbError.h"
#include "util/ByteArrays.h"

namespace tv {
namespace {
namespace fs = std::filesystem;

constexpr int kFileAlreadyExists = 58;

// Flags are kept as written ("y" stays "y"): which spellings count is the readers' rule.
constexpr const char* kMenuSchema = R"(
CREATE TABLE VX_User (
    UserID      VARCHAR(20)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    UserName    VARCHAR(40)  COLLATE NOCASE,
    GrpID       VARCHAR(20)  COLLATE NOCASE,
    UserPwd     VARCHAR(100),
    PwdUpdDate  DATETIME CHECK (PwdUpdDate IS datetime(PwdUpdDate))
);
CREATE TABLE VX_Right (
    GrpID       VARCHAR(20)  COLLATE NOCASE NOT NULL,
    ProgID      VARCHAR(30)  COLLATE NOCASE NOT NULL,
    RFlag       VARCHAR(1),
    AFlag       VARCHAR(1),
    DFlag       VARCHAR(1),
    UFlag       VARCHAR(1),
    QFlag       VARCHAR(1),
    PFlag       VARCHAR(1),
    PRIMARY KEY (GrpID, ProgID)
);
)";

constexpr const char* kDemoPrograms[] = {"TORVANE", "FMQRYORDER", "FRMPRINT", "FRMFGDATE"};

struct DemoGroup {
    const char* grpId;
    const char* flags;  // RFlag, AFlag, DFlag, UFlag, QFlag, PFlag
};
constexpr DemoGroup kDemoGroups[] = {
    {"MGR", "'Y','Y','Y','Y','Y','Y'"},
    {"CLERK", "'Y','Y','N','Y','Y','Y'"},
    {"GUEST", "'N','N','N','N','Y','N'"},
};

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return;
    const std::string message = error ? error : "menu database";
    sqlite3_free(error);
    raise(err::kPathFileAccess, message);
}

void writeMenu(const fs::path& path, const std::string& rows) {
    if (fs::exists(path)) raise(kFileAlreadyExists, "File already exists: " + path.string());
    sqlite3* db = nullptr;
    const int rc = driver::openSqlite(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
    if (rc != SQLITE_OK) raise(err::kPathFileAccess, "Cannot create " + path.string());
    exec(db, std::string("BEGIN;") + kMenuSchema + rows + "COMMIT;");
}

std::string demoRows() {
    // The users' demo password, stored coded as the framework stores every user's password.
    const std::string coded = PwdCode("demo");
    std::string rows = "INSERT INTO VX_User VALUES ('ADMIN', '管理者', 'MGR', '" + coded +
                       "', '2024-01-02 09:00:00');"
                       "INSERT INTO VX_User VALUES ('CLERK1', '店員', 'CLERK', '" +
                       coded + "', '2024-01-02 09:00:00');";
    for (const DemoGroup& group : kDemoGroups)
        for (const char* program : kDemoPrograms)
            rows += std::string("INSERT INTO VX_Right VALUES ('") + group.grpId + "', '" + program +
                    "', " + group.flags + ");";
    return rows;
}

}  // namespace

void createMenuDatabase(const fs::path& path) {
    writeMenu(path, "");
}

void buildDemoMenu(const fs::path& path, bool force) {
    if (force) fs::remove(path);
    writeMenu(path, demoRows());
}

}  // namespace tv
