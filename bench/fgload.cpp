// Loads 200,000 order lines of a generated store database into a grid with FGLoad (the twelve
// columns the order detail window shows) and, for comparison, reads the same rows through the
// Recordset alone. Prints the time of each and the process's peak resident size.
// Usage: bench_fgload [ROWS]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "data/Ado.h"
#include "data/Globals.h"
#include "grid/FlexGrid.h"
#include "grid/basADOFG.h"
#include "store/DemoStore.h"

namespace {

long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The resident size now, from /proc.
long currentRssKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The fields read per record; with `asText` each value is also turned into its cell text.
long long readAll(const std::string& sql, bool asText) {
    tv::Recordset rs = tv::gConn.Execute(sql);
    const int fields = rs.Fields().Count();
    long long bytes = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        for (int i = 0; i < fields; ++i) {
            const tv::Variant value = rs(i).Value();
            bytes += asText ? static_cast<long long>(value.text().size()) : 1;
        }
    }
    rs.Close();
    return bytes;
}

// Builds the store in a child process, so that the generator's memory does not count in this
// process's peak.
bool buildStore(const std::filesystem::path& path, int rows) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        try {
            tv::DemoOptions options;
            options.start = tv::VbDate::fromParts(2023, 1, 1);
            options.stores = 1;
            options.orders = 1000;
            options.days = 3;
            tv::DemoSummary summary = tv::buildDemoStore(path, options);
            // A few days tell the lines per day; then build just enough days.
            options.days = static_cast<int>(rows * options.days / summary.lines + 2);
            options.force = true;
            summary = tv::buildDemoStore(path, options);
            std::printf("store: %d days, %lld order lines\n", options.days,
                        static_cast<long long>(summary.lines));
            std::fflush(stdout);
            ::_exit(summary.lines >= rows ? 0 : 1);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(1);
        }
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <class F>
double bestOfThree(F&& body) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        best = std::min(best, millisSince(start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
    const auto path = std::filesystem::temp_directory_path() /
                      ("torvane-bench-fgload-" + std::to_string(::getpid()) + ".mdb");
    if (!buildStore(path, rows)) {
        std::fprintf(stderr, "could not build the store database\n");
        return 1;
    }

    tv::gConn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path.string() + ";");
    const std::string sql =
        "SELECT  OrderTime, ListNo, ItemName, PriceCap  , Price, Qty, Amt, KPort, Remark, KPMark, "
        "TypeNo, POSID  FROM ORDERI WHERE RNo <= " +
        std::to_string(rows) + " ORDER BY RNo";
    readAll(sql, false);  // warms the file cache
    const long baseline = peakRssKiB();

    const double readMs = bestOfThree([&] { readAll(sql, false); });
    const double textMs = bestOfThree([&] { readAll(sql, true); });
    const long afterRead = peakRssKiB();

    tv::FlexGrid grid(1, 12);
    tv::Variant count;
    bool loaded = false;
    const double loadMs = bestOfThree([&] { loaded = tv::FGLoad(grid, sql, &count); });
    const long afterLoad = peakRssKiB();
    const long holding = currentRssKiB();

    std::printf("best of three runs each:\n");
    std::printf("recordset read, values only : %8.1f ms\n", readMs);
    std::printf("recordset read, cell texts  : %8.1f ms\n", textMs);
    std::printf("FGLoad into the grid        : %8.1f ms  (%s, %d rows, count %s)\n", loadMs,
                loaded ? "True" : "False", grid.Rows() - 1, count.text().c_str());
    std::printf(
        "peak RSS: %ld KiB before, %ld KiB after the reads (+%ld), %ld KiB after FGLoad "
        "(+%ld for the grid)\n",
        baseline, afterRead, afterRead - baseline, afterLoad, afterLoad - afterRead);
    std::printf("resident now, with the loaded grid: %ld KiB\n", holding);

    tv::gConn.Close();
    std::filesystem::remove(path);
    return loaded ? 0 : 1;
}
