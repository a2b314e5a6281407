// Times opening the public Access fixtures under the Jet provider (the child-process import of
// the catalogue and saved queries), reading all their tables, reading a large table, and the
// refusal of the damaged query-test file.
//
// The large table is meza_test's merchant_taylors (20 rows of 12 columns on page 17) grown to
// 9,340 rows: copies of its data page fill the file up to page 511, each marked in the table's
// inline usage map (at byte 69563, covering pages 0-511).
// Usage: bench_mdb_import [REPEATS]   (reads tests/data/fixtures/mdb from the source tree)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

double seconds(const std::function<void()>& work, int repeats) {
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    return took.count() / repeats;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path grownMeza(const fs::path& folder) {
    constexpr size_t kPage = 4096, kDataPage = 17, kMapBits = 69563 + 5, kLastPage = 511;
    const fs::path file = unpack(folder, "meza_test.mdb");
    std::string bytes = readAll(file);
    const std::string page = bytes.substr(kDataPage * kPage, kPage);
    for (size_t p = bytes.size() / kPage; p <= kLastPage; ++p) {
        bytes += page;
        bytes[kMapBits + p / 8] = static_cast<char>(bytes[kMapBits + p / 8] | (1 << (p % 8)));
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 20;
    const fs::path folder =
        fs::temp_directory_path() / ("torvane-bench-mdb-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::printf("%-36s %10s %8s %12s %14s\n", "file", "bytes", "values", "ms per open",
                "ms open+read");
    for (const char* name :
         {"jackcess_testV2000.mdb", "jackcess_queryTestV2000.mdb", "ucanaccess_pivot.mdb",
          "meza_test.mdb", "jackcess_testUnicodeCompV2003.mdb"}) {
        const fs::path file = unpack(folder, name);
        tv::Connection c = open(file);
        const double opening = seconds([&] { open(file); }, repeats);
        const double reading = seconds(
            [&] {
                tv::Connection fresh = open(file);
                values(fresh);
            },
            repeats);
        std::printf("%-36s %10ju %8ld %12.1f %14.1f\n", name,
                    static_cast<uintmax_t>(fs::file_size(file)), values(c), 1000 * opening,
                    1000 * reading);
    }

    const fs::path grown = grownMeza(folder);
    tv::Connection big = open(grown);
    const long count = values(big);
    const double opening = seconds([&] { open(grown); }, repeats);
    const double reading =
        seconds([&] { open(grown).Execute("SELECT Count(*) FROM merchant_taylors"); }, repeats);
    std::printf(
        "merchant_taylors grown to %ld values (%ju bytes): open %.1f ms, open and read "
        "%.1f ms, %.2f s per million values read\n",
        count, static_cast<uintmax_t>(fs::file_size(grown)), 1000 * opening, 1000 * reading,
        (reading - opening) / count * 1e6);

    const fs::path damaged = unpack(folder, "jackcess_queryTestV2000.mdb");
    std::string bytes = readAll(damaged);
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
