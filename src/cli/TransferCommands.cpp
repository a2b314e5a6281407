#include "cli/TransferCommands.h"

#include <algorithm>
#include <istream>
#include <map>
#include <optional>
#include <ostream>

#include "data/Globals.h"
#include "data/basADODB.h"
#include "runtime/Guard.h"
#include "runtime/Variant.h"
#include "store/fdMZ7.h"

namespace tv {
namespace {

struct Syntax {
    std::vector<std::string> values;  // "--name value", all required but the connection pair
    std::vector<std::string> flags;
};

const std::map<std::string, Syntax> kSyntax = {
    {"backup", {{"--db", "--day", "--file"}, {}}},
    {"reload", {{"--db", "--connect", "--file"}, {"--replace"}}},
    {"clear", {{"--db", "--day"}, {"--yes"}}},
};

struct Args {
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;
    bool has(const std::string& flag) const {
        return std::find(flags.begin(), flags.end(), flag) != flags.end();
    }
    std::string value(const std::string& name) const {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    }
};

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<Args> parse(const std::vector<std::string>& args, std::ostream& err) {
    const Syntax& syntax = kSyntax.at(args[0]);
    const std::string who = "torvane-cli " + args[0] + ": ";
    Args parsed;
    for (size_t i = 1; i < args.size(); ++i) {
        if (listed(syntax.flags, args[i])) {
            parsed.flags.push_back(args[i]);
        } else if (listed(syntax.values, args[i]) && i + 1 < args.size()) {
            parsed.values[args[i]] = args[i + 1];
            ++i;
        } else {
            err << who << "unexpected argument '" << args[i] << "' (see --help)\n";
            return std::nullopt;
        }
    }
    // reload takes one of --db and --connect; the others need every value.
    const bool reload = args[0] == "reload";
    if (reload && parsed.values.count("--db") == parsed.values.count("--connect")) {
        err << who << "give either --db or --connect (see --help)\n";
        return std::nullopt;
    }
    for (const std::string& name : syntax.values)
        if (!parsed.values.count(name) && !(reload && (name == "--db" || name == "--connect"))) {
            err << who << name << " is missing (see --help)\n";
            return std::nullopt;
        }
    return parsed;
}

int backup(const Args& args, std::ostream& err, std::istream&, StoreOpener openStore) {
    if (!openStore(args.value("--db"), err)) return 1;
    if (DailTXNbackup(args.value("--day"), args.value("--file"))) return 0;
    err << "torvane-cli backup: nothing backed up for store " << gStoreID << " day "
        << args.value("--day") << " (no day close, or the failure above)\n";
    return 1;
}

int reload(const Args& args, std::ostream& err, std::istream&, StoreOpener) {
    Connection central;
    const bool opened =
        args.values.count("--db")
            ? ConnectMDB(args.value("--db"), central)
            : guardedRun("torvane-cli_reload", [&] { central.Open(args.value("--connect")); });
    if (!opened) return 1;
    // The file's dates become literals of the central database's dialect, not of whatever the
    // process connected to before (a reload-only run has no dialect at all).
    gConn = central;
    SetDBType();
    ReloadOptions options;
    options.dayLoad = args.has("--replace") ? DayLoad::Replace : DayLoad::Refuse;
    options.progress = [&](const std::string& table, int64_t rows) {
        err << table << ": " << rows << " rows loaded\n";
    };
    return LoadCSVtables(args.value("--file"), central, options) ? 0 : 1;
}

int clear(const Args& args, std::ostream& err, std::istream& in, StoreOpener openStore) {
    if (!openStore(args.value("--db"), err)) return 1;
    const std::string day = args.value("--day");
    if (!IsDate(Variant(day))) {
        err << "torvane-cli clear: '" << day << "' is no date\n";
        return 1;
    }
    if (!args.has("--yes")) {
        err << "Delete business day " << day << " of store " << gStoreID
            << " from the eight transaction tables? [y/N] ";
        std::string answer;
        std::getline(in, answer);
        if (answer != "y" && answer != "Y" && answer != "yes") {
            err << "torvane-cli clear: nothing deleted\n";
            return 1;
        }
    }
    return ClearTxnData(day) ? 0 : 1;
}

using Runner = int (*)(const Args&, std::ostream&, std::istream&, StoreOpener);
const std::map<std::string, Runner> kRunners = {
    {"backup", backup}, {"reload", reload}, {"clear", clear}};

}  // namespace

int runTransferCommand(const std::vector<std::string>& args, std::ostream&, std::ostream& err,
                       std::istream& in, StoreOpener openStore) {
    const auto parsed = parse(args, err);
    if (!parsed) return 2;
    return kRunners.at(args[0])(*parsed, err, in, openStore);
}

}  // namespace tv
