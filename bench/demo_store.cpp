// Times the demo builder next to the sqlite3 command-line program writing the same rows into a
// new file under the builder's own settings, indexes built after the rows: reading the built
// file's dump (one INSERT statement a row), and copying its tables (INSERT … SELECT, the
// engine's own floor with no row to read or make). The rounds alternate the sides; medians and
// ratios are printed in CPU time (the machine is shared) and wall time.
// Usage: bench_demo_store [DAYS] [ORDERS] [STORES] [ROUNDS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SideBySide.h"
#include "store/DemoStore.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettings =
    "PRAGMA page_size = 16384; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
    "PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = -65536;";

// The scripts of both anchors: the dump's statements, and every table's rows from the built
// file by INSERT … SELECT; each creates the indexes after the rows.
void writeAnchors(const fs::path& built, const fs::path& dump, const fs::path& copy) {
    const std::string db = built.string();
    bench::run("(echo '" + std::string(kSettings) + "'; sqlite3 " + db + " .dump) > " +
               dump.string());
    bench::run(
        "(echo \"" + std::string(kSettings) + " ATTACH '" + db + "' AS built; BEGIN;\"; sqlite3 " +
        db +
        " \"SELECT sql || ';' FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
        "'sqlite!_%' ESCAPE '!'; SELECT 'INSERT INTO main.' || name || ' SELECT * FROM "
        "built.' || name || ' WHERE 1;' FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
        "'sqlite!_%' ESCAPE '!'; SELECT sql || ';' FROM sqlite_master WHERE type IN "
        "('index', 'view') AND sql IS NOT NULL\"; echo 'COMMIT;') > " +
        copy.string());
}

bench::Times anchor(const fs::path& script, const fs::path& db) {
    fs::remove(db);
    return bench::timed(RUSAGE_CHILDREN, [&] {
        bench::run("sqlite3 " + db.string() + " < " + script.string() + " > /dev/null");
    });
}

}  // namespace

int main(int argc, char** argv) {
    tv::DemoOptions options;
    options.start = tv::VbDate::fromParts(2023, 1, 1);
    options.days = argc > 1 ? std::atoi(argv[1]) : 30;
    options.orders = argc > 2 ? std::atoi(argv[2]) : 1000;
    options.stores = argc > 3 ? std::atoi(argv[3]) : 3;
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    options.seed = 1;
    options.force = true;

    const fs::path dir =
        fs::temp_directory_path() / ("torvane-bench-demo-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path built = dir / "MZ7.MDB", plain = dir / "plain.db";
    const fs::path dump = dir / "dump.sql", copy = dir / "copy.sql";

    tv::DemoSummary summary;
    bench::Rounds againstDump, againstCopy;
    for (int round = 0; round < rounds; ++round) {
        // Each side starts without its file, as the anchor does: unlinking the last round's
        // gigabytes is no part of the build.
        fs::remove(built);
        const bench::Times ours =
            bench::timed(RUSAGE_SELF, [&] { summary = tv::buildDemoStore(built, options); });
        if (round == 0) writeAnchors(built, dump, copy);
        againstDump.add(ours, anchor(dump, plain));
        againstCopy.add(ours, anchor(copy, plain));
    }
    const auto bytes = fs::file_size(built);
    fs::remove_all(dir);

    std::printf(
        "days %d, stores %d, orders/day %d: orders %lld, lines %lld, rows %lld, %.1f MB, "
        "load average %.1f\n",
        options.days, options.stores, options.orders, static_cast<long long>(summary.orders),
        static_cast<long long>(summary.lines), static_cast<long long>(summary.rows),
        bytes / 1048576.0, bench::loadAverage());
    const bench::Times ours = againstDump.ours();
    std::printf("builder median %.2f s cpu, %.2f s wall (%.0f rows/s cpu)\n", ours.cpu, ours.wall,
                static_cast<double>(summary.rows) / ours.cpu);
    const struct {
        const char* name;
        const bench::Rounds& rounds;
    } anchors[] = {{"sqlite3 reading the dump", againstDump},
                   {"sqlite3 inserting the rows by INSERT … SELECT", againstCopy}};
    for (const auto& [name, times] : anchors) {
        const bench::Times theirs = times.theirs();
        std::printf("%s: median %.2f s cpu, %.2f s wall; ratio %.2f cpu, %.2f wall\n", name,
                    theirs.cpu, theirs.wall, ours.cpu / theirs.cpu, ours.wall / theirs.wall);
    }
    return 0;
}
