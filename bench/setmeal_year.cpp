// The set-meal statement over a generated year of a busy store, through the data layer, next to
// the same translated statement run by the sqlite3 command-line program.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "checks/StoreChecks.h"
#include "data/Globals.h"
#include "data/jet/JetSql.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char* argv[]) {
    const int days = argc > 1 ? std::atoi(argv[1]) : 365;
    const auto folder = std::filesystem::temp_directory_path() / "torvane-bench-setmeal";
    std::filesystem::create_directories(folder);
    const auto db = folder / "MZ7.MDB";

    tv::DemoOptions options;
    options.start = tv::VbDate::fromParts(2024, 1, 1);
    options.days = days;
    options.stores = 1;
    options.orders = 1000;
    options.force = true;
    auto start = Clock::now();
    const tv::DemoSummary summary = tv::buildDemoStore(db, options);
    std::printf("demo store: %d days, %lld orders, %lld lines in %.2f s\n", days,
                static_cast<long long>(summary.orders), static_cast<long long>(summary.lines),
                secondsSince(start));

    tv::gConn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db.string());
    tv::gDateQuote = "#";
    const std::string statement = tv::setMealStatement("2024/01/01", "2024/12/31", false);

    start = Clock::now();
    long rows = 0;
    for (tv::Recordset rs = tv::gConn.Execute(statement); !rs.Eof(); rs.MoveNext()) {
        for (int i = 0; i < 4; ++i) (void)rs.Fields(i).Value().text();
        ++rows;
    }
    const double layer = secondsSince(start);

    start = Clock::now();
    tv::FlexGrid grid(1, 5);
    grid.setRedraw(false);
    tv::runSetMealCheck(grid, "2024/01/01", "2024/12/31", false);
    grid.setRedraw(true);
    const double check = secondsSince(start);

    const auto sqlFile = folder / "setmeal.sql";
    std::ofstream(sqlFile) << tv::jet::translate(statement) << ";\n";
    const std::string command =
        "sqlite3 '" + db.string() + "' < '" + sqlFile.string() + "' > /dev/null";
    start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "sqlite3 failed\n");
    const double cli = secondsSince(start);

    std::printf("rows: %ld\n", rows);
    std::printf("data layer (Execute + read every field): %.3f s\n", layer);
    std::printf("set-meal check into a grid:              %.3f s\n", check);
    std::printf("sqlite3 command line, same statement:     %.3f s\n", cli);
    std::printf("ratio data layer / sqlite3: %.2f\n", layer / cli);
    tv::gConn.Close();
    std::filesystem::remove_all(folder);
    return 0;
}
