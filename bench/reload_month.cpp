// Times the reload of a busy store's month of daily backups into a central SQLite file, next to
// sqlite3's .import of the same rows as plain CSV. Usage: bench_reload_month [DAYS] [ORDERS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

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

double seconds(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

int run(const std::string& command) {
    return std::system(command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    tv::DemoOptions options;
    options.start = tv::VbDate::fromParts(2024, 3, 1);
    options.days = (argc > 1 ? std::atoi(argv[1]) : 30) + 1;  // the last day stays open
    options.orders = argc > 2 ? std::atoi(argv[2]) : 1000;
    options.stores = 1;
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

    tv::createCentralDatabase(dir / "central.db");
    tv::Connection central;
    tv::ConnectMDB((dir / "central.db").string(), central);
    tv::ReloadOptions reload;
    reload.dayLoad = tv::DayLoad::Refuse;
    auto began = std::chrono::steady_clock::now();
    const bool loaded = tv::LoadCSVtables((dir / "month.csv").string(), central, reload);
    const double ours = seconds(began);
    central = tv::Connection();

    long long rows = 0;
    std::string import;
    for (const auto& table : kTables) {
        const std::string csv = (dir / (std::string(table[0]) + ".csv")).string();
        run("sqlite3 -csv -header " + (dir / "MZ7.MDB").string() + " \"SELECT * FROM " + table[0] +
            " WHERE " + table[1] + " IS NOT NULL\" > " + csv);
        import += ".import " + csv + " " + table[0] + "\n";
    }
    const std::string script = (dir / "import.sql").string();
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fprintf(f, ".mode csv\nBEGIN;\n%sCOMMIT;\n", import.c_str());
    std::fclose(f);
    began = std::chrono::steady_clock::now();
    run("sqlite3 " + (dir / "plain.db").string() + " < " + script);
    const double theirs = seconds(began);
    std::FILE* count =
        popen(("sqlite3 " + (dir / "central.db").string() +
               " \"SELECT (SELECT count(*) FROM M_CHECK)+(SELECT count(*) FROM OCHECK)+"
               "(SELECT count(*) FROM ORDERH)+(SELECT count(*) FROM ORDERI)+"
               "(SELECT count(*) FROM INVOICE)+(SELECT count(*) FROM MATRPT)+"
               "(SELECT count(*) FROM MATORDER)+(SELECT count(*) FROM M_SLIP)\"")
                  .c_str(),
              "r");
    std::fscanf(count, "%lld", &rows);
    pclose(count);
    fs::remove_all(dir);

    std::printf("days %d, orders/day %d, rows %lld, reload %s\n", options.days - 1, options.orders,
                rows, loaded ? "complete" : "FAILED");
    std::printf("reload %.2f s, %.0f rows/s\n", ours, rows / ours);
    std::printf("sqlite3 .import %.2f s, %.0f rows/s\n", theirs, rows / theirs);
    std::printf("ratio %.2f\n", theirs / ours);
    return loaded ? 0 : 1;
}
