// The two checks over a busy year next to the sqlite3 command-line program running the same
// checks' statements written the way a person writes them for SQLite (dates as text ranges,
// CASE inside SUM, integer division with "/"), its output thrown away. CPU time (user +
// system) of each side, interleaved round by round, medians and their ratio:
//
//   set-meal check, whole year     runSetMealCheck into a grid (open, check, close) in this
//                                  process / sqlite3 with the one statement over the year
//   gift check with order rows     runGiftCheck into a grid / sqlite3 with the same statements
//                                  the check runs: per day the stores, per store and day its
//                                  orders
//   set-meal check, one month      a whole `torvane-cli setmeal` process / a whole sqlite3
//                                  process with the month's statement
//
// bench_checks_year [DATABASE [ROUNDS]]: without a database a year of the generator's default
// shape (3 stores, 1,000 orders a store and day) is built into a temp folder first. The
// database is only read.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "checks/StoreChecks.h"
#include "data/Globals.h"
#include "data/jet/JetSql.h"
#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"

namespace {

namespace fs = std::filesystem;

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double ownCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a program with stdin from a file (or none) and stdout thrown away; its CPU time.
double childCpu(const std::vector<std::string>& argv, const std::string& input) {
    std::fflush(stdout);  // or the child writes this program's pending output again
    const pid_t pid = fork();
    if (pid == 0) {
        if (!input.empty() && !std::freopen(input.c_str(), "r", stdin)) _exit(126);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), status);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every row of a statement, columns as texts.
std::vector<std::vector<std::string>> rowsOf(const fs::path& db, const std::string& sql) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::vector<std::string>> rows;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = sqlite3_column_text(stmt, i);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return rows;
}

std::string stored(tv::VbDate day) {
    return tv::jet::storedDateText(day);
}

std::string shown(tv::VbDate day) {
    return tv::FormatDate(day, "YYYY/MM/DD");
}

std::string setMealSql(tv::VbDate first, tv::VbDate last) {
    return "SELECT OPDate, OrderPID, SUM(CASE WHEN ItemType = 'S1' THEN Qty END) AS S1Qty, "
           "SUM(CASE WHEN ItemType = 'A1' THEN Qty END) AS A1Qty FROM vieworderi "
           "WHERE OPDate >= '" +
           stored(first) + "' AND OPDate <= '" + stored(last) +
           "' AND ItemType IN ('S1', 'S2', 'A1') GROUP BY OPDate, OrderPID;\n";
}

// The gift check's statements as it runs them, day by day and store by store.
std::string giftSql(const fs::path& db, tv::VbDate first, tv::VbDate last) {
    std::string sql;
    for (tv::VbDate day = first; day <= last; day = day.addDays(1)) {
        const std::string where = "OPDate = '" + stored(day) + "'";
        const std::string stores =
            "SELECT OPDate, StoreID FROM ORDERH WHERE " + where + " GROUP BY OPDate, StoreID";
        sql += stores + " ORDER BY OPDate, StoreID;\n";
        for (const auto& row : rowsOf(db, stores + " ORDER BY OPDate, StoreID"))
            sql +=
                "SELECT i.OPDate, h.StoreID, i.OrderPID, SUM(Qty) AS SumQty, SUM(Qty) / 2 AS "
                "Gift FROM ORDERI i JOIN ORDERH h ON i.OPDate = h.OPDate AND i.OrderPID = "
                "h.OrderPID WHERE i." +
                where + " AND h.StoreID = '" + row[1] +
                "' AND i.ItemName IN ('特種龜苓膏', '靈芝龜苓膏') GROUP BY i.OPDate, h.StoreID, "
                "i.OrderPID ORDER BY i.OPDate, h.StoreID, i.OrderPID;\n";
    }
    return sql;
}

struct Work {
    const char* name;
    std::function<double()> torvane;
    std::function<double()> anchor;
    std::vector<double> torvaneTimes, anchorTimes;
};

double inProcess(const fs::path& db, const std::function<void(tv::FlexGrid&)>& check) {
    const double start = ownCpu();
    tv::gConn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Mode=Read;Data Source=" + db.string());
    tv::FlexGrid grid(1, 5);
    grid.setRedraw(false);
    check(grid);
    grid.setRedraw(true);
    tv::gConn.Close();
    return ownCpu() - start;
}

fs::path generatedYear(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path db = folder / "MZ7.MDB";
    tv::DemoOptions options;
    options.start = tv::VbDate::fromParts(2025, 1, 1);
    options.days = 365;
    options.force = true;
    std::printf("building a default-shape year into %s …\n", db.c_str());
    std::fflush(stdout);
    const tv::DemoSummary summary = tv::buildDemoStore(db, options);
    std::printf("%lld orders, %lld lines\n", static_cast<long long>(summary.orders),
                static_cast<long long>(summary.lines));
    return db;
}

}  // namespace

int main(int argc, char* argv[]) {
    const fs::path folder =
        fs::temp_directory_path() / ("torvane-bench-checks-" + std::to_string(getpid()));
    const bool generate = argc < 2;
    const fs::path db = generate ? generatedYear(folder) : fs::path(argv[1]);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    fs::create_directories(folder);
    tv::gDateQuote = "#";

    const auto span = rowsOf(db, "SELECT min(OPDate), max(OPDate) FROM ORDERH");
    if (span.empty() || span[0][0].empty()) {
        std::fprintf(stderr, "%s holds no business days\n", db.c_str());
        return 1;
    }
    const tv::VbDate first = *tv::jet::parseStoredDate(span[0][0]);
    const tv::VbDate last = *tv::jet::parseStoredDate(span[0][1]);
    // The second calendar month of the year, whole.
    const tv::VbDate monthStart =
        tv::VbDate::fromParts(first.year(), first.month(), 1).addMonths(1);
    const tv::VbDate monthEnd = monthStart.addMonths(1).addDays(-1);

    const auto write = [&](const char* name, const std::string& sql) {
        const fs::path file = folder / name;
        std::ofstream(file) << sql;
        return file.string();
    };
    const std::string yearSql = write("setmeal_year.sql", setMealSql(first, last));
    const std::string monthSql = write("setmeal_month.sql", setMealSql(monthStart, monthEnd));
    const std::string giftYearSql = write("gift_year.sql", giftSql(db, first, last));
    const std::vector<std::string> sqlite = {"sqlite3", "-readonly", db.string()};

    std::vector<Work> work;
    work.push_back({"set-meal check, whole year",
                    [&] {
                        return inProcess(db, [&](tv::FlexGrid& grid) {
                            tv::runSetMealCheck(grid, shown(first), shown(last), false);
                        });
                    },
                    [&] { return childCpu(sqlite, yearSql); },
                    {},
                    {}});
    work.push_back({"gift check with order rows, year",
                    [&] {
                        return inProcess(db, [&](tv::FlexGrid& grid) {
                            tv::runGiftCheck(grid, shown(first), shown(last), true);
                        });
                    },
                    [&] { return childCpu(sqlite, giftYearSql); },
                    {},
                    {}});
    work.push_back({"set-meal check, one month, whole process",
                    [&] {
                        return childCpu({TORVANE_CLI, "setmeal", "--db", db.string(), "--from",
                                         shown(monthStart), "--to", shown(monthEnd)},
                                        "");
                    },
                    [&] { return childCpu(sqlite, monthSql); },
                    {},
                    {}});

    std::printf("database %s, %s to %s, month %s to %s, %d rounds\n", db.c_str(),
                shown(first).c_str(), shown(last).c_str(), shown(monthStart).c_str(),
                shown(monthEnd).c_str(), rounds);
    std::printf("anchor: the sqlite3 command-line program, output to /dev/null\n");
    std::printf("load average before: %s\n", loadAverage().c_str());
    for (int round = 0; round < rounds; ++round) {
        for (Work& w : work) {
            // Which side goes first alternates, so a warm cache favours neither.
            if (round % 2) w.anchorTimes.push_back(w.anchor());
            w.torvaneTimes.push_back(w.torvane());
            if (!(round % 2)) w.anchorTimes.push_back(w.anchor());
            std::printf("round %d  %-42s torvane %.3f s  sqlite3 %.3f s\n", round + 1, w.name,
                        w.torvaneTimes.back(), w.anchorTimes.back());
            std::fflush(stdout);
        }
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    // The ratio of each round's pair as well: both sides of a round meet about the same load.
    std::printf("\n%-42s %12s %12s %7s %13s\n", "median CPU time", "torvane", "sqlite3", "ratio",
                "round ratios");
    for (const Work& w : work) {
        std::vector<double> ratios;
        for (size_t i = 0; i < w.torvaneTimes.size(); ++i)
            ratios.push_back(w.torvaneTimes[i] / w.anchorTimes[i]);
        const double t = median(w.torvaneTimes);
        const double a = median(w.anchorTimes);
        std::printf("%-42s %10.3f s %10.3f s %7.2f %13.2f\n", w.name, t, a, t / a, median(ratios));
    }
    fs::remove_all(folder);
    return 0;
}
