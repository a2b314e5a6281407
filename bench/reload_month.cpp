// Times the reload of a busy store's month of daily backups into a central SQLite file, next to
// sqlite3's .import of the same rows as plain CSV, in turns over several rounds; prints the
// medians and the ratio of the rates (goal: at least 0.5).
// Usage: bench_reload_month [DAYS] [ORDERS] [ROUNDS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SideBySide.h"
#include "data/Globals.h"
#include "data/basADODB.h"
#include "runtime/DateSql.h"
#include "runtime/Format.h"
#include "store/DemoStore.h"
#include "store/fdMZ7.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTables[][2] = {
    {"M_CHECK", "OPDate"}, {"OCHECK", "OPDate"}, {"ORDERH", "OPDate"},      {"ORDERI", "OPDate"},
    {"INVOICE", "OPDate"}, {"MATRPT", "SCDate"}, {"MATORDER", "OrderDate"}, {"M_SLIP", "SlipDate"},
};

long long centralRows(const fs::path& db) {
    std::string sum;
    for (const auto& table : kTables)
        sum += std::string(sum.empty() ? "" : "+") + "(SELECT count(*) FROM " + table[0] + ")";
    long long rows = 0;
    std::FILE* count = popen(("sqlite3 " + db.string() + " \"SELECT " + sum + "\"").c_str(), "r");
    if (std::fscanf(count, "%lld", &rows) != 1) rows = 0;
    pclose(count);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    tv::DemoOptions options;
    options.start = tv::VbDate::fromParts(2024, 3, 1);
    options.days = (argc > 1 ? std::atoi(argv[1]) : 30) + 1;  // the last day stays open
    options.orders = argc > 2 ? std::atoi(argv[2]) : 1000;
    options.stores = 1;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const fs::path dir =
        fs::temp_directory_path() / ("torvane-bench-reload-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    tv::buildDemoStore(dir / "MZ7.MDB", options);
    tv::ConnectMDB((dir / "MZ7.MDB").string(), tv::gConn);
    tv::SetDBType();
    tv::gStoreID = "001";
    for (int d = 0; d + 1 < options.days; ++d) {
        const std::string day = tv::FormatDate(options.start.addDays(d), "YYYY/MM/DD");
        tv::DailTXNbackup(day, (dir / "month.csv").string());
    }
    tv::gConn = tv::Connection();

    std::string import;
    for (const auto& table : kTables) {
        const std::string csv = (dir / (std::string(table[0]) + ".csv")).string();
        bench::run("sqlite3 -csv -header " + (dir / "MZ7.MDB").string() + " \"SELECT * FROM " +
                   table[0] + " WHERE " + table[1] + " IS NOT NULL\" > " + csv);
        import += ".import " + csv + " " + table[0] + "\n";
    }
    const std::string script = (dir / "import.sql").string();
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fprintf(f, ".mode csv\nBEGIN;\n%sCOMMIT;\n", import.c_str());
    std::fclose(f);

    bench::Rounds times;
    bool loaded = true;
    long long rows = 0;
    for (int round = 0; round < rounds; ++round) {
        fs::remove(dir / "central.db");
        tv::createCentralDatabase(dir / "central.db");
        const bench::Times ours = bench::timed(RUSAGE_SELF, [&] {
            tv::Connection central;
            tv::ConnectMDB((dir / "central.db").string(), central);
            tv::ReloadOptions reload;
            reload.dayLoad = tv::DayLoad::Refuse;
            loaded = tv::LoadCSVtables((dir / "month.csv").string(), central, reload) && loaded;
        });
        if (round == 0) rows = centralRows(dir / "central.db");
        fs::remove(dir / "plain.db");
        const bench::Times theirs = bench::timed(RUSAGE_CHILDREN, [&] {
            bench::run("sqlite3 " + (dir / "plain.db").string() + " < " + script);
        });
        times.add(ours, theirs);
    }
    fs::remove_all(dir);

    const bench::Times ours = times.ours(), theirs = times.theirs();
    std::printf("days %d, orders/day %d, rows %lld, reload %s, load average %.1f\n",
                options.days - 1, options.orders, rows, loaded ? "complete" : "FAILED",
                bench::loadAverage());
    std::printf("reload median %.2f s cpu, %.2f s wall, %.0f rows/s cpu\n", ours.cpu, ours.wall,
                rows / ours.cpu);
    std::printf("sqlite3 .import median %.2f s cpu, %.2f s wall, %.0f rows/s cpu\n", theirs.cpu,
                theirs.wall, rows / theirs.cpu);
    std::printf("rate ratio %.2f cpu, %.2f wall (goal >= 0.5)\n", theirs.cpu / ours.cpu,
                theirs.wall / ours.wall);
    return loaded ? 0 : 1;
}
