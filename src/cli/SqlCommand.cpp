#include "cli/SqlCommand.h"

#include <optional>
#include <ostream>

#include "data/Globals.h"
#include "runtime/Guard.h"

namespace tv {
namespace {

struct SqlArgs {
    std::string db;
    std::string connect;
    std::string statement;
};

std::optional<SqlArgs> parseSqlArgs(const std::vector<std::string>& args, std::ostream& err) {
    SqlArgs parsed;
    bool haveStatement = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool option = arg == "--db" || arg == "--connect";
        if (option && i + 1 < args.size()) {
            (arg == "--db" ? parsed.db : parsed.connect) = args[++i];
        } else if (!option && !haveStatement) {
            parsed.statement = arg;
            haveStatement = true;
        } else {
            err << "torvane-cli sql: unexpected argument '" << arg << "' (see --help)\n";
            return std::nullopt;
        }
    }
    if (parsed.db.empty() == parsed.connect.empty()) {
        err << "torvane-cli sql: give either --db or --connect (see --help)\n";
        return std::nullopt;
    }
    if (!haveStatement) {
        err << "torvane-cli sql: the statement is missing (see --help)\n";
        return std::nullopt;
    }
    return parsed;
}

void printRows(Recordset& rs, std::ostream& out) {
    const int count = rs.Fields().Count();
    for (int i = 0; i < count; ++i) out << (i ? "\t" : "") << rs.Fields(i).Name();
    out << '\n';
    for (; !rs.Eof(); rs.MoveNext()) {
        for (int i = 0; i < count; ++i) out << (i ? "\t" : "") << rs.Fields(i).Value().text();
        out << '\n';
    }
}

}  // namespace

int runSqlCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  StoreOpener openStore) {
    const auto parsed = parseSqlArgs(args, err);
    if (!parsed) return 2;
    if (!parsed->db.empty() && !openStore(parsed->db, err)) return 1;
    const bool ran = guardedRun("torvane-cli_sql", [&] {
        if (!parsed->connect.empty()) gConn.Open(parsed->connect);
        int64_t affected = 0;
        Recordset rs = gConn.Execute(parsed->statement, &affected);
        if (rs.State() == ado::adStateOpen) {
            printRows(rs, out);
        } else {
            err << affected << " records affected\n";
        }
    });
    return ran ? 0 : 1;
}

}  // namespace tv
