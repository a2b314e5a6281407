#include "cli/Cli.h"

#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>

#include "checks/OpenStore.h"
#include "checks/OrderQuery.h"
#include "checks/StoreChecks.h"
#include "cli/PdfReport.h"
#include "cli/QueriesCommand.h"
#include "cli/SqlCommand.h"
#include "cli/TransferCommands.h"
#include "data/Globals.h"
#include "grid/FlexGrid.h"
#include "runtime/ErrReport.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "store/DemoStore.h"

namespace tv {
namespace {

constexpr const char* kHelp = R"(Usage: torvane-cli COMMAND [OPTIONS]

Runs the store checks without a window. Dates are read as the date fields of the window read
them (for example 2024/03/05). Results go to standard output as UTF-8 tab-separated text: the
title row, then every row as the window's grid shows it. Failures go to standard error and the
exit code is 1.

Commands:
  setmeal --db PATH --from DATE --to DATE [--diff-only] [--pdf FILE]
        Set meals against their set-meal items, per business day and order.
        --diff-only lists only the orders where twice the set meals differ from the items.
  gift --db PATH --from DATE --to DATE [--detail] [--pdf FILE]
        Herbal-jelly desserts and the gift vouchers due, per day and store, with a total row.
        --detail adds one row per order above each total.
  --pdf FILE (setmeal, gift) also writes the printed report of the result to FILE, the same
        document the print preview shows: title 資料列印, print time, pages numbered.
  order --db PATH --order ORDER [--date DATE]
        One order: its header fields as "name<TAB>value" lines, an empty line, then its lines.
        Without --date the open business day is read (its rows carry no business date).
  queries --db PATH [--password TEXT]
        The saved queries of an Access file: per query "name<TAB>type", its SQL as Access
        shows it, and an empty line.
  sql (--db PATH | --connect STRING) STATEMENT
        Runs one Jet SQL statement on the store database at PATH (opened as the checks open
        it) or on any connection string. Rows go out TAB-separated under a line of field
        names, each value in its default text form (Null as empty); any other statement
        reports "N records affected" on standard error.
  backup --db PATH --day DATE --file FILE
        Appends the closed business day of the store to the backup FILE: per transaction
        table with rows for the day a line TABLECSV_<table>, its column names and its rows.
        Nothing is written when the day has no day close (exit code 1).
  reload (--db PATH | --connect STRING) --file FILE [--replace]
        Loads a backup FILE into the central database, one transaction per table section; a
        failing section is rolled back, those before it stay. A store day the database holds
        already is refused unless --replace, which first removes it. Progress on stderr.
  clear --db PATH --day DATE [--yes]
        Deletes the business day from the store's eight transaction tables, all or nothing.
        Asks on standard input first unless --yes.
  demo PATH [--start YYYY/MM/DD] [--days N] [--stores N] [--orders N] [--seed N] [--force]
        Builds a demo store database at PATH.
  --help
        Shows this text.
  --version
        Shows the version.

PATH may be a Linux path or a Windows path such as C:\MZ72\DAT\MZ7.MDB (drive C: maps to
$TORVANE_DRIVE_C, default ~/.local/share/torvane/c).
)";

struct Options {
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;
    bool has(const std::string& flag) const {
        return std::find(flags.begin(), flags.end(), flag) != flags.end();
    }
};

struct OptionSpec {
    std::vector<std::string> required;  // "--name value"
    std::vector<std::string> optional;  // "--name value"
    std::vector<std::string> flags;     // "--flag"
};

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Reads the options of a command; nullopt (with a message) for anything else.
std::optional<Options> parseOptions(const std::vector<std::string>& args,
                                    const OptionSpec& accepted, std::ostream& err) {
    Options options;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (listed(accepted.flags, arg)) {
            options.flags.push_back(arg);
        } else if ((listed(accepted.required, arg) || listed(accepted.optional, arg)) &&
                   i + 1 < args.size()) {
            options.values[arg] = args[++i];
        } else {
            err << "torvane-cli " << args[0] << ": unexpected argument '" << arg
                << "' (see --help)\n";
            return std::nullopt;
        }
    }
    for (const std::string& name : accepted.required)
        if (!options.values.count(name)) {
            err << "torvane-cli " << args[0] << ": " << name << " is missing (see --help)\n";
            return std::nullopt;
        }
    return options;
}

// Written in blocks: a stream write per cell cost more than the check that filled the grid.
void printGrid(const FlexGrid& grid, std::ostream& out) {
    constexpr size_t kBlock = 1 << 16;
    std::string text;
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int col = 0; col < grid.Cols(); ++col) {
            if (col) text += '\t';
            text += grid.cellView(row, col);
        }
        text += '\n';
        if (text.size() < kBlock && row + 1 < grid.Rows()) continue;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    }
}

bool openOrReport(const std::string& path, std::ostream& err) {
    switch (openStoreDatabase(path)) {
        case OpenStoreResult::NotFound:
            err << "檔案找不到:" << path << '\n';
            return false;
        case OpenStoreResult::ConnectFailed:
            err << "連線失敗!\n" << gConn.ConnectionString() << '\n';
            return false;
        case OpenStoreResult::Opened:
            return true;
    }
    return false;
}

using CheckRunner = std::function<void(FlexGrid&, const Options&)>;

int runCheck(const std::vector<std::string>& args, const std::string& flag, const char* format,
             const CheckRunner& check, std::ostream& out, std::ostream& err) {
    const auto options = parseOptions(args, {{"--db", "--from", "--to"}, {"--pdf"}, {flag}}, err);
    if (!options) return 2;
    if (!openOrReport(options->values.at("--db"), err)) return 1;
    FlexGrid grid;
    grid.setFormatString(format);
    const auto pdf = options->values.find("--pdf");
    const bool ran = guardedRun("torvane-cli_" + args[0], [&] {
        check(grid, *options);
        if (pdf != options->values.end()) writeGridReportPdf(grid, pdf->second);
    });
    if (!ran) return 1;
    printGrid(grid, out);
    return 0;
}

int setMeal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return runCheck(
        args, "--diff-only", "營業日期|點單桌次|套餐數量|項目數量",
        [](FlexGrid& grid, const Options& o) {
            runSetMealCheck(grid, o.values.at("--from"), o.values.at("--to"), o.has("--diff-only"));
        },
        out, err);
}

int gift(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return runCheck(
        args, "--detail", "營業日期|店代號|點單桌次|龜苓膏數量|贈券數量",
        [](FlexGrid& grid, const Options& o) {
            runGiftCheck(grid, o.values.at("--from"), o.values.at("--to"), o.has("--detail"));
        },
        out, err);
}

int order(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto options = parseOptions(args, {{"--db", "--order"}, {"--date"}, {}}, err);
    if (!options) return 2;
    if (!openOrReport(options->values.at("--db"), err)) return 1;
    FlexGrid lines;
    setUpOrderLinesGrid(lines);
    OrderHeader header;
    const auto date = options->values.find("--date");
    const bool ran = guardedRun("torvane-cli_order", [&] {
        header = loadOrder(lines, Variant(options->values.at("--order")),
                           date == options->values.end() ? Variant() : Variant(date->second));
    });
    if (!ran) return 1;
    out << "桌次\t" << header.orderPID << "\n人數\t" << header.guests << "\n消費金額\t"
        << header.amount << "\n入座時間\t" << header.seatedAt << "\n\n";
    printGrid(lines, out);
    return 0;
}

int sql(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return runSqlCommand(args, out, err, openOrReport);
}

int transfer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return runTransferCommand(args, out, err, std::cin, openOrReport);
}

int demo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return runDemoCommand(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
}

}  // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    using Command = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);
    static const std::map<std::string, Command> kCommands = {
        {"setmeal", setMeal}, {"gift", gift},       {"order", order},
        {"demo", demo},       {"sql", sql},         {"queries", runQueriesCommand},
        {"backup", transfer}, {"reload", transfer}, {"clear", transfer}};
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        (args.empty() ? err : out) << kHelp;
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        out << "torvane-cli " << TORVANE_VERSION_MAJOR << '.' << TORVANE_VERSION_MINOR << '.'
            << TORVANE_VERSION_PATCH << '\n';
        return 0;
    }
    const auto command = kCommands.find(args[0]);
    if (command == kCommands.end()) {
        err << "torvane-cli: unknown command '" << args[0] << "' (see --help)\n";
        return 2;
    }
    ConsoleHost console(err);
    setHost(&console);
    const int code = command->second(args, out, err);
    gConn = Connection();
    setHost(nullptr);
    return code;
}

}  // namespace tv
