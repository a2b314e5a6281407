// Times opening the public Access fixtures under the Jet provider (the child-process import of
// every table and saved query) and the refusal of the damaged query-test file.
// Usage: bench_mdb_import [REPEATS]   (reads tests/data/fixtures/mdb from the source tree)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "data/Ado.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(TORVANE_SOURCE_DIR) / "tests/data/fixtures/mdb";

fs::path unpack(const fs::path& folder, const std::string& name) {
    const fs::path target = folder / name;
    const std::string command =
        "gzip -dc '" + (kFixtures / (name + ".gz")).string() + "' > '" + target.string() + "'";
    if (std::system(command.c_str()) != 0) std::exit(1);
    return target;
}

tv::Connection open(const fs::path& file) {
    tv::Connection c;
    c.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string());
    return c;
}

// Rows times columns over every user table.
long values(tv::Connection& c) {
    long total = 0;
    for (tv::Recordset t = c.Execute("SELECT name FROM sqlite_master WHERE type = 'table'");
         !t.Eof(); t.MoveNext()) {
        const std::string name = t(0).Value().text();
        tv::Recordset rs = c.Execute("SELECT * FROM [" + name + "]");
        long rows = 0;
        for (; !rs.Eof(); rs.MoveNext()) ++rows;
        total += rows * rs.Fields().Count();
    }
    return total;
}

double secondsPerOpen(const fs::path& file, int repeats) {
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) open(file);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    return took.count() / repeats;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 20;
    const fs::path folder =
        fs::temp_directory_path() / ("torvane-bench-mdb-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::printf("%-36s %10s %8s %12s\n", "file", "bytes", "values", "ms per open");
    for (const char* name :
         {"jackcess_testV2000.mdb", "jackcess_queryTestV2000.mdb", "ucanaccess_pivot.mdb",
          "meza_test.mdb", "jackcess_testUnicodeCompV2003.mdb"}) {
        const fs::path file = unpack(folder, name);
        tv::Connection c = open(file);
        std::printf("%-36s %10ju %8ld %12.1f\n", name, static_cast<uintmax_t>(fs::file_size(file)),
                    values(c), 1000 * secondsPerOpen(file, repeats));
    }

    const fs::path damaged = unpack(folder, "jackcess_queryTestV2000.mdb");
    std::string bytes;
    {
        std::ifstream in(damaged, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes.at(135144) = '\0';
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
    const auto began = std::chrono::steady_clock::now();
    try {
        open(damaged);
    } catch (const std::exception& e) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        std::printf("damaged query-test file refused after %.2f s: %s\n", took.count(), e.what());
    }
    fs::remove_all(folder);
}
