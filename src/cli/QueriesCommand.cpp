#include "cli/QueriesCommand.h"

#include <ostream>

#include "data/Driver.h"
#include "data/MdbImport.h"
#include "util/PathMap.h"

namespace tv {

namespace {

// The SQL with the CR LF line ends Access keeps turned into the output's LF.
std::string withLineFeeds(const std::string& sql) {
    std::string out;
    for (size_t i = 0; i < sql.size(); ++i)
        if (!(sql[i] == '\r' && i + 1 < sql.size() && sql[i + 1] == '\n')) out += sql[i];
    return out;
}

}  // namespace

int runQueriesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string db, password;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string* value = args[i] == "--db"         ? &db
                             : args[i] == "--password" ? &password
                                                       : nullptr;
        if (!value || i + 1 == args.size()) {
            err << "torvane-cli queries: unexpected argument '" << args[i] << "' (see --help)\n";
            return 2;
        }
        *value = args[++i];
    }
    if (db.empty()) {
        err << "torvane-cli queries: --db is missing (see --help)\n";
        return 2;
    }
    const auto path = mapPath(db);
    if (!driver::isJetFile(path)) {
        err << "torvane-cli queries: '" << db << "' is not an Access file\n";
        return 1;
    }
    try {
        for (const auto& query : driver::savedQueries(path, db, password)) {
            out << query.name << '\t' << driver::mdb::typeName(query.type) << '\n';
            if (!query.problem.empty()) out << "-- cannot be run here: " << query.problem << '\n';
            out << withLineFeeds(query.sql) << "\n\n";
        }
    } catch (const VbError& e) {
        err << "torvane-cli queries: " << e.description() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace tv
